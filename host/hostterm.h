// The host terminal: shows a frame of Unicode cells on the user's terminal
// and turns what the user types into keys.
//
// It owns the terminal for the whole run: raw mode, the alternate screen, the
// probe of how ambiguous-width characters are drawn, resizes, and giving the
// terminal back on every way out.  What it shows and where the keys go are
// not its business: whoever opens it says so through the hooks.  Lending it
// to a launched program and taking it back is host/handover.h.
#pragma once

#include <functional>
#include <optional>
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

// The terminal's size as it tells it; nothing when it does not.
struct WindowSize {
    int rows = 0, cols = 0;
};
std::optional<WindowSize> window_size();

// The strings that turn reverse video on, turn every attribute off, and
// erase the row from the cursor on, for writing straight to the terminal:
// terminfo's for the terminal, or the ANSI ones before open(), when the
// terminal is not known.
struct TextAttributes {
    std::string reverse = "\x1b[7m";
    std::string normal = "\x1b[0m";
    std::string erase_to_end = "\x1b[K";
};
TextAttributes text_attributes();

// Gives the terminal back as it was found; safe to call more than once and
// from a signal handler's path.
void close();

}  // namespace host
