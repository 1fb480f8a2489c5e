// The line editor of the PC/AT build.  It works on a copy of the field in
// overwrite mode and knows nothing of Shift-JIS: every byte is one cell, a
// double-byte character typed arrives as two keys and fills two cells, and
// the cursor moves one byte at a time.
#include "console/ED31.h"

#include <cstring>

#include "console/CGETCH.h"
#include "console/IW.h"
#include "console/printable.h"

namespace {

unsigned char text[1024];
unsigned int cp;
unsigned int cx, cy;
unsigned int rp;
unsigned int len;
unsigned char cc;

// Typing never reaches the last bytes of the work text, which keep its
// terminator whatever the field length asked for.
constexpr unsigned int kLastTypable = sizeof text - 4;

// How the editor ends for each ending key, and whether the edited text goes
// back into the field.
struct Ending {
    int key;
    int result;
    bool copy;
};
const Ending endings[] = {
    {KEY_ESC, ED31_CANCEL, false}, {KEY_UP, ED31_PREVIOUS, true}, {KEY_DOWN, ED31_NEXT, true},
    {KEY_ENTER, ED31_NEXT, true},  {KEY_TAB, ED31_JUMP, true},    {KEY_F2, ED31_STORE, true},
    {KEY_F3, ED31_F3, true},       {KEY_F4, ED31_F4, true},       {KEY_F6, ED31_QUIT, false},
};

const Ending* ending_of(int key)
{
    for (const Ending& e : endings)
        if (e.key == key)
            return &e;
    return nullptr;
}

char* work_text() { return reinterpret_cast<char*>(text); }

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
    if (cp > rp || text[cp + 1] == 0)
        return;
    ++cp;
    ++cx;
}

}  // namespace

int gaide(int flg, int crx, int cry)
{
    iw_gotoxy(crx, cry);
    iw_reverse(flg ? 1 : 0);
    for (unsigned int i = 0; i < len + 1; ++i)
        iw_printf(" ");
    if (flg == 0)
        iw_reverse(0);
    return 0;
}

int delspc()
{
    for (int i = static_cast<int>(std::strlen(work_text())) - 1; i >= 0 && text[i] == ' '; --i)
        text[i] = 0;
    return 0;
}

// One byte over the byte at the cursor; a full field takes nothing more.
int ed(unsigned char c)
{
    if (cp > rp || cp > kLastTypable)
        return 0;
    iw_gotoxy(cx, cy);
    text[cp] = c;
    iw_printf("%c", c);
    ++cp;
    ++cx;
    return 0;
}

int ln_ed(int crx, int cry, int length, int /*max*/, char* fld)
{
    cx = crx;
    cy = cry;
    cp = 0;
    rp = length - 1;
    len = length;
    cc = 0;

    std::memset(text, 0, sizeof text);
    std::strncpy(work_text(), fld, sizeof text - 2);
    text[std::strlen(work_text())] = ' ';

    gaide(1, crx, cry);
    iw_gotoxy(cx, cy);
    iw_printf("%s", printable(work_text(), sizeof text).c_str());

    for (;;) {
        iw_gotoxy(cx, cy);
        cc = static_cast<unsigned char>(cgetch());
        if (const Ending* e = ending_of(cc)) {
            delspc();
            if (e->copy)
                std::strcpy(fld, work_text());
            gaide(0, crx, cry);
            return e->result;
        }
        if (cc == KEY_LEFT || cc == KEY_BS)
            move_left();
        else if (cc == KEY_RIGHT)
            move_right();
        else if (cc >= 0x20 && cc <= 0xFC)
            ed(cc);
    }
}
