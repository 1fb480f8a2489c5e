// The host terminal: shows a frame of Unicode cells on the user's terminal
// and turns what the user types into keys.
//
// It owns the terminal for the whole run: raw mode, the alternate screen, the
// probe of how ambiguous-width characters are drawn, resizes, and giving the
// terminal back on every way out.  What it shows and where the keys go are
// not its business: whoever opens it says so through the hooks.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "host/frame.h"
#include "host/keydecode.h"

namespace host {

struct Hooks {
    // Fills the frame with what the terminal is to show now.
    std::function<void(Frame&)> draw;
    // Takes a key the user typed; says whether it made any key at all, so
    // that a wait for input ends only when one did.
    std::function<bool(const Decoded&)> key;
};

// Takes the terminal on standard input/output.  On failure returns false and
// sets `why` to a message for the user (in the locale's language).
bool open(Hooks hooks, std::string* why);

// Shows the changes of the frame: one write.
void present();

// Waits up to timeout_ms for one key and hands it to the key hook.  It
// reads the terminal a byte at a time and stops after one key, so that keys
// typed ahead stay in the terminal's input queue until they are asked for:
// the next reader gets them, whether this program or one it launches.  Also
// handles resizes and ends the program on a hang-up or a termination signal.
void poll_input(int timeout_ms);

// Acts on the signals that arrived, as poll_input does, without reading any
// input: for work that runs long between two key waits.
void handle_signals();

// A line of text for writing straight to the terminal (UTF-8, each
// ambiguous character standing for two cells, as a double-byte character
// does): it takes the columns the screen would give it, however the
// terminal draws ambiguous characters.  Unchanged before open(), when the
// terminal is not known.
std::string line_for_terminal(std::string_view utf8_line);

// Gives the terminal back as it was found; safe to call more than once and
// from a signal handler's path.
void close();

// Lends the terminal to a launched program and takes it back afterwards;
// the screen is drawn anew on resume.
void suspend();
void resume();

// Lends the terminal as suspend() does, and shows `utf8_text` from the
// top-left of the cleared normal screen: what the system printed just
// before the launch, so that the launched program's output follows it.
void lend(const std::string& utf8_text);
// After a launched program has ended, while the terminal is still lent:
// its modes are the program's raw modes again, so that a key can be read
// with the program's output still on the screen.  Nothing is drawn until
// resume() but `utf8_prompt`, when it is not empty: it shows in reverse
// video on the terminal's last row when the next key is waited for, so that
// the user sees the wait.
void hold_keys(const std::string& utf8_prompt = "");
// While the terminal is lent and the launched program has stopped (or this
// process was asked to stop while it ran): stops this process as a stop
// from outside does, with the terminal in the modes it had at start for
// the shell that takes it, and returns once continued, with the modes of
// the moment of the stop back.
void stop_while_lent();

}  // namespace host
