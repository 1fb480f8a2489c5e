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

// Paint mode i paints field i: the table is in the order of the fields, and
// a line moved in it must move in the field order too.
static_assert(card_cells[F_CARD_NO].offset == offsetof(c_data, CARD_NO));
static_assert(card_cells[F_TITLE].offset == offsetof(c_data, TITLE));
static_assert(card_cells[F_MOD_YMD].offset == offsetof(c_data, MOD_YMD));
static_assert(card_cells[F_TEXT11].offset == offsetof(c_data, TEXT_CARD11));
static_assert(card_cells[F_TEXT32].offset == offsetof(c_data, TEXT_CARD32));
static_assert(card_cells[F_TEXT52].offset == offsetof(c_data, TEXT_CARD52));
static_assert(card_cells[F_DOC1].offset == offsetof(c_data, DOC_NAME01));
static_assert(card_cells[F_EXE3].offset == offsetof(c_data, EXE_NAME03));
static_assert(card_cells[F_EXE5].offset == offsetof(c_data, EXE_NAME05));
static_assert(card_cells[F_NEXT1].offset == offsetof(c_data, NEXT_CARD1));
static_assert(card_cells[F_NEXT5].offset == offsetof(c_data, NEXT_CARD5));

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
