#include "host/handover.h"

#include <unistd.h>

#include "host/term_modes.h"
#include "host/term_resize.h"
#include "host/term_signals.h"
#include "host/term_state.h"

namespace host {
namespace {

// The last row of the lent terminal with `text` on it, the cursor going
// back to where the launched program's output left it, where the terminal
// can do that.
void write_last_row(const std::string& text)
{
    const TermState& s = term_state();
    const TermStrings& t = s.caps.strings;
    const bool back = !s.caps.sc.empty() && !s.caps.rc.empty();
    write_all((back ? s.caps.sc : "") + t.cup(terminal_size().rows - 1, 0) + text + t.el + (back ? s.caps.rc : ""));
}

}  // namespace

Handover handover() { return term_state().handover; }

void lend(const std::string& utf8_text)
{
    TermState& s = term_state();
    if (!s.open)
        return;
    if (s.handover == Handover::held)
        give_back_terminal();
    else if (waits_for_key(s.handover))
        set_modes(s.saved);
    s.handover = Handover::lent;  // the clear below takes a prompt away
    s.key_prompt.clear();
    write_all(s.caps.strings.clear + utf8_text);
}

void hold_keys(const std::string& utf8_prompt)
{
    TermState& s = term_state();
    if (!s.open || s.handover == Handover::held)
        return;
    forget_interrupts();
    // The launched program may have left its own modes behind; the key wait
    // needs ours, taken from the modes saved at start.
    set_modes(raw_modes(s.saved));
    // Bytes read before the terminal was lent stay: they are keys typed
    // ahead, and the key wait is the next reader.
    if (s.handover == Handover::lent)
        s.handover = Handover::key_wait;
    s.key_prompt = utf8_prompt;
}

void show_key_prompt()
{
    TermState& s = term_state();
    if (!waits_for_key(s.handover) || s.key_prompt.empty())
        return;
    const TermStrings& t = s.caps.strings;
    write_last_row(t.rev + s.key_prompt + t.sgr0);
    s.key_prompt.clear();
    s.handover = Handover::prompted;
}

void take_back()
{
    TermState& s = term_state();
    if (!s.open || s.handover == Handover::held)
        return;
    // Ctrl+C and Ctrl+\ typed while the launched program ran were meant for
    // it, not for us.
    forget_interrupts();
    // The prompt belongs to the key wait: once its key is read, the normal
    // screen, which the shell shows again at the end, keeps the launched
    // program's output without it.
    if (s.handover == Handover::prompted)
        write_last_row("");
    s.handover = Handover::held;
    s.key_prompt.clear();
    take_terminal();
    // The user may have resized the terminal meanwhile; fitting to its
    // present size covers any resize that arrived.
    take_resize();
    fit_to_size();
}

void stop_while_lent()
{
    const TermState& s = term_state();
    if (!s.open)
        return;
    termios lent{};
    const bool known = ::tcgetattr(STDIN_FILENO, &lent) == 0;
    set_modes(s.saved);
    stop_now();
    take_continued();
    if (known)
        set_modes(lent);
}

}  // namespace host
