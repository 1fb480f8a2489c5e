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

// While one of these lives, a job counts as ended only when every process
// of its process group has ended, not only the one started: an editor that
// its shell started, or that goes on after it (saving what it had when the
// terminal hung up), is waited for.  The job then has a process group of
// its own also where it cannot have the terminal, and this process adopts
// the processes of the job that lose their parent, so that it can wait for
// them.
class WholeGroupWait {
public:
    WholeGroupWait();
    ~WholeGroupWait();
    WholeGroupWait(const WholeGroupWait&) = delete;
    WholeGroupWait& operator=(const WholeGroupWait&) = delete;
};

}  // namespace pc
