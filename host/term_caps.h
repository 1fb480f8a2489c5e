// What the host terminal knows about the user's terminal: the strings that
// draw on it and the key strings it sends, from terminfo, with xterm's own
// where terminfo does not know the terminal.
#pragma once

#include <string>
#include <vector>

#include "host/keydecode.h"
#include "host/term_output.h"

namespace host {

struct Capabilities {
    TermStrings strings;
    std::string smcup, rmcup;  // enter and leave the alternate screen
    std::string smkx, rmkx;    // keypad keys send their own sequences, and stop
    std::string sc, rc;        // save the cursor's place, and go back to it
};

// Looks the terminal up in terminfo; the functions below read what it found.
// A terminal that terminfo knows and that cannot place the cursor cannot show
// the screen: then returns false and sets `why` to a message for the user.
bool load_terminal_description(std::string* why);

Capabilities read_capabilities();

// The terminal's own key strings, which win over the built-in sequences.
std::vector<KeySequence> terminal_keys();

}  // namespace host
