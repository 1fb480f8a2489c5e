// What the host terminal does about the signals its handlers noted
// (host/term_signals.h), between two key reads: an ending signal gives the
// terminal back and ends the program, a stop gives it to the shell for as
// long as the program is stopped, a resize fits the screen again.
#pragma once

namespace host {

// Acts on every signal noted since the last call.
void take_signals();

// Ends the program as the signal would have, once the terminal is given
// back.
[[noreturn]] void end_by_signal(int sig);

}  // namespace host
