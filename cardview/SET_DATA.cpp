// The card editor works on CARD in place: every field is written back when
// it is left.  An abandoned edit gives the card back as it was when the
// editor was entered, so that nothing abandoned is shown, stored by a later
// f2 or used by the launchers.  A refused store keeps the edited card, for
// the user to mend it.  The date is a field like the others: storing does
// not stamp it.
#include "cardview/SET_DATA.h"

#include "cardview/MODES.h"
#include "cardview/SHOW.h"
#include "console/ED31.h"

int status;

namespace {

// Field order is the order of UP, DOWN and Enter; `tab` is where TAB goes:
// the next field to the right, and from the right end of a choice to the
// first line of the next one.  The rows are named by the fields they stand
// for, so the table cannot fall out of step with the field order.
constexpr walk_field edit_fields[FIELD_COUNT] = {
    {F_CARD_NO, true, F_TITLE},
    {F_TITLE, false, F_MOD_YMD},
    {F_MOD_YMD, false, F_TEXT11},
    {F_TEXT11, false, F_DOC1}, {F_TEXT12, false, F_EXE1},
    {F_TEXT21, false, F_DOC2}, {F_TEXT22, false, F_EXE2},
    {F_TEXT31, false, F_DOC3}, {F_TEXT32, false, F_EXE3},
    {F_TEXT41, false, F_DOC4}, {F_TEXT42, false, F_EXE4},
    {F_TEXT51, false, F_DOC5}, {F_TEXT52, false, F_EXE5},
    {F_DOC1, false, F_NEXT1},  {F_EXE1, false, F_NEXT1},
    {F_DOC2, false, F_NEXT2},  {F_EXE2, false, F_NEXT2},
    {F_DOC3, false, F_NEXT3},  {F_EXE3, false, F_NEXT3},
    {F_DOC4, false, F_NEXT4},  {F_EXE4, false, F_NEXT4},
    {F_DOC5, false, F_NEXT5},  {F_EXE5, false, F_NEXT5},
    {F_NEXT1, true, F_TEXT21}, {F_NEXT2, true, F_TEXT31}, {F_NEXT3, true, F_TEXT41},
    {F_NEXT4, true, F_TEXT51}, {F_NEXT5, true, F_CARD_NO},
};

static_assert(rows_in_field_order(edit_fields), "row i of the editor's table must be field i");
static_assert(ED31_PREVIOUS == WALK_PREVIOUS && ED31_NEXT == WALK_NEXT && ED31_JUMP == WALK_JUMP);

const field_walk walk{card_cells, edit_fields, FIELD_COUNT, ln_ed, flash_datas, {ED31_STORE, ED31_QUIT}};

}  // namespace

// ESC, f3 and f4 edit the same field again: f4 has nothing to do here, and
// the editor must not end on it.
c_data* get_net_config_data()
{
    const c_data entered = *CARD;
    flash_datas(PAINT_WHOLE_CARD, CARD);
    if (walk_fields(walk, CARD) == ED31_QUIT) {
        *CARD = entered;
        status = EDIT_ABANDONED;
        return CARD;
    }
    write_card_data();
    status = EDIT_STORED;
    return CARD;
}

int set_config_data()
{
    CARD = get_net_config_data();
    return MODE_STANDARD;
}
