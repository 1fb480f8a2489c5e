#include "host/term_modes.h"

#include <unistd.h>

#include "host/term_signals.h"
#include "host/term_state.h"

namespace host {

termios raw_modes(termios t)
{
    // No echo, no line editing, and no character is special: Ctrl+C, Ctrl+S,
    // Ctrl+Q and Ctrl+Z reach the program as keys.  Enter arrives as a line
    // feed: keys typed ahead stay in the terminal's queue as they arrived
    // until a reader takes them, and a launched program that reads lines
    // must find its line ended there.
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | IXON | IXOFF);
    t.c_iflag |= ICRNL;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~(CSIZE | PARENB);
    t.c_cflag |= CS8;
    // Reads never wait: poll decides when there is something to read.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    return t;
}

void set_modes(const termios& modes) { ::tcsetattr(STDIN_FILENO, TCSADRAIN, &modes); }

std::string give_back_bytes(const Capabilities& c)
{
    return c.strings.sgr0 + c.strings.cnorm + c.rmkx + c.rmcup;
}

void take_terminal()
{
    TermState& s = term_state();
    set_modes(raw_modes(s.saved));
    write_all(s.caps.smcup + s.caps.smkx);
    arm_crash_restore();
}

void give_back_terminal()
{
    TermState& s = term_state();
    disarm_crash_restore();
    write_all(give_back_bytes(s.caps));
    set_modes(s.saved);
}

}  // namespace host
