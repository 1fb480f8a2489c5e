// The host terminal's signals.  The handlers of the ending signals, of a
// resize and of a stop or continue only note what happened and wake
// poll_input through a pipe; the terminal is restored and the program ended
// or stopped there, between two key reads, so a signal never lands in the
// middle of a store.
//
// For a crash there is no later moment: its handler gives the terminal back
// itself, with only async-signal-safe calls on data prepared at open.
#pragma once

#include <termios.h>

#include <string>

namespace host {

// Installs the handlers and creates the wake pipe, once; later calls do
// nothing.  On failure returns false and sets `why`.
bool install_signal_handlers(std::string* why);

// The read end of the wake pipe, for poll, and emptying it once poll has
// said it is readable.
int wake_fd();
void drain_wake_pipe();

// The ending signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT) that has arrived and
// is not acted on yet, or 0.
int ending_signal();
// Forgets a Ctrl+C or Ctrl+\ that arrived, as one typed while a launched
// program ran, which was meant for that program.  A stop is never
// forgotten: one asked for while a launched program ran stops both.
void forget_interrupts();
// Whether the terminal was resized since the last call.
bool take_resize();

// A stop asked for from outside (SIGTSTP; in raw mode Ctrl+Z is a key), and
// a continue after any stop (SIGCONT, also after a SIGSTOP that cannot be
// caught), since the last call.
bool take_stop_request();
bool take_continued();
// Stops the program as SIGTSTP would have, and returns once it is continued.
void stop_now();
// Delivers `sig` to the program with its default action, as if no handler
// had been installed.
void raise_default(int sig);

// Keeps the bytes and modes that give the terminal back, for the crash
// handler; called while it is still safe to copy them.
void prepare_crash_restore(const std::string& bytes, const termios& modes);
// Between these two calls the program holds the terminal, and a crash gives
// it back.
void arm_crash_restore();
void disarm_crash_restore();

}  // namespace host
