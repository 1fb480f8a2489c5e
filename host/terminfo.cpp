/*
 * Wraps three terminfo calls; load_terminfo must succeed first, since the other two work from the
 * entry it loads.
 */
#include "host/terminfo.h"

#include <unistd.h>

#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

namespace host {

bool load_terminfo()
{
    // Given no status pointer, setupterm would print a message and exit on failure.
    int status = 0;
    return ::setupterm(nullptr, STDOUT_FILENO, &status) == OK;
}

const char* terminfo_string(const char* name)
{
    const char* s = ::tigetstr(name);
    // tigetstr returns -1 for a name that is no string capability.
    return s == reinterpret_cast<const char*>(-1) ? nullptr : s;
}

std::string terminfo_expand(const std::string& capability, int first, int second)
{
    const char* s = ::tparm(capability.c_str(), static_cast<long>(first), static_cast<long>(second), 0L, 0L, 0L,
                            0L, 0L, 0L, 0L);
    return s ? s : "";
}

}  // namespace host
