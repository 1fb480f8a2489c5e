#include "tools/deck_map.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

#include "tools/deck_codec.h"
#include "tools/deck_files.h"
#include "tools/deck_interrupt.h"

extern char** environ;

namespace deck {

const char* const kNoGraphviz =
    "Graphviz's dot is not installed, so the map cannot be drawn; install it with "
    "\"apt-get install graphviz\" (Debian and Ubuntu) or your system's graphviz package";

std::string card_page(long n) { return number_text(n) + ".html"; }

namespace {

// The inside of a DOT quoted string: only the quote and the backslash need
// a backslash before them.
std::string escaped(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

std::string quoted(std::string_view text) { return "\"" + escaped(text) + "\""; }

std::string card_node(const CardFile& deck, long n, bool reached, bool page_links)
{
    // A control byte would make the drawing ill-formed XML, which a browser
    // stops drawing at.
    const std::string title = without_controls(utf8_text(deck.text(n, CARD_FIELDS[1])));
    // The line break between number and title is DOT's own \n escape.
    std::string attrs = "label=\"" + number_text(n) + (title.empty() ? "" : "\\n" + escaped(title)) + "\"";
    if (!reached)
        attrs += ", color=\"#b22222\", fontcolor=\"#b22222\", style=\"rounded,filled\", "
                 "fillcolor=\"#fde4e1\"";
    if (page_links)
        attrs += ", URL=" + quoted(card_page(n)) + ", tooltip=" +
                 quoted(number_text(n) + (title.empty() ? "" : " " + title));
    return "  " + quoted(number_text(n)) + " [" + attrs + "];\n";
}

}  // namespace

std::string map_dot(const CardFile& deck, bool page_links)
{
    const std::vector<bool> reached = deck.reachable();
    std::string nodes, edges;
    std::set<std::string> dangling;
    for (long n = 1; n <= deck.places(); ++n) {
        if (!deck.stored(n))
            continue;
        nodes += card_node(deck, n, reached[n - 1], page_links);
        for (int k = 1; k <= 5; ++k) {
            if (!deck.is_link(n, k))
                continue;
            const auto to = deck.target(n, k);
            const std::string target =
                to ? number_text(*to) : without_controls(shown(deck.text(n, next_card_field(k))));
            if (!to)
                dangling.insert(target);
            // A tail label is placed once the graph is laid out, where a
            // label of the edge would be a node of its own to lay out:
            // most of dot's time on a deck of a hundred cards.
            edges += "  " + quoted(number_text(n)) + " -> " + quoted(target) +
                     " [taillabel=" + quoted(std::to_string(k)) + "];\n";
        }
    }
    for (const std::string& target : dangling)
        nodes += "  " + quoted(target) + " [label=\"" + escaped(target) + "\\n(not stored)\"" +
                 ", style=\"rounded,dashed\", fontcolor=\"#666666\"];\n";
    // Fewer rounds of crossing reduction and ranking: a deck of a hundred
    // cards with links across it is drawn in a tenth of the time, and
    // hardly worse.
    return "digraph deck {\n"
           "  graph [charset=\"UTF-8\", mclimit=0.1, nslimit=2, nslimit1=2];\n"
           "  node [shape=box, style=rounded, fontname=\"sans-serif\"];\n"
           "  edge [fontname=\"sans-serif\", labelfontsize=10];\n" +
           nodes + edges + "}\n";
}

namespace {

// The graph goes to dot's standard input from an anonymous file in memory,
// so that nothing but the drawing itself appears on disk and a dot that
// ends early cannot stop this program with a broken pipe.
int graph_input(const std::string& dot_graph)
{
    const int fd = ::memfd_create("deck-map", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    if (const int error = pc::write_all(fd, dot_graph); error != 0) {
        ::close(fd);
        errno = error;
        return -1;
    }
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Where dot is on the PATH; empty when it is not there.
std::string find_dot()
{
    const char* path = std::getenv("PATH");
    std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
    while (true) {
        const std::size_t colon = dirs.find(':');
        const std::string dir(dirs.substr(0, colon));
        const std::string program = (dir.empty() ? "." : dir) + "/dot";
        struct stat st{};
        if (::stat(program.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(program.c_str(), X_OK) == 0)
            return program;
        if (colon == std::string_view::npos)
            return {};
        dirs.remove_prefix(colon + 1);
    }
}

double seconds_now()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Waits for dot, killing it when it outlives its time; its wait status,
// and whether it was killed for its time.
std::pair<int, bool> wait_for(pid_t pid, int seconds)
{
    const double end = seconds_now() + seconds;
    int status = 0;
    while (true) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            return {status, false};
        if (seconds_now() >= end)
            break;
        const timespec pause{0, 5'000'000};
        ::nanosleep(&pause, nullptr);
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return {status, true};
}

// Runs dot -Tsvg with the graph on its standard input into `out_path`,
// within `limits`: the address space and the processor time are dot's
// own limits, set in the child before dot starts; the wall clock is this
// program's to watch.
std::string run_dot(const std::string& dot_graph, const std::string& out_path, const DrawLimits& limits)
{
    const std::string dot = find_dot();
    if (dot.empty())
        return kNoGraphviz;
    const int input = graph_input(dot_graph);
    if (input < 0)
        return std::string("cannot hand the graph to dot: ") + std::strerror(errno);
    std::string format = "-Tsvg", flag = "-o", out = out_path, program = dot;
    char* argv[] = {program.data(), format.data(), flag.data(), out.data(), nullptr};
    const rlimit memory{static_cast<rlim_t>(limits.bytes), static_cast<rlim_t>(limits.bytes)};
    const rlimit processor{static_cast<rlim_t>(limits.seconds), static_cast<rlim_t>(limits.seconds) + 1};
    pid_t pid = 0;
    {
        SignalsHeldBack signals;
        pid = ::fork();
        if (pid == 0) {
            // Only calls that are safe between fork and exec.
            ::setrlimit(RLIMIT_AS, &memory);
            ::setrlimit(RLIMIT_CPU, &processor);
            ::dup2(input, STDIN_FILENO);
            for (const int s : {SIGINT, SIGHUP, SIGTERM})
                ::signal(s, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::execve(argv[0], argv, environ);
            ::_exit(127);
        }
    }
    const int fork_error = errno;
    ::close(input);
    if (pid < 0)
        return std::string("cannot start dot: ") + std::strerror(fork_error);
    ChildHeld held(pid);
    const auto [status, timed_out] = wait_for(pid, limits.seconds);
    if (timed_out)
        return "dot did not draw the map within " + std::to_string(limits.seconds) + " seconds and was stopped";
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {};
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        return kNoGraphviz;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
        return "dot did not draw the map within " + std::to_string(limits.seconds) +
               " seconds of processor time and was stopped";
    return "dot failed to draw the map (" +
           (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                              : "signal " + std::to_string(WTERMSIG(status))) +
           "; it may take at most " + std::to_string(limits.bytes >> 20) + " MB)";
}

// The drawing's own size, in points, gives way to the window's: the
// outer svg element keeps its viewBox and takes the whole width and
// height, so that the map fits the window it is opened in.
std::string fitting_the_window(std::string svg)
{
    const std::size_t open = svg.find("<svg");
    const std::size_t close = open == std::string::npos ? open : svg.find('>', open);
    if (close == std::string::npos || svg.find("viewBox", open) > close)
        return svg;
    for (const char* attribute : {" width=\"", " height=\""}) {
        const std::size_t at = svg.find(attribute, open);
        const std::size_t value = at + std::strlen(attribute);
        const std::size_t end = at < close ? svg.find('"', value) : std::string::npos;
        if (end != std::string::npos && end < close)
            svg.replace(value, end - value, "100%");
    }
    return svg;
}

// Draws into the temporary file `temp`, open as `fd`, and fits the
// drawing to the window.
std::string draw_into(const std::string& dot_graph, int fd, const std::string& temp, const DrawLimits& limits)
{
    if (std::string error = run_dot(dot_graph, temp, limits); !error.empty())
        return error;
    std::string svg;
    if (const int error = ::lseek(fd, 0, SEEK_SET) < 0 ? errno : pc::read_all(fd, &svg); error != 0)
        return "cannot read the map back: " + pc::error_text(error);
    svg = fitting_the_window(std::move(svg));
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)
        return "cannot write the map: " + pc::error_text(errno);
    if (const int error = pc::write_all(fd, svg); error != 0)
        return "cannot write the map: " + pc::error_text(error);
    return {};
}

}  // namespace

std::string render_svg(const std::string& dot_graph, const std::string& svg_path, const DrawLimits& limits,
                       FileBatch* batch)
{
    const Fill fill = [&](int fd, const std::string& temp) { return draw_into(dot_graph, fd, temp, limits); };
    if (batch != nullptr) {
        const std::size_t slash = svg_path.rfind('/');
        return batch->replace(svg_path.substr(slash + 1), fill);
    }
    return replace_through_temp(svg_path, fill);
}

}  // namespace deck
