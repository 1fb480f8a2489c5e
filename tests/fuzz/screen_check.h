// What must hold for the text screen after any output: every double-byte
// character stands whole on two cells of one row, and every row converts to
// well-formed UTF-8 for the terminal.
#pragma once

namespace fuzz {

// `convert` adds the conversion of every row, which costs more.
void check_screen(const char* target, bool convert = true);

}  // namespace fuzz
