/*
 * Starts helper programs with their output captured through a pipe, and takes snapshots of the
 * process table from /proc. A run turns the argument and environment strings into null-terminated
 * pointer arrays, spawns the child, drains the pipe to its end and only then reaps the child. The
 * tree walk first collects every process it can read and then links children to parents in memory,
 * so its result is a snapshot that may already be out of date.
 */
#include "process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <utility>

extern char** environ;

namespace e2e {
namespace {

// An entry without '=' comes back whole, because find then gives npos; a bare name and
// "NAME=value" therefore compare equal by name.
std::string name_of(const std::string& entry)
{
    return entry.substr(0, entry.find('='));
}

// The pointers borrow from `strings`, which must outlive the result and stay unmodified while it
// is in use.
std::vector<char*> c_strings(const std::vector<std::string>& strings)
{
    std::vector<char*> out;
    for (const auto& s : strings)
        out.push_back(const_cast<char*>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

// Everything `fd` gives until its end or an error, then closes it.
std::string read_to_end(int fd)
{
    std::string out;
    char buf[4096];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0)
            out.append(buf, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(fd);
    return out;
}

// A file of /proc/<pid>/, or nothing once the process is gone: a process
// may end between the listing of /proc and the read, and a stream would
// report that as an exception in the middle of the walk.
std::string read_proc_file(const std::filesystem::path& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return fd < 0 ? std::string() : read_to_end(fd);
}

}  // namespace

std::vector<std::string> environment_with(const std::vector<std::string>& set,
                                          const std::vector<std::string>& unset)
{
    std::vector<std::string> names = unset;
    for (const auto& entry : set)
        names.push_back(name_of(entry));
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool replaced = false;
        for (const auto& name : names)
            replaced = replaced || name_of(entry) == name;
        // Filtering the old entries first keeps a name from appearing twice, once inherited and
        // once from `set`.
        if (!replaced)
            env.push_back(entry);
    }
    env.insert(env.end(), set.begin(), set.end());
    return env;
}

ProcessResult run_process(const std::vector<std::string>& argv,
                          const std::vector<std::string>& env)
{
    int pipe_fds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the child; the copies that dup2 makes
    // on 1 and 2 lose the flag and survive.
    if (pipe2(pipe_fds, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);

    auto args = c_strings(argv);
    auto envp = c_strings(env);
    pid_t pid = 0;
    int err = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // While this process held a write end, the read below would never see the end of the output.
    close(pipe_fds[1]);
    if (err != 0) {
        close(pipe_fds[0]);
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(err));
    }

    ProcessResult result;
    // Reading comes before waiting: a child that fills the pipe would block in write and never
    // exit.
    result.output = read_to_end(pipe_fds[0]);

    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    // A child killed by SIGTERM (15) gives 143, as a shell would report it.
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return result;
}

std::vector<ProcessInfo> process_tree(int root)
{
    namespace fs = std::filesystem;
    struct Entry {
        ProcessInfo info;
        int ppid;
    };
    std::vector<Entry> all;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string stat = read_proc_file(entry.path() / "stat");
        // The command name stands in parentheses and may itself hold blanks or ')', so parsing
        // starts after the last one.
        std::size_t close = stat.rfind(')');
        Entry e{{std::stoi(name), '?', {}}, 0};
        if (close == std::string::npos ||
            std::sscanf(stat.c_str() + close + 1, " %c %d", &e.info.state, &e.ppid) != 2)
            continue;
        // On failure the link reads as an empty path, and the process is still listed.
        e.info.exe = fs::read_symlink(entry.path() / "exe", ec).string();
        all.push_back(std::move(e));
    }
    std::vector<ProcessInfo> tree;
    std::vector<int> pids = {root};
    for (const auto& e : all)
        if (e.info.pid == root)
            tree.push_back(e.info);
    // `pids` grows during the loop, hence the index: each pass appends one process's children,
    // giving breadth-first order.
    for (std::size_t i = 0; i < pids.size(); ++i)
        for (const auto& e : all)
            if (e.ppid == pids[i]) {
                pids.push_back(e.info.pid);
                tree.push_back(e.info);
            }
    return tree;
}

std::string describe(const std::vector<ProcessInfo>& processes)
{
    std::string out;
    for (const auto& p : processes)
        out += "  " + std::to_string(p.pid) + " " + p.state + " " + p.exe + "\n";
    return out.empty() ? "  (none)\n" : out;
}

}  // namespace e2e
