#include "host/term_resize.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "host/term_state.h"

namespace host {
namespace {

std::string centred(const std::string& text, int width, int row, int cols)
{
    return term_state().caps.strings.cup(std::max(0, row), std::max(0, (cols - width) / 2)) + text;
}

// On a terminal too small for the screen, the screen is not drawn at all:
// half a card would be misleading.  A plain request to enlarge it stands
// there instead.
void show_too_small(Size size)
{
    const TermStrings& t = term_state().caps.strings;
    const std::string japanese = "端末を 80×24 以上に広げてください";  // 33 columns
    const std::string english = "please enlarge the terminal to at least 80x24 (now " + std::to_string(size.cols) +
                                "x" + std::to_string(size.rows) + ")";
    const int top = size.rows / 2 - 1;
    write_all(t.sgr0 + t.civis + t.clear + centred(japanese, 33, top, size.cols) +
              centred(english, static_cast<int>(english.size()), top + 1, size.cols));
}

}  // namespace

std::optional<WindowSize> window_size()
{
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0)
        return std::nullopt;
    return WindowSize{ws.ws_row, ws.ws_col};
}

Size terminal_size()
{
    const std::optional<WindowSize> size = window_size();
    return size ? Size{size->rows, size->cols} : Size{kRows, kColumns};
}

void fit_to_size()
{
    TermState& s = term_state();
    const Size size = terminal_size();
    s.too_small = !size.big_enough();
    if (s.too_small) {
        show_too_small(size);
        return;
    }
    s.output->set_rows(std::min(kRows, size.rows));
    s.output->invalidate();
}

void handle_resize()
{
    if (term_state().handover != Handover::held)
        return;
    fit_to_size();
    present();
}

}  // namespace host
