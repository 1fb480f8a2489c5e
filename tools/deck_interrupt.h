// What an interrupt must not leave behind: the temporary files that the
// deck tool is writing, and a drawing program it is waiting for.  Ctrl+C,
// a hang-up or a kill (SIGINT, SIGHUP, SIGTERM) removes every temporary
// file held here, kills the program held here, and then ends mkdeck by the
// same signal, as if nothing had caught it.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>

namespace deck {

// Installs the handlers; once, before the first file is written.
void clean_up_on_interrupt();

// Holds the interrupt signals back while it lives, so that a temporary
// file made meanwhile is held before one can strike.
class SignalsHeldBack {
public:
    SignalsHeldBack();
    ~SignalsHeldBack();
    SignalsHeldBack(const SignalsHeldBack&) = delete;
    SignalsHeldBack& operator=(const SignalsHeldBack&) = delete;

private:
    sigset_t old_;  // the signals blocked before
};

// A temporary file that an interrupt removes, from hold() to the end of
// this object's life.
class TemporaryHeld {
public:
    TemporaryHeld() = default;
    ~TemporaryHeld();
    TemporaryHeld(const TemporaryHeld&) = delete;
    TemporaryHeld& operator=(const TemporaryHeld&) = delete;
    // Call with the interrupt signals held back (SignalsHeldBack) when the
    // file was made just before.
    void hold(const std::string& path);

private:
    int slot_ = -1;
};

// A child process that an interrupt kills, for this object's life.
class ChildHeld {
public:
    explicit ChildHeld(pid_t pid);
    ~ChildHeld();
    ChildHeld(const ChildHeld&) = delete;
    ChildHeld& operator=(const ChildHeld&) = delete;
};

}  // namespace deck
