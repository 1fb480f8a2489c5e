// The card editors' walk over the fields of a card, the same in both
// programs: UP steps to the field before (from the first to the last), DOWN
// and Enter to the field after (from the last to the first), TAB to the
// field its row names, and a key that ends the editing ends the walk.  A
// number field is normalised and every field is painted again as it is
// left.  What differs (the fields, their cells, the console's editor and
// the results that end it) comes in as tables and functions.
#pragma once

#include <cstddef>

#include "cards/card.h"

// Where a field of the card is edited and painted: its place in the
// record, its width in the record (the text is at most width - 1 bytes),
// and its first cell on the screen.
struct card_cell {
    std::size_t offset;
    int width;
    int x, y;
};

// One row of an editor's walk: the field, whether it holds a card number,
// and where TAB goes from it.
struct walk_field {
    int field;
    bool number;
    int tab;
};

// Whether row i of a walk's table stands for field i, so that the table
// cannot drift from the field order.
template <std::size_t N>
constexpr bool rows_in_field_order(const walk_field (&rows)[N])
{
    for (std::size_t i = 0; i < N; ++i)
        if (rows[i].field != static_cast<int>(i))
            return false;
    return true;
}

// What the line editors of both consoles return for UP, for DOWN and
// Enter, and for TAB.
constexpr int WALK_PREVIOUS = -1, WALK_NEXT = 1, WALK_JUMP = 3;

struct field_walk {
    const card_cell* cells;  // by field
    const walk_field* rows;  // by field
    int count;
    int (*edit)(int x, int y, int length, int max, char* text);  // the console's line editor
    int (*repaint)(int field, c_data* card);
    int endings[2];  // the editor's results that end the walk
};

// Edits the fields of `card` in place from the first one until the editor
// returns one of the walk's endings, and returns that result.  Any other
// result edits the same field again.
int walk_fields(const field_walk& walk, c_data* card);
