// What the two line editors share: the work copy of the field with its
// cursor, the guide bar, and the loop that reads keys until an ending key.
// Each editor brings its own typing and cursor moves (one knows double-byte
// characters, the other moves byte by byte) and its own ending keys and
// results.  A program links one editor, so the one set of state serves it.
#pragma once

#include <cstddef>

namespace line_edit {

// The work copy of the field: the field's text, padded with one blank and
// zero bytes after it.
extern unsigned char text[1024];
inline char* work_text() { return reinterpret_cast<char*>(text); }
extern unsigned int cp;      // the cursor's byte in the text
extern unsigned int cx, cy;  // the cursor's screen position
extern unsigned int rp;      // the field's last byte
extern unsigned int len;     // the field's length

// Typing never reaches the last bytes of the work text, which keep its
// terminator whatever the field length asked for.
constexpr unsigned int kLastTypable = sizeof text - 4;

// Whether typing at the cursor has no room left.  A field of length 0 has no
// last byte (rp wraps round), so it is always full.
inline bool past_field() { return len == 0 || cp > rp || cp > kLastTypable; }

// Byte classes of the work text as Shift-JIS: a lead byte starts a
// double-byte character, whose second byte is a trail byte.  A byte alone
// cannot tell whether it is a trail byte, so the class of text[i] is found
// by reading the text from its start; at or after the terminator a byte has
// no class, and so has a lead byte's follower that is no trail byte.
enum ByteClass { SINGLE, LEAD, TRAIL, NO_CLASS };
ByteClass nthctype(unsigned int i);

// Takes the character at `at` out of the field, both bytes of a double-byte
// one: the rest of the field moves left and as many blanks fill its end, so
// that the text keeps its length and what it showed before is written over
// whole.
void remove_character(unsigned int at);

// How the editor ends for an ending key, and whether the edited text goes
// back into the field.
struct Ending {
    int key;
    int result;
    bool copy;
};

// One editor's own part.
struct Editor {
    const Ending* endings;
    std::size_t ending_count;
    void (*show_text)();        // writes the work text at the cursor
    int (*type)(unsigned char); // a key of text at the cursor
    void (*move_left)();        // LEFT and BS
    void (*move_right)();
    void (*erase)();            // DEL: the character under the cursor goes
};

// Edits `fld` at (crx, cry) as a field of `length` bytes and returns the
// ending key's result.
int run(const Editor& editor, int crx, int cry, unsigned int length, char* fld);

}  // namespace line_edit

// The guide bar over the field, one cell wider than it: reversed while the
// field is edited (flg 1), plain again after (flg 0).
int gaide(int flg, int crx, int cry);

// Drops the blanks at the end of the work text.
int delspc();
