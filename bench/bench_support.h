// What the benchmarks share: a monotonic clock and the time `cat` takes to
// read a file, the baseline they are measured against.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

extern char** environ;

namespace bench {

// <chrono> cannot be used here: the sources are compiled for Shift-JIS
// literals, and it holds a literal that Shift-JIS has no code for.
inline double now_seconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

[[noreturn]] inline void fail(const char* program, const std::string& why)
{
    std::fprintf(stderr, "%s: %s\n", program, why.c_str());
    std::abort();
}

// Runs `cat NAME` with its output on /dev/null and waits for it.
inline double cat_seconds(const char* name)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char cat[] = "cat";
    std::string file(name);
    char* argv[] = {cat, file.data(), nullptr};
    const double begin = now_seconds();
    pid_t pid;
    if (posix_spawnp(&pid, "cat", &actions, nullptr, argv, environ) != 0)
        fail("cat", "cannot be started");
    int status;
    waitpid(pid, &status, 0);
    const double end = now_seconds();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("cat", "failed");
    return end - begin;
}

}  // namespace bench
