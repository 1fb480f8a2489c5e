// The line editor: edits one fixed-length field at a screen position in
// overwrite mode, never splitting a double-byte character, and reports the
// key that ended the editing.
#pragma once

int ln_ed(int crx, int cry, int length, int max, char* fld);
