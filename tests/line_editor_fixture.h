// The line editor of either console on one field of 8 bytes at column 21,
// row 11, as the user setup has it.  Both editors have the same entry, each
// declared in its own console's header; a test binary links one of them.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>

#include "console/CGETCH.h"
#include "support.h"

int ln_ed(int crx, int cry, int length, int max, char* fld);

class LineEditorTest : public MachineTest {
protected:
    int edit(const char* initial, int length = 8)
    {
        std::snprintf(field, sizeof field, "%s", initial);
        return ln_ed(21, 11, length, length, field);
    }
    // Edits until the script runs out, so the screen shows the field active.
    void edit_open(const char* initial) { EXPECT_THROW(edit(initial), KeysRanOut); }

    // Keys and then text on a field, and what the field then holds: on the
    // screen while it is still edited (`cells_of` reads the field's nine
    // cells), and when Enter has ended the editing.
    struct KeyedEdit {
        const char* name;
        const char* initial;
        std::initializer_list<int> keys;
        const char* typed;
        const char* result;
        const char* screen;
    };
    template <class Cells>
    void expect_edits(std::initializer_list<KeyedEdit> edits, Cells cells_of)
    {
        for (const KeyedEdit& e : edits) {
            press(e.keys);
            type(e.typed);
            edit_open(e.initial);
            EXPECT_EQ(cells_of(), e.screen) << e.name;
            press(e.keys);
            type(e.typed);
            press({KEY_ENTER});
            edit(e.initial);
            EXPECT_STREQ(field, e.result) << e.name;
        }
    }

    char field[64];
};
