#include "tmux.h"

#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "process.h"

namespace e2e {
namespace {

const char* const kSession = "e2e";
const auto kPollInterval = 20ms;

// The server's socket lives in a directory of its own, which the session
// removes at its end; tmux itself leaves its sockets behind.
std::filesystem::path private_socket_dir()
{
    std::string templ = (std::filesystem::temp_directory_path() / "cardsel-tmux-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr)
        throw std::runtime_error("cannot create a directory for the tmux socket in " + templ);
    return templ;
}

// The server's settings, given on its command line so that they hold before
// the pane's program starts: a program that ends at once must still leave its
// pane, and no status line may take a row from the 80 x 25 screen.
std::vector<std::string> server_settings()
{
    return {
        "set-option", "-g", "remain-on-exit", "on", ";",
        "set-option", "-g", "status", "off", ";",
        "set-option", "-g", "default-terminal", "tmux-256color", ";",
        "set-option", "-g", "default-shell", "/bin/sh", ";",
        "set-option", "-g", "history-limit", "0", ";",
    };
}

}  // namespace

Tmux::Tmux(SessionOptions options)
    : options_(std::move(options)),
      socket_dir_(private_socket_dir()),
      socket_((socket_dir_ / "socket").string()),
      cols_(options_.cols),
      rows_(options_.rows)
{
    // Nothing of the caller's terminal may leak into the session: a size in
    // COLUMNS and LINES would override the pane's own.
    env_ = environment_with(locale_environment(options_.widths),
                            {"TMUX", "TMUX_PANE", "LANGUAGE", "LC_CTYPE", "LOCPATH", "COLUMNS",
                             "LINES"});
    std::vector<std::string> args = {"-f", "/dev/null", "start-server", ";"};
    for (auto& a : server_settings())
        args.push_back(a);
    for (const char* a : {"new-session", "-d", "-s", kSession})
        args.push_back(a);
    args.insert(args.end(), {"-x", std::to_string(cols_), "-y", std::to_string(rows_), "-c",
                             options_.directory.string()});
    for (const auto& e : options_.env)
        args.insert(args.end(), {"-e", e});
    args.push_back(options_.command);
    try {
        tmux(args);
    } catch (...) {
        stop_server();
        throw;
    }
}

Tmux::~Tmux()
{
    stop_server();
}

void Tmux::stop_server() const
{
    run_process({"tmux", "-S", socket_, "kill-server"}, env_);
    std::error_code ec;
    std::filesystem::remove_all(socket_dir_, ec);
}

std::string Tmux::tmux(std::vector<std::string> args) const
{
    args.insert(args.begin(), {"tmux", "-S", socket_});
    ProcessResult r = run_process(args, env_);
    if (r.status != 0) {
        std::string line;
        for (const auto& a : args)
            line += a + " ";
        throw std::runtime_error("tmux failed (status " + std::to_string(r.status) + "): " +
                                 line + "\n" + r.output);
    }
    return r.output;
}

std::string Tmux::format(std::string_view fmt) const
{
    std::string out = tmux({"display-message", "-p", "-t", kSession, std::string(fmt)});
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

void Tmux::keys(std::initializer_list<std::string_view> names)
{
    std::vector<std::string> args = {"send-keys", "-t", kSession};
    for (auto n : names)
        args.emplace_back(n);
    tmux(args);
}

void Tmux::type(std::string_view text)
{
    tmux({"send-keys", "-t", kSession, "-l", "--", std::string(text)});
}

Screen Tmux::capture() const
{
    std::string out = tmux({"capture-pane", "-p", "-e", "-N", "-t", kSession});
    return Screen::parse(out, cols_, rows_, options_.widths);
}

// A screen counts only once two captures in a row agree, so that a test never
// judges a screen that the program is still in the middle of writing.
Screen Tmux::wait_for(std::string_view what, const std::function<bool(const Screen&)>& done,
                      std::chrono::milliseconds deadline) const
{
    auto until = std::chrono::steady_clock::now() + deadline;
    std::optional<std::string> matched;
    for (;;) {
        Screen s = capture();
        if (done(s)) {
            std::string d = s.dump();
            if (matched == d)
                return s;
            matched = d;
        } else {
            matched.reset();
        }
        if (std::chrono::steady_clock::now() > until)
            throw std::runtime_error("timed out after " + std::to_string(deadline.count()) +
                                     " ms waiting for " + std::string(what) + " (" +
                                     to_string(options_.widths) + " terminal)\n" +
                                     pane_state() + "last screen:\n" + s.dump());
        std::this_thread::sleep_for(kPollInterval);
    }
}

Screen Tmux::wait_for_text(std::string_view text, std::chrono::milliseconds deadline) const
{
    std::string t(text);
    return wait_for("\"" + t + "\"", [t](const Screen& s) { return s.contains(t); }, deadline);
}

// tmux marks a pane dead when its terminal closes and takes the exit status
// when it reaps the process.  tmux 3.3a now and then misses the SIGCHLD of a
// pane whose program has just ended, which leaves the pane dead without a
// status for good; a child of its own that ends (a run-shell job) makes it
// reap every ended child, the pane's included.
std::optional<int> Tmux::exit_status() const
{
    const char* const query = "#{pane_dead} #{pane_dead_status}";
    std::string out = format(query);
    if (out == "1 ") {
        tmux({"run-shell", "true"});
        out = format(query);
    }
    if (out.rfind("1 ", 0) != 0 || out.size() == 2)
        return std::nullopt;
    return std::stoi(out.substr(2));
}

int Tmux::wait_for_exit(std::chrono::milliseconds deadline) const
{
    auto until = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        if (auto status = exit_status())
            return *status;
        if (std::chrono::steady_clock::now() > until)
            fail("timed out waiting for the end of the pane's program");
        std::this_thread::sleep_for(kPollInterval);
    }
}

void Tmux::resize(int cols, int rows)
{
    tmux({"resize-window", "-t", kSession, "-x", std::to_string(cols), "-y",
          std::to_string(rows)});
    cols_ = cols;
    rows_ = rows;
}

int Tmux::cursor_column() const
{
    return std::stoi(format("#{cursor_x}")) + 1;
}

bool Tmux::alternate_screen() const
{
    return format("#{alternate_on}") == "1";
}

std::string Tmux::line_modes() const
{
    const ProcessResult r = run_process({"stty", "-a", "-F", format("#{pane_tty}")}, env_);
    std::string modes, word;
    for (char c : r.output + " ") {
        if (c != ' ' && c != ';' && c != '\n') {
            word += c;
            continue;
        }
        for (const char* name : {"icanon", "-icanon", "echo", "-echo"})
            if (word == name)
                modes += (modes.empty() ? "" : " ") + word;
        word.clear();
    }
    return modes;
}

int Tmux::pane_pid() const
{
    return std::stoi(format("#{pane_pid}"));
}

int Tmux::program_pid(const std::filesystem::path& binary) const
{
    std::error_code ec;
    auto want = std::filesystem::canonical(binary, ec);
    for (const auto& p : process_tree(pane_pid()))
        if (p.exe == want.string())
            return p.pid;
    return 0;
}

std::filesystem::path Tmux::socket_path() const
{
    return socket_;
}

std::string Tmux::pane_state() const
{
    return "pane: " + format("dead=#{pane_dead} status=#{pane_dead_status} pid=#{pane_pid}") +
           "\nprocesses:\n" + describe(process_tree(pane_pid()));
}

void Tmux::fail(std::string_view what) const
{
    throw std::runtime_error(std::string(what) + " (" + to_string(options_.widths) +
                             " terminal)\n" + pane_state() + "last screen:\n" +
                             capture().dump());
}

}  // namespace e2e
