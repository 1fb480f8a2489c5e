// The line editor: edits one fixed-length field at a screen position in
// overwrite mode, never splitting a double-byte character, and reports the
// key that ended the editing.
#pragma once

// What ln_ed returns for the key that ended the editing.  The meaning is the
// caller's; LN_EXIT is the program's exit mode and is passed on as such.
enum : int {
    LN_PREVIOUS = -1,  // UP
    LN_CANCEL = 0,     // ESC: the field keeps its text
    LN_NEXT = 1,       // DOWN or RETURN
    LN_JUMP = 3,       // TAB
    LN_EXIT = 12,      // f6: the field keeps its text
    LN_F4 = 13,
    LN_F5 = 14,
    LN_STORE = 15,     // f2
    LN_F3 = 16,
};

int ln_ed(int crx, int cry, int length, int max, char* fld);
