// Where the fields of a card stand on the card screen.  Both programs put
// every field in the same cell (their frames differ, the cells do not), so
// the cells are written once here.  Each program numbers the fields in its
// own editor's order and builds its table of cells in that order from this
// one at compile time.
#pragma once

#include <cstddef>

#include "cards/card.h"
#include "cards/field_walk.h"

// A field's cell on the card screen.
#define CARD_SCREEN_CELL(field, x, y) card_cell{offsetof(c_data, field), sizeof(c_data::field), x, y}

// One cell per field, in the order of the record (of CARD_FIELDS).  Choice k
// owns rows 3k + 3 and 3k + 4: its text lines at column 7, its document and
// command names at column 53, its next-card number at column 70 of its first
// row.
inline constexpr card_cell CARD_SCREEN[] = {
    CARD_SCREEN_CELL(CARD_NO, 7, 3),
    CARD_SCREEN_CELL(TITLE, 25, 3),
    CARD_SCREEN_CELL(MOD_YMD, 69, 3),
    CARD_SCREEN_CELL(NEXT_CARD1, 70, 6),
    CARD_SCREEN_CELL(NEXT_CARD2, 70, 9),
    CARD_SCREEN_CELL(NEXT_CARD3, 70, 12),
    CARD_SCREEN_CELL(NEXT_CARD4, 70, 15),
    CARD_SCREEN_CELL(NEXT_CARD5, 70, 18),
    CARD_SCREEN_CELL(TEXT_CARD11, 7, 6),  CARD_SCREEN_CELL(TEXT_CARD12, 7, 7),
    CARD_SCREEN_CELL(TEXT_CARD21, 7, 9),  CARD_SCREEN_CELL(TEXT_CARD22, 7, 10),
    CARD_SCREEN_CELL(TEXT_CARD31, 7, 12), CARD_SCREEN_CELL(TEXT_CARD32, 7, 13),
    CARD_SCREEN_CELL(TEXT_CARD41, 7, 15), CARD_SCREEN_CELL(TEXT_CARD42, 7, 16),
    CARD_SCREEN_CELL(TEXT_CARD51, 7, 18), CARD_SCREEN_CELL(TEXT_CARD52, 7, 19),
    CARD_SCREEN_CELL(DOC_NAME01, 53, 6),
    CARD_SCREEN_CELL(DOC_NAME02, 53, 9),
    CARD_SCREEN_CELL(DOC_NAME03, 53, 12),
    CARD_SCREEN_CELL(DOC_NAME04, 53, 15),
    CARD_SCREEN_CELL(DOC_NAME05, 53, 18),
    CARD_SCREEN_CELL(EXE_NAME01, 53, 7),
    CARD_SCREEN_CELL(EXE_NAME02, 53, 10),
    CARD_SCREEN_CELL(EXE_NAME03, 53, 13),
    CARD_SCREEN_CELL(EXE_NAME04, 53, 16),
    CARD_SCREEN_CELL(EXE_NAME05, 53, 19),
};
#undef CARD_SCREEN_CELL

constexpr int CARD_SCREEN_FIELDS = static_cast<int>(sizeof CARD_SCREEN / sizeof CARD_SCREEN[0]);

// The first row of choice k (1 to 5); its second row is the next one.
constexpr int first_row_of_choice(int choice) { return 3 * choice + 3; }

// The cell of the field at `offset` in the record.
constexpr card_cell screen_cell(std::size_t offset)
{
    for (const card_cell& cell : CARD_SCREEN)
        if (cell.offset == offset)
            return cell;
    return card_cell{offset, 0, 0, 0};  // no field starts there
}
constexpr card_cell screen_cell(const card_field& field) { return screen_cell(field.offset); }

// Every field of the record has its row, in the record's order, and every
// choice's cells stand on its two rows.
constexpr bool screen_covers_every_field()
{
    if (CARD_SCREEN_FIELDS != static_cast<int>(sizeof CARD_FIELDS / sizeof CARD_FIELDS[0]))
        return false;
    for (int i = 0; i < CARD_SCREEN_FIELDS; ++i)
        if (CARD_SCREEN[i].offset != CARD_FIELDS[i].offset ||
            CARD_SCREEN[i].width != static_cast<int>(CARD_FIELDS[i].width))
            return false;
    for (int k = 1; k <= 5; ++k) {
        const int row = first_row_of_choice(k);
        if (screen_cell(text_line_field(k, 1)).y != row || screen_cell(text_line_field(k, 2)).y != row + 1 ||
            screen_cell(doc_name_field(k)).y != row || screen_cell(exe_name_field(k)).y != row + 1 ||
            screen_cell(next_card_field(k)).y != row)
            return false;
    }
    return true;
}
static_assert(screen_covers_every_field(), "one cell per field of the record, in its order");

// Where a program's paint modes (its editor's field order) put the fields:
// the modes of the card number, the title and the date, and the first mode
// of each choice's fields.  In both programs choice k's two text lines, its
// document and command names (in that order) and its next-card number follow
// those of choice k - 1.
struct paint_order {
    int card_no, title, date;
    int text11, doc1, next1;
};

// A program's cells in the order of its paint modes.
template <int N>
struct card_cell_table {
    card_cell cells[N];
};

// Puts each field's cell at the mode the order gives it.
template <int N>
constexpr card_cell_table<N> cells_in_order(const paint_order& order)
{
    card_cell_table<N> table{};
    const auto put = [&table](int mode, const card_field& field) {
        if (mode >= 0 && mode < N)
            table.cells[mode] = screen_cell(field);
    };
    put(order.card_no, CARD_FIELDS[0]);
    put(order.title, CARD_FIELDS[1]);
    put(order.date, CARD_FIELDS[2]);
    for (int k = 1; k <= 5; ++k) {
        const int pair = 2 * (k - 1);
        put(order.text11 + pair, text_line_field(k, 1));
        put(order.text11 + pair + 1, text_line_field(k, 2));
        put(order.doc1 + pair, doc_name_field(k));
        put(order.doc1 + pair + 1, exe_name_field(k));
        put(order.next1 + k - 1, next_card_field(k));
    }
    return table;
}

// Whether every mode of a table holds a field, each field once: an order
// that puts two fields at one mode, or one outside the table, leaves a mode
// empty.
template <int N>
constexpr bool every_mode_paints_a_field(const card_cell_table<N>& table)
{
    if (N != CARD_SCREEN_FIELDS)
        return false;
    for (const card_cell& cell : table.cells)
        if (cell.width == 0)
            return false;
    return true;
}

// The text of the field in `cell` of `card`.
inline char* field_in(c_data* card, const card_cell& cell) { return reinterpret_cast<char*>(card) + cell.offset; }
