// A launched program run as a job of this process, the way a job-control
// shell runs one: in a process group of its own that has the terminal while
// it runs, so that Ctrl+C and Ctrl+Z reach the program alone.  When the
// program stops, this process stops with it, so that the shell that started
// this process sees the whole job stopped and takes the terminal; continued,
// both go on.  A stop asked of this process while the program runs is
// passed on to the program, and both stop together.
#pragma once

#include <string>

namespace pc {

// Starts `program` with `argv` and waits until it has ended.  Returns its
// wait status as waitpid gives it, or -1 with errno set when it could not
// be started or waited for.
int run_job(const std::string& program, char* const argv[]);

}  // namespace pc
