#include "cardsel/SHOWM.h"

#include "cards/FILE4.h"
#include "console/key_loop.h"
#include "cardsel/MODES.h"
#include "console/CGETCH.h"
#include "console/IW.h"

namespace {

int reload_and_leave()
{
    read_card_data();
    return MODE_STANDARD;
}

// "S" opens the log search here as it does from the standard view, since the
// menu lists it; "［Ｂ］" names no screen and has no key.
const key_action actions[] = {
    {KEY_F1, go_to<MODE_MENU>},
    {KEY_F6, reload_and_leave},
    {'C', go_to<MODE_DOUBLE_CHOICES>},
    {'D', go_to<MODE_DOUBLE>},
    {'E', go_to<MODE_EDITOR>},
    {'F', go_to<MODE_TITLE_SEARCH>},
    {'L', go_to<MODE_TITLE_LIST>},
    {'N', go_to<MODE_STANDARD>},
    {'S', go_to<MODE_LOG_SEARCH>},
    {'X', go_to<MODE_DOS>},
};

}  // namespace

int show_m_data()
{
    iw_cursor(0);
    return run_key_loop(actions);
}
