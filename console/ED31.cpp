// The line editor of the PC/AT build.  It works on a copy of the field in
// overwrite mode and knows nothing of Shift-JIS: every byte is one cell, a
// double-byte character typed arrives as two keys and fills two cells, and
// the cursor moves one byte at a time.
#include "console/ED31.h"

#include <cstring>
#include <iterator>

#include "console/CGETCH.h"
#include "console/IW.h"
#include "console/line_edit.h"
#include "console/printable.h"

using namespace line_edit;

namespace {

// How the editor ends for each ending key, and whether the edited text goes
// back into the field.
const Ending endings[] = {
    {KEY_ESC, ED31_CANCEL, false}, {KEY_UP, ED31_PREVIOUS, true}, {KEY_DOWN, ED31_NEXT, true},
    {KEY_ENTER, ED31_NEXT, true},  {KEY_TAB, ED31_JUMP, true},    {KEY_F2, ED31_STORE, true},
    {KEY_F3, ED31_F3, true},       {KEY_F4, ED31_F4, true},       {KEY_F6, ED31_QUIT, false},
};

void move_left()
{
    if (cp == 0)
        return;
    --cp;
    --cx;
}

// The cursor never passes the end of the text, and goes at most to the cell
// after the field's last byte.
void move_right()
{
    if (past_field() || text[cp + 1] == 0)
        return;
    ++cp;
    ++cx;
}

}  // namespace

// One byte over the byte at the cursor; a full field takes nothing more.
int ed(unsigned char c)
{
    if (past_field())
        return 0;
    iw_gotoxy(cx, cy);
    text[cp] = c;
    iw_printf("%c", c);
    ++cp;
    ++cx;
    return 0;
}

namespace {

// Stray control bytes from the card file show as blanks.
void show_from(unsigned int i) { iw_printf("%s", printable(work_text() + i, sizeof text - i).c_str()); }
void show_text() { show_from(0); }

// DEL takes the character under the cursor out, a double-byte character
// whole, as the card file holds it: a cursor on its second byte goes back
// to its first, so that no half of it is left.  The rest of the field moves
// left under the cursor; past the field's last byte there is nothing of the
// field to take.
void erase()
{
    if (past_field())
        return;
    if (nthctype(cp) == TRAIL) {
        --cp;
        --cx;
    }
    remove_character(cp);
    iw_gotoxy(cx, cy);
    show_from(cp);
}

}  // namespace

int ln_ed(int crx, int cry, int length, int /*max*/, char* fld)
{
    static const Editor editor = {endings, std::size(endings), show_text, ed, move_left, move_right, erase};
    // A length below 0 counts as 0, not as a huge unsigned field.
    return run(editor, crx, cry, length > 0 ? static_cast<unsigned int>(length) : 0, fld);
}
