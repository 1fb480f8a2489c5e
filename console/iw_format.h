// The formatting both consoles' iw_printf share: the text is formatted into
// a heap buffer sized for it and handed to the console's own writer.
#pragma once

#include <cstdarg>
#include <string_view>

// Formats `fmt` with `args` and passes the text to `write`; returns the
// number of characters produced.  Running out of memory ends the program
// through iw_error_exit.
int iw_vformat(const char* fmt, va_list args, void (*write)(std::string_view text));
