// The built cardsel on a pseudo-terminal of 80 x 25, as a user's terminal
// runs it (TERM=xterm-256color, a UTF-8 locale): what it sends goes through
// a small terminal, which answers its requests (the width probe's cursor
// position report), and every chunk read is stamped when read() returns.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <wchar.h>

#include <functional>
#include <string>
#include <string_view>

#include "bench_support.h"
#include "terminal_model.h"

namespace bench {

// The columns a character takes on the terminal: those of the C library's
// UTF-8 locale, in which ambiguous characters are narrow.
inline int columns_in_locale(char32_t ch) { return wcwidth(static_cast<wchar_t>(ch)) == 2 ? 2 : 1; }

class PtySession {
public:
    using Terminal = term_model::Terminal;

    PtySession(const char* program, const std::string& dir) : program_(program)
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            fail(program_, "cannot open a pseudo-terminal");
        const std::string slave = ptsname(master_);
        winsize size{};
        size.ws_row = Terminal::kRows;
        size.ws_col = Terminal::kColumns;
        ioctl(master_, TIOCSWINSZ, &size);
        pid_ = fork();
        if (pid_ < 0)
            fail(program_, "cannot fork");
        if (pid_ == 0)
            run_cardsel(slave, dir);
    }

    ~PtySession()
    {
        kill(pid_, SIGTERM);
        int status;
        waitpid(pid_, &status, 0);
        close(master_);
    }

    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    const Terminal& terminal() const { return terminal_; }

    void send(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const ssize_t n = write(master_, bytes.data(), bytes.size());
            if (n <= 0)
                fail(program_, "cannot write to the pseudo-terminal");
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // Reads what comes within `timeout_ms` into the terminal, answering its
    // requests; false when nothing came.
    bool read_some(int timeout_ms)
    {
        pollfd fd{master_, POLLIN, 0};
        if (poll(&fd, 1, timeout_ms) <= 0)
            return false;
        char buf[1 << 16];
        const ssize_t n = read(master_, buf, sizeof buf);
        last_arrival_ = now_seconds();
        if (n <= 0)
            fail(program_, "cardsel left the terminal:\n" + terminal_.dump());
        terminal_.feed(std::string_view(buf, static_cast<std::size_t>(n)));
        if (const std::string replies = terminal_.take_replies(); !replies.empty())
            send(replies);
        return true;
    }

    // When the last chunk was read.
    double last_arrival() const { return last_arrival_; }

    // Reads until `shown` holds for the terminal; a minute is the most a
    // loaded machine may take.
    void wait_for(const std::string& what, const std::function<bool(const Terminal&)>& shown)
    {
        const double deadline = now_seconds() + 60;
        while (!shown(terminal_)) {
            if (now_seconds() > deadline)
                fail(program_, "no " + what + " on the screen:\n" + terminal_.dump());
            read_some(100);
        }
    }

    // Reads until nothing has come for `quiet_ms`; true when anything came.
    bool wait_quiet(int quiet_ms)
    {
        bool any = false;
        while (read_some(quiet_ms))
            any = true;
        return any;
    }

private:
    [[noreturn]] void run_cardsel(const std::string& slave, const std::string& dir)
    {
        setsid();
        const int fd = open(slave.c_str(), O_RDWR);
        if (fd < 0)
            _exit(126);
        ioctl(fd, TIOCSCTTY, 0);
        dup2(fd, 0);
        dup2(fd, 1);
        dup2(fd, 2);
        if (fd > 2)
            close(fd);
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        const char* home = getenv("HOME");
        std::string env_home = std::string("HOME=") + (home ? home : "/");
        char term[] = "TERM=xterm-256color", lang[] = "LANG=C.UTF-8", path[] = "PATH=/usr/bin:/bin",
             shell[] = "SHELL=/bin/sh";
        char* envp[] = {term, lang, path, shell, env_home.data(), nullptr};
        char binary[] = CARDSEL_BINARY;
        char* argv[] = {binary, nullptr};
        execve(binary, argv, envp);
        _exit(127);
    }

    const char* program_;
    int master_ = -1;
    pid_t pid_ = -1;
    double last_arrival_ = 0;
    Terminal terminal_{columns_in_locale};
};

}  // namespace bench
