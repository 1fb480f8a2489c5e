// The terminal's modes and screens while the host terminal holds it: raw
// modes and the alternate screen, and the way back to the modes and screen
// that were found at start.
#pragma once

#include <termios.h>

#include <string>

#include "host/term_caps.h"

namespace host {

// The modes of the whole run, made from those found at start.
termios raw_modes(termios found);
// Sets the modes of the terminal without flushing what was typed: keys
// typed ahead stay for whoever reads next.
void set_modes(const termios& modes);

// What leaves the terminal in normal video, with the cursor shown, the
// keypad in its usual mode and the user's own screen back.
std::string give_back_bytes(const Capabilities& c);

// Raw modes, the alternate screen and the keypad's own sequences; a crash
// from now on gives the terminal back.
void take_terminal();
// The modes and the screen found at start.
void give_back_terminal();

}  // namespace host
