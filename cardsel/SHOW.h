// The standard card view, and what the card screens share: the marked
// choice and the card painter (the back history is cards/history).
#pragma once

#include "cards/FILE4.h"
#include "cards/card_screen.h"
#include "cards/history.h"

extern int NO_5;  // the marked choice, 1 to 5

// The paint modes of flash_datas, one per cell.  Cells 0 to 26 are also the
// card editor's fields in their order (UP, DOWN and Enter), so a field's
// index is the paint mode that repaints it.
enum card_cell_index : int {
    CELL_CARD_NO = 0,
    CELL_TITLE = 1,
    CELL_TEXT11, CELL_TEXT12, CELL_TEXT21, CELL_TEXT22, CELL_TEXT31,
    CELL_TEXT32, CELL_TEXT41, CELL_TEXT42, CELL_TEXT51, CELL_TEXT52,
    CELL_DOC1, CELL_EXE1, CELL_DOC2, CELL_EXE2, CELL_DOC3,
    CELL_EXE3, CELL_DOC4, CELL_EXE4, CELL_DOC5, CELL_EXE5,
    CELL_NEXT1, CELL_NEXT2, CELL_NEXT3, CELL_NEXT4, CELL_NEXT5,
    CELL_DATE,
    CARD_CELLS,  // 28 and 29 paint nothing
    PAINT_WHOLE_CARD = 30,
};

// The cells of choice k (1 to 5): its two text lines, its document and
// command names, and its next-card number.
constexpr int cell_text(int choice, int line) { return CELL_TEXT11 + 2 * (choice - 1) + (line - 1); }
constexpr int cell_doc(int choice) { return CELL_DOC1 + 2 * (choice - 1); }
constexpr int cell_exe(int choice) { return CELL_EXE1 + 2 * (choice - 1); }
constexpr int cell_next(int choice) { return CELL_NEXT1 + choice - 1; }

// The cells in the order of the paint modes (card_cells[mode] is the cell
// that mode paints), put together from the card screen's cells.
inline constexpr card_cell_table<CARD_CELLS> cardsel_cells =
    cells_in_order<CARD_CELLS>({CELL_CARD_NO, CELL_TITLE, CELL_DATE, CELL_TEXT11, CELL_DOC1, CELL_NEXT1});
static_assert(every_mode_paints_a_field(cardsel_cells));
// The names of the cells follow the order the table is built in.
static_assert(CELL_TEXT12 == CELL_TEXT11 + 1 && CELL_TEXT52 == CELL_TEXT11 + 9 && CELL_EXE1 == CELL_DOC1 + 1 &&
              CELL_EXE5 == CELL_DOC1 + 9 && CELL_NEXT5 == CELL_NEXT1 + 4);
inline constexpr const card_cell (&card_cells)[CARD_CELLS] = cardsel_cells.cells;

char* field_of(c_data* conf, int mode);

int flash_datas(int mode, c_data* conf);
// Paints the field of paint mode `mode` (0 to 27) at its column, on row `y`:
// the views that show several cards put the same cells on other rows.
void flash_cell_at(int mode, const c_data* conf, int y);
int show_config_data();
