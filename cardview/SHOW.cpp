// The standard view of cardview: the current card in the frame and one key
// per move.  It has no marked choice and no paging; the launchers ask for
// their choice themselves.
#include "cardview/SHOW.h"

#include <cstdio>

#include "cardview/MODES.h"
#include "cardview/MSG.h"
#include "console/CGETCH.h"
#include "console/IW.h"
#include "console/key_loop.h"
#include "cards/view_moves.h"
#include "console/printable.h"

namespace {

// Text up to its terminator, and never past its field.
void paint(const card_cell& cell, const char* text)
{
    iw_gotoxy(cell.x, cell.y);
    iw_printf("%s", printable(text, static_cast<std::size_t>(cell.width - 1)).c_str());
}

}  // namespace

char* field_of(c_data* conf, int field) { return field_in(conf, card_cells[field]); }

int flash_datas(int mode, c_data* conf)
{
    if (mode >= 0 && mode < FIELD_COUNT) {
        paint(card_cells[mode], field_of(conf, mode));
    } else if (mode == PAINT_WHOLE_CARD) {
        for (int f = 0; f < FIELD_COUNT; ++f)
            flash_datas(f, conf);
        print_string(7, 21, msg);
    }
    return 0;
}

namespace {

// "*", "+" and "-", the keys beside the numeric keypad, do the same as f2,
// f3 and f6.  The cursor comes back on as soon as a key acts, before its
// action, so a read's open error waits for its key with the cursor shown.
const key_action actions[] = {
    {KEY_F2, store_card<MODE_STANDARD>},
    {'*', store_card<MODE_STANDARD>},
    {KEY_F3, go_to<MODE_CARD_EDIT>},
    {'+', go_to<MODE_CARD_EDIT>},
    {KEY_F4, go_to<MODE_EXEC>},
    {KEY_F5, go_to<MODE_TYPE>},
    {KEY_F6, go_to<MODE_EXIT>},
    {'-', go_to<MODE_EXIT>},
    {KEY_F7, go_back<MODE_STANDARD>},
    {'1', follow_choice<MODE_STANDARD, 1>},
    {'2', follow_choice<MODE_STANDARD, 2>},
    {'3', follow_choice<MODE_STANDARD, 3>},
    {'4', follow_choice<MODE_STANDARD, 4>},
    {'5', follow_choice<MODE_STANDARD, 5>},
};

}  // namespace

int show_config_data()
{
    iw_cursor(0);
    flash_datas(PAINT_WHOLE_CARD, CARD);
    return run_key_loop(actions, cursor_back::before_action);
}
