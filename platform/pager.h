// The "type" command of the command interpreter: a Shift-JIS text file shown
// on the host terminal in its encoding, a screen at a time.
#pragma once

#include <string>
#include <string_view>

namespace pc {

// Writes bytes to the terminal on standard output, all of them unless it is
// gone.
void write_terminal(std::string_view bytes);

// Shows the file named by the DOS path `sjis_name` on standard output.  On a
// terminal it stops after each screenful with a prompt and goes on at a key
// ("q" or Esc ends the display); a text shorter than a screen shows without
// a pause.  The text ends at the DOS end-of-file mark 0x1A, as "type" does.
// Returns 0, or 1 with a message when the file cannot be read.
int type_file(const std::string& sjis_name);

}  // namespace pc
