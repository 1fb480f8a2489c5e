#include "host/signal_actions.h"

#include <cstdlib>

#include "host/term_modes.h"
#include "host/term_resize.h"
#include "host/term_signals.h"
#include "host/term_state.h"

namespace host {
namespace {

// After a stop the shell has had the terminal: its modes and screen may be
// anything, so the terminal is taken afresh and the screen drawn whole.
// Lent to a launched program's output, only the modes of the key wait come
// back: the screen stays the program's until it is taken back.
void take_terminal_again()
{
    TermState& s = term_state();
    if (s.handover != Handover::held) {
        if (waits_for_key(s.handover))
            set_modes(raw_modes(s.saved));
        return;
    }
    take_terminal();
    fit_to_size();
    present();
}

// A stop from outside gives the terminal back to the shell for as long as
// the program is stopped.
void stop_and_continue()
{
    give_back_terminal();
    stop_now();
    take_continued();
    take_terminal_again();
}

}  // namespace

[[noreturn]] void end_by_signal(int sig)
{
    close();
    raise_default(sig);
    std::_Exit(128 + sig);
}

void take_signals()
{
    if (const int sig = ending_signal())
        end_by_signal(sig);
    if (take_stop_request())
        stop_and_continue();
    else if (take_continued())
        take_terminal_again();  // stopped by a SIGSTOP, which cannot be caught
    if (take_resize())
        handle_resize();
}

void handle_signals()
{
    const TermState& s = term_state();
    if (s.open && s.handover != Handover::lent)
        take_signals();
}

}  // namespace host
