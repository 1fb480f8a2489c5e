/*
 * Drives one loop from the walk's tables: the editor's result is held until the field is
 * normalised and repainted, and only then picks the next field or ends the walk.
 */
#include "cards/field_walk.h"

int walk_fields(const field_walk& walk, c_data* card)
{
    int field = 0;
    for (;;) {
        const card_cell& cell = walk.cells[field];
        // Leaves a byte for the terminator: width 11 allows 10 bytes.
        const int length = cell.width - 1;
        char* text = reinterpret_cast<char*>(card) + cell.offset;
        const int result = walk.edit(cell.x, cell.y, length, length, text);
        if (walk.rows[field].number)
            normalise_number(text);
        walk.repaint(field, card);

        switch (result) {
        case WALK_PREVIOUS:
            field = field == 0 ? walk.count - 1 : field - 1;
            break;
        case WALK_NEXT:
            field = field == walk.count - 1 ? 0 : field + 1;
            break;
        case WALK_JUMP:
            field = walk.rows[field].tab;
            break;
        default:
            // The cases above win, so an ending equal to -1, 1 or 3 would never end the walk.
            if (result == walk.endings[0] || result == walk.endings[1])
                return result;
            break;
        }
    }
}
