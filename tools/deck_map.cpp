#include "tools/deck_map.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "tools/deck_codec.h"
#include "tools/deck_files.h"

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
            edges += "  " + quoted(number_text(n)) + " -> " + quoted(target) +
                     " [label=" + quoted(std::to_string(k)) + "];\n";
        }
    }
    for (const std::string& target : dangling)
        nodes += "  " + quoted(target) + " [label=\"" + escaped(target) + "\\n(not stored)\"" +
                 ", style=\"rounded,dashed\", fontcolor=\"#666666\"];\n";
    return "digraph deck {\n"
           "  graph [charset=\"UTF-8\"];\n"
           "  node [shape=box, style=rounded, fontname=\"sans-serif\"];\n"
           "  edge [fontname=\"sans-serif\", fontsize=10];\n" +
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

// Runs dot -Tsvg with the graph on its standard input into `out_path`.
std::string run_dot(const std::string& dot_graph, const std::string& out_path)
{
    const int input = graph_input(dot_graph);
    if (input < 0)
        return std::string("cannot hand the graph to dot: ") + std::strerror(errno);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    std::string program = "dot", format = "-Tsvg", flag = "-o", out = out_path;
    char* argv[] = {program.data(), format.data(), flag.data(), out.data(), nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, "dot", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input);
    if (spawned == ENOENT)
        return kNoGraphviz;
    if (spawned != 0)
        return std::string("cannot start dot: ") + std::strerror(spawned);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {};
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        return kNoGraphviz;
    return "dot failed to draw the map (" +
           (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                              : "signal " + std::to_string(WTERMSIG(status))) +
           ")";
}

}  // namespace

std::string render_svg(const std::string& dot_graph, const std::string& svg_path)
{
    return replace_through_temp(svg_path, [&](int, const std::string& temp) { return run_dot(dot_graph, temp); });
}

}  // namespace deck
