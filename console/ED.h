// The line editor of the PC-9801 build (cardsel): edits one fixed-length
// field at a screen position in overwrite mode, never splitting a double-byte
// character, and reports the key that ended the editing.
//
// The result codes below are this editor's own; the PC/AT build's editor has
// its own keys and codes, in its own header.
#pragma once

// What ln_ed returns for the key that ended the editing.  The meaning is the
// caller's; ED98_EXIT is the program's exit mode and is passed on as such.
enum : int {
    ED98_PREVIOUS = -1,  // UP
    ED98_CANCEL = 0,     // ESC: the field keeps its text
    ED98_NEXT = 1,       // DOWN or RETURN
    ED98_JUMP = 3,       // TAB
    ED98_EXIT = 12,      // f6: the field keeps its text
    ED98_F4 = 13,
    ED98_F5 = 14,
    ED98_STORE = 15,     // f2
    ED98_F3 = 16,
};

int ln_ed(int crx, int cry, int length, int max, char* fld);
