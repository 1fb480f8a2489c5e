/*
 * Turns signals into flags that ordinary code collects later: a handler sets its flag and writes a
 * byte to a pipe, so that a poll on the read end returns. The main code then empties the pipe and
 * asks for the flags. Crash signals go another way: their handler puts the terminal back from data
 * prepared beforehand and raises the signal again with its default action.
 */
#include "host/term_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace host {
namespace {

volatile sig_atomic_t g_ending_signal = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_stop_requested = 0;
volatile sig_atomic_t g_continued = 0;
int g_wake_read = -1;
int g_wake_write = -1;

volatile sig_atomic_t g_raw_active = 0;
termios g_saved_modes{};
char g_restore_bytes[256];
std::size_t g_restore_length = 0;

void wake()
{
    // A handler can run between a failed call and the code that reads its errno, so the value is
    // put back after the write.
    const int saved_errno = errno;
    const char byte = 0;
    // A full pipe makes this write fail, which loses nothing: the bytes already in it keep the
    // read end readable.
    [[maybe_unused]] ssize_t n = ::write(g_wake_write, &byte, 1);
    errno = saved_errno;
}

void on_ending_signal(int sig)
{
    g_ending_signal = sig;
    wake();
}

void on_resize_signal(int)
{
    g_resized = 1;
    wake();
}

void on_stop_signal(int)
{
    g_stop_requested = 1;
    wake();
}

void on_continue_signal(int)
{
    g_continued = 1;
    wake();
}

void on_crash_signal(int sig)
{
    if (g_raw_active) {
        [[maybe_unused]] ssize_t n = ::write(STDOUT_FILENO, g_restore_bytes, g_restore_length);
        ::tcsetattr(STDIN_FILENO, TCSADRAIN, &g_saved_modes);
    }
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void install(int sig, void (*handler)(int))
{
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(sig, &sa, nullptr);
}

}  // namespace

bool install_signal_handlers(std::string* why)
{
    // The read end doubles as the mark that the handlers are in place.
    if (g_wake_read >= 0)
        return true;
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        *why = std::string("cannot create a pipe: ") + std::strerror(errno);
        return false;
    }
    g_wake_read = fds[0];
    g_wake_write = fds[1];
    for (int sig : kEndingSignals)
        install(sig, on_ending_signal);
    for (int sig : kCrashSignals)
        install(sig, on_crash_signal);
    install(SIGWINCH, on_resize_signal);
    install(SIGTSTP, on_stop_signal);
    install(SIGCONT, on_continue_signal);
    return true;
}

int wake_fd()
{
    return g_wake_read;
}

// Belongs before the flags are read: a signal arriving after it leaves a new byte, while emptying
// last could swallow the wake of a flag not yet seen. The pipe does not block, so the loop ends
// when it is empty.
void drain_wake_pipe()
{
    char buf[64];
    while (::read(g_wake_read, buf, sizeof buf) > 0) {
    }
}

int ending_signal()
{
    return g_ending_signal;
}

void forget_interrupts()
{
    if (g_ending_signal == SIGINT || g_ending_signal == SIGQUIT)
        g_ending_signal = 0;
}

bool take_resize()
{
    if (!g_resized)
        return false;
    // Cleared before the caller acts, so a resize during that work is reported next time.
    g_resized = 0;
    return true;
}

bool take_stop_request()
{
    if (!g_stop_requested)
        return false;
    g_stop_requested = 0;
    return true;
}

bool take_continued()
{
    if (!g_continued)
        return false;
    g_continued = 0;
    return true;
}

// The default action of SIGTSTP stops the process; the handler comes back
// once the process runs again.  In an orphaned process group the kernel
// drops the signal, and the program simply goes on.
void stop_now()
{
    raise_default(SIGTSTP);
    // raise_default leaves the default action in place, so the handler has to be installed again.
    install(SIGTSTP, on_stop_signal);
}

void raise_default(int sig)
{
    ::signal(sig, SIG_DFL);
    // A blocked signal would merely stay pending after raise.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
}

void prepare_crash_restore(const std::string& bytes, const termios& modes)
{
    g_restore_length = std::min(bytes.size(), sizeof g_restore_bytes);
    std::memcpy(g_restore_bytes, bytes.data(), g_restore_length);
    g_saved_modes = modes;
}

void arm_crash_restore()
{
    g_raw_active = 1;
}

void disarm_crash_restore()
{
    g_raw_active = 0;
}

}  // namespace host
