// The "type" command of the command interpreter: a Shift-JIS text file shown
// on the host terminal in its encoding, a screen at a time.
#pragma once

#include <string>
#include <string_view>

namespace pc {

// Writes bytes to the terminal on standard output, all of them unless it is
// gone.
void write_terminal(std::string_view bytes);

// Shows the file named by the DOS path `sjis_name` on standard output, read
// as it is shown: no more than a screenful of it is held, whatever its size.
// On a terminal it stops after each screenful with a prompt and goes on at
// a key from the keyboard BIOS ("q", Esc or Ctrl+C ends the display); a
// text shorter than a screen shows without a pause.  The text ends at the
// DOS end-of-file mark 0x1A, as "type" does.
// `rows_in_use` rows of the terminal already show what was printed before
// the display (the echo of its command line): the first screenful is that
// much shorter, so nothing of it scrolls away before the first prompt.
// Returns 0, or 1 with a message when the file cannot be read.
int type_file(const std::string& sjis_name, int rows_in_use = 0);

}  // namespace pc
