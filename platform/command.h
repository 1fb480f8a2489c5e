// The command interpreter of the machine, standing in for COMMAND.COM: runs
// one command line and waits until it has ended.
//
// While a launched program runs it has the user's terminal.  Afterwards the
// terminal stays lent, showing what the program left on it, so that a key
// wait can happen with that output still visible; the next clear of the text
// screen takes the terminal back and draws the screen whole.
#pragma once

#include <functional>
#include <string_view>

namespace pc {

// Runs one Shift-JIS command line; returns the interpreter's status.
int run_command(const char* sjis_line);

// Replaces the interpreter (tests record the lines); nullptr restores it.
void set_command_stand_in(std::function<int(std::string_view sjis_line)> stand_in);

}  // namespace pc
