// The line editor of either console on one field of 8 bytes at column 21,
// row 11, as the user setup has it.  Both editors have the same entry, each
// declared in its own console's header; a test binary links one of them.
#pragma once

#include <cstdio>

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
    char field[64];
};
