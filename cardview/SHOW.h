// The standard card view of cardview and the card painter (the back
// history is cards/history, the same as cardsel's).
#pragma once

#include "cards/card_screen.h"
#include "cards/history.h"
#include "cardview/FILE4.h"

// The fields of a card in the order of the card editor.  The painter's
// modes are the same numbers: paint mode i paints field i.
enum CardField : int {
    F_CARD_NO, F_TITLE, F_MOD_YMD,
    F_TEXT11, F_TEXT12, F_TEXT21, F_TEXT22, F_TEXT31, F_TEXT32, F_TEXT41, F_TEXT42, F_TEXT51, F_TEXT52,
    F_DOC1, F_EXE1, F_DOC2, F_EXE2, F_DOC3, F_EXE3, F_DOC4, F_EXE4, F_DOC5, F_EXE5,
    F_NEXT1, F_NEXT2, F_NEXT3, F_NEXT4, F_NEXT5,
    FIELD_COUNT,
};

// The cells in the order of the fields (card_cells[field] is that field's
// cell), put together from the card screen's cells.
inline constexpr card_cell_table<FIELD_COUNT> cardview_cells =
    cells_in_order<FIELD_COUNT>({F_CARD_NO, F_TITLE, F_MOD_YMD, F_TEXT11, F_DOC1, F_NEXT1});
static_assert(every_mode_paints_a_field(cardview_cells));
// The names of the fields follow the order the table is built in.
static_assert(F_TEXT12 == F_TEXT11 + 1 && F_TEXT52 == F_TEXT11 + 9 && F_EXE1 == F_DOC1 + 1 && F_EXE5 == F_DOC1 + 9 &&
              F_NEXT5 == F_NEXT1 + 4);
inline constexpr const card_cell (&card_cells)[FIELD_COUNT] = cardview_cells.cells;

constexpr int PAINT_WHOLE_CARD = 30;  // every field, then the message

char* field_of(c_data* conf, int field);

int flash_datas(int mode, c_data* conf);
int show_config_data();
