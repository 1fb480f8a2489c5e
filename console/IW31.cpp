// Console output of the PC/AT build.  Everything goes to standard output and
// the console driver puts it on the screen: text at the cursor, line feeds,
// and the escape sequences for reverse video and the function-key row.
#include "console/IW.h"

#include <cstdarg>
#include <string>

#include "console/iw_format.h"
#include "platform/condrv.h"

namespace {

// Standard output is a text stream: each line feed reaches the console
// driver as a carriage return and a line feed, so a new row starts at
// column 1.  Nothing is held back, so the text is on the screen before the
// next cursor positioning.
void put_on_stdout(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\n')
            bytes += '\r';
        bytes += c;
    }
    pc::con_write(bytes);
}

}  // namespace

int iw_printf(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const int count = iw_vformat(fmt, args, put_on_stdout);
    va_end(args);
    return count;
}

void iw_reverse(int mode)
{
    static char sequence[4] = {'\x1b', '[', '0', 'm'};
    sequence[2] = mode ? '7' : '0';
    put_on_stdout(std::string_view(sequence, 4));
}
