// The console driver: what the operating system does with bytes a program
// writes to standard output.  It interprets them onto the text screen: text
// at the cursor, CR and LF, the bell, ESC "[7m" and ESC "[0m" (reverse and
// normal video), ESC "[>1h"/"l" (function-key row hidden/shown) and
// ESC "[>5h"/"l" (cursor hidden/shown).  Other sequences are swallowed.
#pragma once

#include <string_view>

namespace pc {

void con_write(std::string_view bytes);

}  // namespace pc
