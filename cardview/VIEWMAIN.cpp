// The dispatcher of cardview.  It starts at once on card 1 of its one card
// file; each turn draws the screen of the mode and lets the mode's handler
// paint, read its keys and name the next mode.
#include "cardview/VIEWMAIN.h"

#include "cards/history.h"
#include "cardview/EXECCOM.h"
#include "cardview/FILE4.h"
#include "cardview/MODES.h"
#include "cardview/SCREEN.h"
#include "cardview/SET_DATA.h"
#include "cardview/SHOW.h"
#include "console/IW.h"
#include "platform/machine.h"

int current_mode;

namespace {

struct Handler {
    int mode;
    int (*run)();
};

const Handler handlers[] = {
    {MODE_CARD_EDIT, set_config_data},
    {MODE_STANDARD, show_config_data},
    {MODE_EXEC, exec_command},
    {MODE_TYPE, type_doc},
};

const Handler* handler_of(int mode)
{
    for (const Handler& h : handlers)
        if (h.mode == mode)
            return &h;
    return nullptr;
}

// The regular end: no banner and no key wait, only the screen cleared.
[[noreturn]] void end_program()
{
    iw_clrscr();
    set_screen_mode(0);
    pc::terminate(1);
}

}  // namespace

int do_action()
{
    const Handler* h = handler_of(current_mode);
    return h ? h->run() : 0;
}

// A result that names no mode of this program draws and runs the same mode
// again.
void viewmain()
{
    set_screen_mode(1);
    start_on_first_card();
    read_card_data();
    tell_if_read_only();
    current_mode = MODE_STANDARD;
    for (;;) {
        disp_screen(current_mode);
        const int next = do_action();
        if (next == MODE_EXIT)
            end_program();
        if (handler_of(next))
            current_mode = next;
    }
}
