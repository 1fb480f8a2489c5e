#include "platform/job.h"

#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "host/handover.h"
#include "host/term_signals.h"

extern char** environ;

namespace pc {
namespace {

// How long a program told to stop may take to stop on its own (an editor
// gives the terminal back first); one that ignores the request, as an
// interactive shell does, is then stopped outright.
constexpr long kStopGraceNs = 500'000'000;

struct Job {
    pid_t pid = -1;
    bool own_group = false;   // in a process group of its own
    bool foreground = false;  // and that group has the terminal
    bool whole_group = false;  // ended when every process of the group has ended
};

int whole_group_waits = 0;

// Only a process whose group has the terminal can hand it on.  Without it
// (no terminal, or started in the background) the program stays in this
// process's group, as system() leaves it.
bool have_foreground()
{
    return ::isatty(STDIN_FILENO) && ::tcgetpgrp(STDIN_FILENO) == ::getpgrp();
}

// Takes the terminal back for this process's group.  The call comes from
// the background, where it would stop this process unless SIGTTOU is
// blocked.
void take_foreground(const Job& job)
{
    if (!job.foreground)
        return;
    sigset_t ttou, old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    ::sigprocmask(SIG_BLOCK, &ttou, &old);
    ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

// Hands the terminal to the program again.  Continued in the background
// (bg), this process stops here until the shell brings it to the
// foreground, as any job that wants the terminal does.
void give_foreground(const Job& job)
{
    if (job.foreground)
        ::tcsetpgrp(STDIN_FILENO, job.pid);
}

void signal_job(const Job& job, int sig) { ::kill(job.own_group ? -job.pid : job.pid, sig); }

// The program gets the default effect of every signal a terminal sends,
// whatever this process does with them, and no blocked signals.
Job spawn(const std::string& program, char* const argv[], int* error)
{
    Job job;
    job.foreground = have_foreground();
    job.whole_group = whole_group_waits > 0;
    job.own_group = job.foreground || job.whole_group;
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGXFSZ, SIGCHLD})
        sigaddset(&defaults, sig);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (job.own_group) {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&attr, 0);
    }
    // The program takes the terminal itself before it starts, so that its
    // first read or mode change never finds it in the background.
    if (job.foreground)
        posix_spawn_file_actions_addtcsetpgrp_np(&actions, STDIN_FILENO);
    posix_spawnattr_setflags(&attr, flags);
    *error = ::posix_spawn(&job.pid, program.c_str(), &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return job;
}

// Drops a SIGTSTP that is waiting, blocked: the stop it asked for is the one
// under way.
void drop_waiting_stop()
{
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    const timespec now{};
    while (::sigtimedwait(&tstp, nullptr, &now) > 0) {
    }
    host::take_stop_request();
}

// The program has stopped: this process stops too, with the terminal given
// back to the shell; once continued it hands the terminal to the program
// again and continues it.
void stop_with(const Job& job)
{
    drop_waiting_stop();
    take_foreground(job);
    host::stop_while_lent();
    give_foreground(job);
    signal_job(job, SIGCONT);
}

// Between two looks at the program this process sleeps until a child
// changes state or a stop is asked for; both signals are blocked meanwhile
// and taken here, so that none arrives unseen between the look and the
// sleep.
class Waiting {
public:
    Waiting()
    {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGCHLD);
        sigaddset(&signals_, SIGTSTP);
        ::sigprocmask(SIG_BLOCK, &signals_, &old_);
    }
    ~Waiting() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;

    // A stop unblocks SIGTSTP to take effect.
    void block_again() { ::sigprocmask(SIG_BLOCK, &signals_, nullptr); }

    // The signal taken, 0 after `timeout`, or -1 for a signal that ran its
    // handler (an ending signal, acted on after the program).
    int next(const timespec* timeout)
    {
        const int sig = timeout ? ::sigtimedwait(&signals_, nullptr, timeout) : ::sigwaitinfo(&signals_, nullptr);
        return sig < 0 && errno == EAGAIN ? 0 : sig;
    }

private:
    sigset_t signals_, old_;
};

// A stop asked of this process while the program runs: the program is told
// to stop, and stopped outright once the grace time has passed.
class StopRequest {
public:
    bool asked() const { return asked_; }
    void ask(const Job& job)
    {
        if (asked_)
            return;
        asked_ = true;
        forced_ = false;
        ::clock_gettime(CLOCK_MONOTONIC, &at_);
        signal_job(job, SIGTSTP);
    }
    void done() { asked_ = false; }
    // How long the grace time has left; nullptr when no wait is due.
    const timespec* time_left(const Job& job)
    {
        if (!asked_ || forced_)
            return nullptr;
        timespec now;
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const long long ns = kStopGraceNs - ((now.tv_sec - at_.tv_sec) * 1'000'000'000LL + (now.tv_nsec - at_.tv_nsec));
        if (ns <= 0) {
            forced_ = true;
            signal_job(job, SIGSTOP);
            return nullptr;
        }
        left_ = {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
        return &left_;
    }

private:
    bool asked_ = false, forced_ = false;
    timespec at_{}, left_{};
};

// The job has ended: the terminal comes back, and a stop asked while the
// program ran, which ended before it stopped, is this process's alone.
int ended(const Job& job, const StopRequest& stop, int result, int error)
{
    take_foreground(job);
    if (stop.asked())
        host::stop_while_lent();
    errno = error;
    return result;
}

// Waits for the program, or with `whole_group` for every process of its
// group; the program's own wait status is the result.  A stop of the
// program stops this process too; once the program has ended, a stop of
// any process left in its group does.
int wait_for(const Job& job)
{
    Waiting waiting;
    StopRequest stop;
    int result = -1;
    bool started_one_ended = false;
    for (;;) {
        int ws = 0;
        const pid_t got = ::waitpid(job.whole_group ? -job.pid : job.pid, &ws, WUNTRACED | WNOHANG);
        if (got > 0 && WIFSTOPPED(ws)) {
            if (got == job.pid || started_one_ended) {
                stop_with(job);
                stop.done();
                waiting.block_again();
            }
            continue;
        }
        if (got == job.pid) {
            result = ws;
            started_one_ended = true;
            if (!job.whole_group)
                return ended(job, stop, result, 0);
            continue;
        }
        if (got > 0)
            continue;  // another process of the group has ended
        if (got < 0 && errno == ECHILD && started_one_ended)
            return ended(job, stop, result, 0);
        if (got < 0 && errno != EINTR)
            return ended(job, stop, -1, errno);
        if (host::take_stop_request())
            stop.ask(job);
        if (waiting.next(stop.time_left(job)) == SIGTSTP)
            stop.ask(job);
    }
}

}  // namespace

int run_job(const std::string& program, char* const argv[])
{
    // The processes of a job waited for whole become this process's
    // children when their parent ends; only while the job runs.
    if (whole_group_waits > 0)
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    int error = 0;
    const Job job = spawn(program, argv, &error);
    const int result = error != 0 ? -1 : wait_for(job);
    if (error == 0)
        error = errno;
    if (whole_group_waits > 0)
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    errno = error;
    return result;
}

WholeGroupWait::WholeGroupWait() { ++whole_group_waits; }

WholeGroupWait::~WholeGroupWait() { --whole_group_waits; }

}  // namespace pc
