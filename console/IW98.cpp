// Console output of the PC-9801 build.  Text goes into the text screen at
// the cursor in the current attribute, as the console library writes it.
#include "console/IW.h"

#include <cstdarg>

#include "console/iw_format.h"
#include "platform/textscreen.h"

namespace {

void put_on_screen(std::string_view text) { pc::text_screen().put(text); }

}  // namespace

int iw_printf(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    const int count = iw_vformat(fmt, args, put_on_screen);
    va_end(args);
    return count;
}

void iw_reverse(int mode) { pc::text_screen().set_attr(mode ? pc::Attr::reverse : pc::Attr::normal); }
