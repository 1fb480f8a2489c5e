// A private tmux server with one pane, driven the way a person uses a
// terminal: keys in, the screen out.
//
// Every session has its own server (its own socket, in a directory that goes
// with the session), so tests never see each other, nor a tmux the developer
// runs.  The pane stays after its program ends (remain-on-exit), so that the
// last screen and the exit status can be read.  Waits poll the screen against a deadline; one that runs out throws
// with the last screen it saw, and gtest reports that as the failure.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen.h"

namespace e2e {

using namespace std::chrono_literals;

struct SessionOptions {
    Widths widths = Widths::narrow;
    int cols = 80;
    int rows = 25;
    std::filesystem::path directory;   // where the command starts
    std::string command;               // run by /bin/sh -c
    std::vector<std::string> env;      // NAME=value for the pane, on top of the locale
};

class Tmux {
public:
    explicit Tmux(SessionOptions options);
    ~Tmux();
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    Widths widths() const { return options_.widths; }

    // Named keys as tmux knows them: Enter, Escape, Up, Down, Left, Right,
    // PPage, NPage, F1..F10, S-F1, Tab, BSpace, ...
    void keys(std::initializer_list<std::string_view> names);
    // Literal text, sent as the UTF-8 bytes a terminal would send.
    void type(std::string_view text);

    Screen capture() const;

    // Polls until `done` holds for the screen and returns that screen.
    Screen wait_for(std::string_view what, const std::function<bool(const Screen&)>& done,
                    std::chrono::milliseconds deadline = 10s) const;
    Screen wait_for_text(std::string_view text, std::chrono::milliseconds deadline = 10s) const;

    // The pane's program has ended: its exit status (128 + n for a signal).
    std::optional<int> exit_status() const;
    int wait_for_exit(std::chrono::milliseconds deadline = 10s) const;

    void resize(int cols, int rows);

    // The cursor's column, counted from 1.
    int cursor_column() const;

    // Whether the pane shows its alternate screen.
    bool alternate_screen() const;
    // The input modes of the pane's terminal that a program in raw mode
    // turns off, as stty names them: "icanon echo" when they are on.
    std::string line_modes() const;

    // The pid of the pane's first process (the command's shell).
    int pane_pid() const;
    // The pid of the process running `binary` in the pane; 0 when none does.
    int program_pid(const std::filesystem::path& binary) const;

    // Where the server listens.
    std::filesystem::path socket_path() const;

    // Fails the test with `what`, the pane's state and the current screen.
    [[noreturn]] void fail(std::string_view what) const;

private:
    std::string tmux(std::vector<std::string> args) const;
    std::string format(std::string_view fmt) const;
    std::string pane_state() const;
    void stop_server() const;

    SessionOptions options_;
    std::filesystem::path socket_dir_;
    std::string socket_;
    std::vector<std::string> env_;
    int cols_, rows_;
};

}  // namespace e2e
