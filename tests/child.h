// A piece of a test run in a child process, which inherits the test's
// state, for the tests of how a program ends.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "platform/machine.h"

// What a child process did: its exit status (128 + the signal that ended
// it) and what it wrote on standard error.
struct ChildResult {
    int status = -1;
    std::string stderr_text;
};

inline int status_of(int wait_status)
{
    return WIFSIGNALED(wait_status) ? 128 + WTERMSIG(wait_status) : WEXITSTATUS(wait_status);
}

// Runs `body` in a child process and returns what it did.  The body's own
// result is the exit status; the end of a program inside it ends the child
// the way the program would end, through the real terminate.
inline ChildResult in_child(const std::function<int()>& body)
{
    int err[2];
    if (pipe(err) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(err[1], STDERR_FILENO);
        close(err[0]);
        close(err[1]);
        pc::set_terminate_hook(nullptr);
        int status = 99;
        try {
            status = body();
        } catch (...) {
            status = 98;
        }
        std::fflush(stderr);
        _exit(status);
    }
    close(err[1]);
    ChildResult result;
    char buf[256];
    for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;)
        result.stderr_text.append(buf, static_cast<std::size_t>(n));
    close(err[0]);
    int ws = 0;
    waitpid(pid, &ws, 0);
    result.status = status_of(ws);
    return result;
}
