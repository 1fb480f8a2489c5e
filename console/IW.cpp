// The console operations that are the same on the PC-9801 and the PC/AT:
// positioning, clearing, the cursor, the function-key row, the fatal exit
// and the plain key read.  How text and video attributes reach the screen
// differs and lives in IW98 and IW31.
#include "console/IW.h"

#include <cstdio>
#include <cstdlib>

#include "console/CGETCH.h"
#include "console/iw_format.h"
#include "platform/condrv.h"
#include "platform/machine.h"
#include "platform/textscreen.h"

// The buffer is sized for the text at hand, so no name or path, however
// long, can overrun it.  Whatever the text holds, a "%" among it included,
// goes to the screen unchanged.
int iw_vformat(const char* fmt, va_list args, void (*write)(std::string_view text))
{
    va_list again;
    va_copy(again, args);
    const int count = std::vsnprintf(nullptr, 0, fmt, args);
    if (count < 0) {
        va_end(again);
        return count;
    }
    char* buffer = static_cast<char*>(std::malloc(static_cast<std::size_t>(count) + 1));
    if (buffer == nullptr) {
        va_end(again);
        iw_error_exit("Memory allocation error occured in _iw_printf (IW)");
    }
    std::vsnprintf(buffer, static_cast<std::size_t>(count) + 1, fmt, again);
    va_end(again);
    write(std::string_view(buffer, static_cast<std::size_t>(count)));
    std::free(buffer);
    return count;
}

void iw_gotoxy(int x, int y) { pc::text_screen().locate(x, y); }

void iw_f_key(int mode)
{
    static char param[5] = {'\x1b', '[', '>', '1', 'h'};
    param[4] = mode ? 'h' : 'l';
    pc::con_write(std::string_view(param, 5));
}

void iw_clrscr() { pc::text_screen().clear(); }

void iw_cursor(int mode) { pc::text_screen().show_cursor(mode != 0); }

// Written through standard output rather than iw_printf, so that it works
// when the heap is exhausted.
void iw_error_exit(const char* errmsg)
{
    iw_f_key(1);
    iw_reverse(0);
    iw_clrscr();
    pc::con_write("\a\r\n");
    pc::con_write(errmsg);
    pc::con_write("\r\n");
    pc::leave_message(errmsg);
    pc::terminate(1);
}

int print_string(int x, int y, const char* print_msg)
{
    iw_gotoxy(x, y);
    return iw_printf("%s", print_msg);
}

int getch()
{
    unsigned char scan, code;
    keyread(&scan, &code);
    return code;
}
