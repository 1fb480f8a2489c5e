// The line editor of the PC/AT build (cardview): edits one fixed-length
// field at a screen position in overwrite mode, one byte per cell, and
// reports the key that ended the editing.
//
// The result codes below are this editor's own; the PC-9801 build's editor
// has its own keys and codes, in its own header.
#pragma once

// What ln_ed returns for the key that ended the editing; the meaning is the
// caller's.
enum : int {
    ED31_PREVIOUS = -1,  // UP
    ED31_CANCEL = 0,     // ESC: the field keeps its text
    ED31_NEXT = 1,       // DOWN or RETURN
    ED31_JUMP = 3,       // TAB
    ED31_QUIT = 10,      // f6: the field keeps its text
    ED31_STORE = 12,     // f2
    ED31_F3 = 13,
    ED31_F4 = 14,
};

int ln_ed(int crx, int cry, int length, int max, char* fld);
