// The card editor works on CARD in place: every field is written back when
// it is left.  An abandoned edit gives the card back as it was when the
// editor was entered, so that nothing abandoned is shown, stored by a later
// f2 or log search, or used by the launchers.  A refused store keeps the
// edited card, for the user to mend it.
#include "cardsel/SET_DATA.h"

#include <cstdio>
#include <cstring>

#include "console/ED.h"
#include "cardsel/MODES.h"
#include "cardsel/SHOW.h"
#include "platform/dos.h"

int status;

namespace {

constexpr int FIELDS = CELL_NEXT5 + 1;

// Field order is the order of UP, DOWN and Enter, the order of the card's
// cells; `tab` is where TAB goes: the next field to the right, and from the
// right end of a choice to the first line of the next one.
constexpr walk_field fields[FIELDS] = {
    {CELL_CARD_NO, true, CELL_TITLE},
    {CELL_TITLE, false, cell_text(1, 1)},
    {cell_text(1, 1), false, cell_doc(1)}, {cell_text(1, 2), false, cell_exe(1)},
    {cell_text(2, 1), false, cell_doc(2)}, {cell_text(2, 2), false, cell_exe(2)},
    {cell_text(3, 1), false, cell_doc(3)}, {cell_text(3, 2), false, cell_exe(3)},
    {cell_text(4, 1), false, cell_doc(4)}, {cell_text(4, 2), false, cell_exe(4)},
    {cell_text(5, 1), false, cell_doc(5)}, {cell_text(5, 2), false, cell_exe(5)},
    {cell_doc(1), false, cell_next(1)}, {cell_exe(1), false, cell_next(1)},
    {cell_doc(2), false, cell_next(2)}, {cell_exe(2), false, cell_next(2)},
    {cell_doc(3), false, cell_next(3)}, {cell_exe(3), false, cell_next(3)},
    {cell_doc(4), false, cell_next(4)}, {cell_exe(4), false, cell_next(4)},
    {cell_doc(5), false, cell_next(5)}, {cell_exe(5), false, cell_next(5)},
    {cell_next(1), true, cell_text(2, 1)},
    {cell_next(2), true, cell_text(3, 1)},
    {cell_next(3), true, cell_text(4, 1)},
    {cell_next(4), true, cell_text(5, 1)},
    {cell_next(5), true, CELL_CARD_NO},
};

static_assert(rows_in_field_order(fields));
static_assert(ED98_PREVIOUS == WALK_PREVIOUS && ED98_NEXT == WALK_NEXT && ED98_JUMP == WALK_JUMP);

// TAB from a text line or a name goes right within the same choice (a
// choice's rows are 3k + 3 and 3k + 4), and the card number leads to the
// title on its row.
constexpr int choice_of_row(int y) { return (y - 3) / 3; }
constexpr bool tab_goes_right_within_the_choice(int from, int to)
{
    for (int i = from; i <= to; ++i) {
        const card_cell& here = card_cells[i];
        const card_cell& there = card_cells[fields[i].tab];
        if (there.x <= here.x || choice_of_row(there.y) != choice_of_row(here.y))
            return false;
    }
    return true;
}
static_assert(tab_goes_right_within_the_choice(CELL_CARD_NO, CELL_CARD_NO));
static_assert(tab_goes_right_within_the_choice(CELL_TEXT11, CELL_EXE5));

void stamp_date()
{
    const dos::Date today = dos::get_date();
    char work[24];
    std::snprintf(work, sizeof work, "%02d/%02d/%02d", (today.year % 100 + 100) % 100, today.month % 100,
                  today.day % 100);
    std::snprintf(CARD->MOD_YMD, sizeof CARD->MOD_YMD, "%.8s", work);
}

void store()
{
    stamp_date();
    flash_datas(CELL_DATE, CARD);
    write_card_data();
}

const field_walk walk{card_cells, fields, FIELDS, ln_ed, flash_datas, {ED98_EXIT, ED98_STORE}};

}  // namespace

c_data* get_net_config_data()
{
    const c_data entered = *CARD;
    flash_datas(PAINT_WHOLE_CARD, CARD);
    if (walk_fields(walk, CARD) == ED98_EXIT) {
        *CARD = entered;
        status = MODE_EXIT;
        return CARD;
    }
    store();
    status = MODE_STANDARD;
    return CARD;
}

int set_config_data()
{
    CARD = get_net_config_data();
    return MODE_STANDARD;
}
