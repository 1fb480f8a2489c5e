// Runs a helper program (tmux, the locale builder) and collects what it
// prints, without a shell in between.
#pragma once

#include <string>
#include <vector>

namespace e2e {

struct ProcessResult {
    int status = -1;      // exit status, or 128 + signal number
    std::string output;   // standard output and standard error together
};

// The environment of this process with the given NAME=value entries set
// (replacing entries of the same name) and the names in `unset` removed.
std::vector<std::string> environment_with(const std::vector<std::string>& set,
                                          const std::vector<std::string>& unset = {});

// Runs argv[0] (looked up in PATH) with `env`, standard input from /dev/null,
// and waits for it.
ProcessResult run_process(const std::vector<std::string>& argv,
                          const std::vector<std::string>& env);

// A process below some root, as /proc shows it.
struct ProcessInfo {
    int pid = 0;
    char state = '?';          // R, S, Z, ...
    std::string exe;           // the program's file; empty once it has ended
};

// `root` and all its descendants, parents before children.
std::vector<ProcessInfo> process_tree(int root);

// One line per process, for failure messages.
std::string describe(const std::vector<ProcessInfo>& processes);

}  // namespace e2e
