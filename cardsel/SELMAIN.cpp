// The dispatcher of cardsel.  Each turn draws the fixed screen of the mode,
// then lets the mode's handler paint its data, read its keys and name the
// next mode.  Moving between screens is always a return to this loop.
#include "cardsel/SELMAIN.h"

#include "cards/FILE4.h"
#include "cards/history.h"
#include "cardsel/EXECCOM.h"
#include "cardsel/INIT.h"
#include "cardsel/INP_KEY.h"
#include "cardsel/INP_KEY2.h"
#include "cardsel/INP_USER.h"
#include "console/IW.h"
#include "cardsel/SCREEN.h"
#include "cardsel/SET_DATA.h"
#include "cardsel/SHOW.h"
#include "cardsel/SHOW2.h"
#include "cardsel/SHOW2C.h"
#include "cardsel/SHOWL.h"
#include "cardsel/SHOWM.h"
#include "platform/machine.h"

short current_mode;

namespace {

int user_setup() { return input_user(1); }

struct Handler {
    int mode;
    int (*run)();
};

// Every mode but the end has its handler here; the end (mode 12) is taken
// by the loop itself before a handler would run, and any other number takes
// the road of an unknown mode, back to the start.
const Handler handlers[] = {
    {MODE_START, init_first},
    {MODE_CARD_EDIT, set_config_data},
    {MODE_STANDARD, show_config_data},
    {MODE_USER_SETUP, user_setup},
    {MODE_TITLE_LIST, show_l_data},
    {MODE_DOUBLE, show_2_data},
    {MODE_DOUBLE_CHOICES, show_2c_data},
    {MODE_TITLE_SEARCH, input_key},
    {MODE_MENU, show_m_data},
    {MODE_LOG_SEARCH, input_key2},
    {MODE_EDITOR, edit_doc},
    {MODE_DOS, dos_mode},
    {MODE_EXEC, exec_command},
    {MODE_TYPE, type_doc},
};

}  // namespace

int do_action()
{
    for (const Handler& h : handlers)
        if (h.mode == current_mode)
            return h.run();
    return MODE_START;
}

void selmain()
{
    current_mode = MODE_START;
    start_on_first_card();

    for (;;) {
        disp_screen(current_mode);
        if (current_mode == MODE_EXIT) {
            iw_clrscr();
            set_screen_mode(0);
            pc::terminate(1);
        }
        current_mode = static_cast<short>(do_action());
    }
}
