// The line editor of the PC/AT build: edits one fixed-length field at a
// screen position in overwrite mode, one byte per cell, and reports the key
// that ended the editing.
#pragma once

// What ln_ed returns for the key that ended the editing; the meaning is the
// caller's.
enum : int {
    LN_PREVIOUS = -1,  // UP
    LN_CANCEL = 0,     // ESC: the field keeps its text
    LN_NEXT = 1,       // DOWN or RETURN
    LN_JUMP = 3,       // TAB
    LN_QUIT = 10,      // f6: the field keeps its text
    LN_STORE = 12,     // f2
    LN_F3 = 13,
    LN_F4 = 14,
};

int ln_ed(int crx, int cry, int length, int max, char* fld);
