#include "tools/deck_interrupt.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace deck {
namespace {

constexpr int kSignals[] = {SIGINT, SIGHUP, SIGTERM};

// A few files at once at most: a page, or the map and its page.  The slots
// are written only with the signals held back, and read only by the
// handler, so a half-written slot is never read.
struct Slot {
    volatile sig_atomic_t used = 0;
    char path[PATH_MAX];
};
Slot slots[4];
volatile pid_t child = 0;

void on_interrupt(int signal)
{
    const pid_t running = child;
    if (running > 0)
        ::kill(running, SIGKILL);
    for (Slot& slot : slots)
        if (slot.used)
            ::unlink(slot.path);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

sigset_t interrupt_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int s : kSignals)
        sigaddset(&set, s);
    return set;
}

}  // namespace

void clean_up_on_interrupt()
{
    struct sigaction action{};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    for (const int s : kSignals)
        sigaddset(&action.sa_mask, s);
    for (const int s : kSignals) {
        // A signal that was ignored when mkdeck started (nohup) stays ignored.
        struct sigaction before{};
        if (::sigaction(s, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
            ::sigaction(s, &action, nullptr);
    }
}

SignalsHeldBack::SignalsHeldBack()
{
    const sigset_t set = interrupt_set();
    ::sigprocmask(SIG_BLOCK, &set, &old_);
}

SignalsHeldBack::~SignalsHeldBack() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

void TemporaryHeld::hold(const std::string& path)
{
    if (path.size() >= PATH_MAX)
        return;
    for (int i = 0; i < static_cast<int>(sizeof slots / sizeof slots[0]); ++i) {
        if (slots[i].used)
            continue;
        std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
        slots[i].used = 1;
        slot_ = i;
        return;
    }
}

TemporaryHeld::~TemporaryHeld()
{
    if (slot_ >= 0)
        slots[slot_].used = 0;
}

ChildHeld::ChildHeld(pid_t pid) { child = pid; }

ChildHeld::~ChildHeld() { child = 0; }

}  // namespace deck
