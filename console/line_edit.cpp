// The set-up, the key loop and the end of both line editors.
#include "console/line_edit.h"

#include <algorithm>
#include <cstring>

#include "console/CGETCH.h"
#include "console/IW.h"
#include "platform/sjis.h"

namespace line_edit {

unsigned char text[1024];
unsigned int cp;
unsigned int cx, cy;
unsigned int rp;
unsigned int len;

ByteClass nthctype(unsigned int i)
{
    bool after_lead = false;
    for (unsigned int k = 0; k < sizeof text; ++k) {
        const unsigned char b = text[k];
        if (b == 0)
            return NO_CLASS;
        ByteClass cls;
        if (after_lead) {
            cls = sjis::is_trail_byte(b) ? TRAIL : NO_CLASS;
            after_lead = false;
        } else if (sjis::is_lead_byte(b)) {
            cls = LEAD;
            after_lead = true;
        } else {
            cls = SINGLE;
        }
        if (k == i)
            return cls;
    }
    return NO_CLASS;
}

// Only the field moves: of a text longer than the field, the bytes past it
// stay where they are, but for the second half of a double-byte character
// that the field's end cuts, which moves with its first half.
void remove_character(unsigned int at)
{
    unsigned int field_end = len;
    if (field_end > 0 && nthctype(field_end - 1) == LEAD && nthctype(field_end) == TRAIL)
        ++field_end;
    const unsigned int end = std::min(static_cast<unsigned int>(std::strlen(work_text())), field_end);
    if (at >= end)
        return;
    const unsigned int width = nthctype(at) == LEAD && nthctype(at + 1) == TRAIL ? 2 : 1;
    std::memmove(text + at, text + at + width, end - at - width);
    std::memset(text + end - width, ' ', width);
}

namespace {

const Ending* ending_of(const Editor& editor, int key)
{
    for (std::size_t i = 0; i < editor.ending_count; ++i)
        if (editor.endings[i].key == key)
            return &editor.endings[i];
    return nullptr;
}

}  // namespace

int run(const Editor& editor, int crx, int cry, unsigned int length, char* fld)
{
    cx = crx;
    cy = cry;
    cp = 0;
    len = length;
    rp = len - 1;

    std::memset(text, 0, sizeof text);
    std::strncpy(work_text(), fld, sizeof text - 2);
    text[std::strlen(work_text())] = ' ';

    gaide(1, crx, cry);
    iw_gotoxy(cx, cy);
    editor.show_text();

    for (;;) {
        iw_gotoxy(cx, cy);
        const auto cc = static_cast<unsigned char>(cgetch());
        if (const Ending* e = ending_of(editor, cc)) {
            delspc();
            if (e->copy)
                std::strcpy(fld, work_text());
            gaide(0, crx, cry);
            return e->result;
        }
        // DEL is no character: no control byte is ever typed into a field.
        if (cc == KEY_LEFT || cc == KEY_BS)
            editor.move_left();
        else if (cc == KEY_RIGHT)
            editor.move_right();
        else if (cc == KEY_DEL)
            editor.erase();
        else if (cc >= 0x20 && cc <= 0xFC)
            editor.type(cc);
    }
}

}  // namespace line_edit

using namespace line_edit;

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
    // The index is signed so that an all-blank text ends the loop at -1, leaving it empty.
    for (int i = static_cast<int>(std::strlen(work_text())) - 1; i >= 0 && text[i] == ' '; --i)
        text[i] = 0;
    return 0;
}
