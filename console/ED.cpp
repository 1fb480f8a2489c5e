// The line editor of the PC-9801 build.  It works on a copy of the field in
// overwrite mode; a double-byte character is always typed, moved over and
// overwritten as a whole.
#include "console/ED.h"

#include <cstring>
#include <iterator>

#include "console/CGETCH.h"
#include "console/IW.h"
#include "console/line_edit.h"
#include "platform/sjis.h"

using namespace line_edit;

namespace {

// How the editor ends for each ending key, and whether the edited text goes
// back into the field.
const Ending endings[] = {
    {KEY_ESC, ED98_CANCEL, false}, {KEY_F6, ED98_EXIT, false},  {KEY_UP, ED98_PREVIOUS, true},
    {KEY_DOWN, ED98_NEXT, true},   {KEY_ENTER, ED98_NEXT, true}, {KEY_TAB, ED98_JUMP, true},
    {KEY_F2, ED98_STORE, true},    {KEY_F3, ED98_F3, true},      {KEY_F4, ED98_F4, true},
    {KEY_F5, ED98_F5, true},
};

void put_bytes(unsigned int from, int count)
{
    iw_printf("%.*s", count, reinterpret_cast<const char*>(&text[from]));
}

}  // namespace

int ed(unsigned char c)
{
    if (past_field())
        return 0;
    iw_gotoxy(cx, cy);
    if (sjis::is_lead_byte(c)) {
        const unsigned char trail = static_cast<unsigned char>(cgetch());
        if (cp == rp)
            return 0;  // half a character does not fit: both bytes are dropped
        // A key that is no second byte (a special key, which reads as 0 or a
        // control code) would put a NUL or a control byte into the card and
        // lose the rest of the field: the broken pair is dropped as well.
        if (!sjis::is_trail_byte(trail))
            return 0;
        if (nthctype(cp + 1) == LEAD) {
            // The character typed covers a single-byte character and the first
            // half of a double-byte one; the orphaned second half is blanked.
            text[cp] = c;
            text[cp + 1] = trail;
            text[cp + 2] = ' ';
            put_bytes(cp, 3);
            iw_gotoxy(cx + 2, cy);
        } else {
            text[cp] = c;
            text[cp + 1] = trail;
            put_bytes(cp, 2);
        }
        cp += 2;
        cx += 2;
    } else {
        if (nthctype(cp) == LEAD) {
            text[cp] = c;
            text[cp + 1] = ' ';
            put_bytes(cp, 2);
            iw_gotoxy(cx + 1, cy);
        } else {
            text[cp] = c;
            put_bytes(cp, 1);
        }
        cp += 1;
        cx += 1;
    }
    return 0;
}

namespace {

// LEFT and BS step back over one character.  A byte of no class (a stray
// trail byte) counts as one column, so the cursor is never stuck.
void move_left()
{
    if (cp == 0)
        return;
    const unsigned int step = nthctype(cp - 1) == TRAIL ? 2 : 1;
    cp -= step;
    cx -= step;
}

void move_right()
{
    if (past_field())
        return;
    const ByteClass next = nthctype(cp + 1);
    if (next == NO_CLASS && text[cp + 1] == 0)
        return;  // the cursor stands on the last character
    const unsigned int step = next == TRAIL ? 2 : 1;
    cp += step;
    cx += step;
}

}  // namespace

namespace {

void show_text() { iw_printf("%s", work_text()); }

// DEL takes the character under the cursor out, a double-byte character
// whole; the rest of the field moves left under the cursor.  Past the
// field's last byte there is nothing of the field to take.
void erase()
{
    if (past_field())
        return;
    remove_character(cp);
    iw_gotoxy(cx, cy);
    iw_printf("%s", work_text() + cp);
}

}  // namespace

int ln_ed(int crx, int cry, int length, int /*max*/, char* fld)
{
    static const Editor editor = {endings, std::size(endings), show_text, ed, move_left, move_right, erase};
    // A length below 0 counts as 0, not as a huge unsigned field.
    return run(editor, crx, cry, length > 0 ? static_cast<unsigned int>(length) : 0, fld);
}
