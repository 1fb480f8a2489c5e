// The standard card view, and what the card screens share: the marked
// choice and the card painter (the back history is cards/history).
#pragma once

#include <cstddef>

#include "cards/FILE4.h"
#include "cards/field_walk.h"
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
static_assert(CELL_TEXT52 == 11 && CELL_EXE5 == 21 && CELL_NEXT5 == 26 && CELL_DATE == 27);

// The cells of choice k (1 to 5): its two text lines, its document and
// command names, and its next-card number.
constexpr int cell_text(int choice, int line) { return CELL_TEXT11 + 2 * (choice - 1) + (line - 1); }
constexpr int cell_doc(int choice) { return CELL_DOC1 + 2 * (choice - 1); }
constexpr int cell_exe(int choice) { return CELL_EXE1 + 2 * (choice - 1); }
constexpr int cell_next(int choice) { return CELL_NEXT1 + choice - 1; }

#define CELL(field, x, y) card_cell{offsetof(c_data, field), sizeof(c_data::field), x, y}

inline constexpr card_cell card_cells[CARD_CELLS] = {
    CELL(CARD_NO, 7, 3),
    CELL(TITLE, 25, 3),
    CELL(TEXT_CARD11, 7, 6),  CELL(TEXT_CARD12, 7, 7),
    CELL(TEXT_CARD21, 7, 9),  CELL(TEXT_CARD22, 7, 10),
    CELL(TEXT_CARD31, 7, 12), CELL(TEXT_CARD32, 7, 13),
    CELL(TEXT_CARD41, 7, 15), CELL(TEXT_CARD42, 7, 16),
    CELL(TEXT_CARD51, 7, 18), CELL(TEXT_CARD52, 7, 19),
    CELL(DOC_NAME01, 53, 6),  CELL(EXE_NAME01, 53, 7),
    CELL(DOC_NAME02, 53, 9),  CELL(EXE_NAME02, 53, 10),
    CELL(DOC_NAME03, 53, 12), CELL(EXE_NAME03, 53, 13),
    CELL(DOC_NAME04, 53, 15), CELL(EXE_NAME04, 53, 16),
    CELL(DOC_NAME05, 53, 18), CELL(EXE_NAME05, 53, 19),
    CELL(NEXT_CARD1, 70, 6),  CELL(NEXT_CARD2, 70, 9),
    CELL(NEXT_CARD3, 70, 12), CELL(NEXT_CARD4, 70, 15),
    CELL(NEXT_CARD5, 70, 18),
    CELL(MOD_YMD, 69, 3),
};
#undef CELL

char* field_of(c_data* conf, int mode);

int flash_datas(int mode, c_data* conf);
// Paints the field of paint mode `mode` (0 to 27) at its column, on row `y`:
// the views that show several cards put the same cells on other rows.
void flash_cell_at(int mode, const c_data* conf, int y);
int show_config_data();
