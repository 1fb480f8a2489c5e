// The standard card view of cardview and the card painter (the back
// history is cards/history, the same as cardsel's).
#pragma once

#include <cstddef>

#include "cards/field_walk.h"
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

#define CELL(f, member, x, y) card_cell{offsetof(c_data, member), sizeof(c_data::member), x, y}

inline constexpr card_cell card_cells[FIELD_COUNT] = {
    CELL(F_CARD_NO, CARD_NO, 7, 3),
    CELL(F_TITLE, TITLE, 25, 3),
    CELL(F_MOD_YMD, MOD_YMD, 69, 3),
    CELL(F_TEXT11, TEXT_CARD11, 7, 6),  CELL(F_TEXT12, TEXT_CARD12, 7, 7),
    CELL(F_TEXT21, TEXT_CARD21, 7, 9),  CELL(F_TEXT22, TEXT_CARD22, 7, 10),
    CELL(F_TEXT31, TEXT_CARD31, 7, 12), CELL(F_TEXT32, TEXT_CARD32, 7, 13),
    CELL(F_TEXT41, TEXT_CARD41, 7, 15), CELL(F_TEXT42, TEXT_CARD42, 7, 16),
    CELL(F_TEXT51, TEXT_CARD51, 7, 18), CELL(F_TEXT52, TEXT_CARD52, 7, 19),
    CELL(F_DOC1, DOC_NAME01, 53, 6),    CELL(F_EXE1, EXE_NAME01, 53, 7),
    CELL(F_DOC2, DOC_NAME02, 53, 9),    CELL(F_EXE2, EXE_NAME02, 53, 10),
    CELL(F_DOC3, DOC_NAME03, 53, 12),   CELL(F_EXE3, EXE_NAME03, 53, 13),
    CELL(F_DOC4, DOC_NAME04, 53, 15),   CELL(F_EXE4, EXE_NAME04, 53, 16),
    CELL(F_DOC5, DOC_NAME05, 53, 18),   CELL(F_EXE5, EXE_NAME05, 53, 19),
    CELL(F_NEXT1, NEXT_CARD1, 70, 6),   CELL(F_NEXT2, NEXT_CARD2, 70, 9),
    CELL(F_NEXT3, NEXT_CARD3, 70, 12),  CELL(F_NEXT4, NEXT_CARD4, 70, 15),
    CELL(F_NEXT5, NEXT_CARD5, 70, 18),
};
#undef CELL

constexpr int PAINT_WHOLE_CARD = 30;  // every field, then the message

char* field_of(c_data* conf, int field);

int flash_datas(int mode, c_data* conf);
int show_config_data();
