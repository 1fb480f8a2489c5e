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
#include "console/printable.h"

namespace {

// Paint mode i paints field i: every row of the table stands for the field
// of its own index, so that a line moved in it must move in the field order
// too.
constexpr bool cells_in_field_order()
{
    const auto at = [](int field, std::size_t offset) { return card_cells[field].offset == offset; };
    if (!at(F_CARD_NO, offsetof(c_data, CARD_NO)) || !at(F_TITLE, offsetof(c_data, TITLE)) ||
        !at(F_MOD_YMD, offsetof(c_data, MOD_YMD)))
        return false;
    for (int k = 1; k <= 5; ++k) {
        const int choice = 2 * (k - 1);
        if (!at(F_TEXT11 + choice, text_line_field(k, 1).offset) ||
            !at(F_TEXT12 + choice, text_line_field(k, 2).offset) || !at(F_DOC1 + choice, doc_name_field(k).offset) ||
            !at(F_EXE1 + choice, exe_name_field(k).offset) || !at(F_NEXT1 + k - 1, next_card_field(k).offset))
            return false;
    }
    return true;
}
static_assert(cells_in_field_order(), "paint mode i must paint field i");

// Text up to its terminator, and never past its field.
void paint(const card_cell& cell, const char* text)
{
    iw_gotoxy(cell.x, cell.y);
    iw_printf("%s", printable(text, static_cast<std::size_t>(cell.width - 1)).c_str());
}

}  // namespace

char* field_of(c_data* conf, int field) { return reinterpret_cast<char*>(conf) + card_cells[field].offset; }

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

int store_card()
{
    write_card_data();
    return MODE_STANDARD;
}

int go_back()
{
    history_pop();
    return MODE_STANDARD;
}

// The digit keys follow a choice's next-card number as it stands.
template <int Choice>
int follow_choice()
{
    static_assert(Choice >= 1 && Choice <= 5);
    follow_next_card(Choice);
    return MODE_STANDARD;
}

// "*", "+" and "-", the keys beside the numeric keypad, do the same as f2,
// f3 and f6.  The cursor comes back on as soon as a key acts, before its
// action, so a read's open error waits for its key with the cursor shown.
const key_action actions[] = {
    {KEY_F2, store_card},
    {'*', store_card},
    {KEY_F3, go_to<MODE_CARD_EDIT>},
    {'+', go_to<MODE_CARD_EDIT>},
    {KEY_F4, go_to<MODE_EXEC>},
    {KEY_F5, go_to<MODE_TYPE>},
    {KEY_F6, go_to<MODE_EXIT>},
    {'-', go_to<MODE_EXIT>},
    {KEY_F7, go_back},
    {'1', follow_choice<1>},
    {'2', follow_choice<2>},
    {'3', follow_choice<3>},
    {'4', follow_choice<4>},
    {'5', follow_choice<5>},
};

}  // namespace

int show_config_data()
{
    iw_cursor(0);
    flash_datas(PAINT_WHOLE_CARD, CARD);
    return run_key_loop(actions, cursor_back::before_action);
}
