// Text from a card file on its way to a console that interprets what it is
// given: the PC/AT console driver acts on escape sequences, line feeds and
// the bell, so a stray control byte in a stored field could move the cursor
// or switch the video of everything after it.  Such bytes are shown as
// blanks, as the PC-9801 screen shows them; the stored text keeps them.
#pragma once

#include <cstddef>
#include <string>

inline std::string printable(const char* text, std::size_t max_bytes)
{
    std::string shown;
    for (std::size_t i = 0; i < max_bytes && text[i] != '\0'; ++i)
        shown += static_cast<unsigned char>(text[i]) < 0x20 ? ' ' : text[i];
    return shown;
}
