#include "console/templated_screen.h"

#include <cstring>

#include "console/IW.h"

namespace {

// Ten cells of eight columns, cell k belonging to key fk.
const char kKeyNumberRow[] =
    " [f  1]  [f  2]  [f  3]  [f  4]  [f  5]  [f  6]  [f  7]  [f  8]  [f  9]  [f 10] ";
static_assert(sizeof kKeyNumberRow - 1 == 80);

}  // namespace

void write_templated_screen(const char* status_row, void (*write_template)(), const std::string& label_row)
{
    iw_reverse(1);
    iw_printf("%s", status_row);
    iw_reverse(0);
    write_template();
    iw_reverse(1);
    iw_printf("%s", kKeyNumberRow);
    iw_printf("%s", label_row.c_str());
    iw_reverse(0);
}

std::string key_label_row(const char* const* labels, std::size_t count, int width)
{
    std::string r(static_cast<std::size_t>(width), ' ');
    for (std::size_t k = 0; k < count; ++k)
        if (labels[k])
            r.replace(8 * k + 2, std::strlen(labels[k]), labels[k]);
    return r;
}

int set_screen_mode(int screen_mode)
{
    if (screen_mode == 1)
        iw_f_key(1);
    else if (screen_mode == 0)
        iw_f_key(0);
    return 0;
}
