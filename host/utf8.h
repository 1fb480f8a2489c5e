// UTF-8, the encoding the host terminal speaks: the locale must use it, and
// every character the terminal is sent goes out in it.
#pragma once

#include <string>

namespace host {

// Appends the UTF-8 bytes of `u`; a value that is no Unicode scalar value
// (a surrogate, or beyond U+10FFFF) is sent as U+FFFD.
void append_utf8(std::string& out, char32_t u);

inline std::string utf8(char32_t u)
{
    std::string s;
    append_utf8(s, u);
    return s;
}

}  // namespace host
