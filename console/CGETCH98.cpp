// The keyboard of the PC-9801, read through the keyboard BIOS.  Special keys
// arrive with character code 0 and are told apart by their scan code.
#include "console/CGETCH.h"

#include "platform/keybios.h"

namespace {

const f_keycode keytab[] = {
    {KEY_ESC, 0x1B},      {KEY_BS, 0x08},        {KEY_INS, 0x38},  {KEY_HOME, 0x3E},
    {KEY_HELP, 0x3F},     {KEY_UP, 0x3A},        {KEY_DOWN, 0x3D}, {KEY_LEFT, 0x3B},
    {KEY_RIGHT, 0x3C},    {KEY_ROLL_UP, 0x36},   {KEY_ROLL_DOWN, 0x37},
    {KEY_F1, 0x62},       {KEY_F2, 0x63},        {KEY_F3, 0x64},   {KEY_F4, 0x65},
    {KEY_F5, 0x66},       {KEY_F6, 0x67},        {KEY_F7, 0x68},   {KEY_F8, 0x69},
    {KEY_F9, 0x6A},       {KEY_F10, 0x6B},       {KEY_DEL, 0x39},  {KEY_TAB, 0x09},
    {0, 0},
};
static_assert(sizeof keytab / sizeof keytab[0] == 24);

int keycode_of_scan(unsigned char scan)
{
    for (const f_keycode* row = keytab; row->scancode != 0; ++row)
        if (row->scancode == scan)
            return row->keycode;
    return KEY_NONE;
}

}  // namespace

int keystat() { return pc::kb_sense(); }

int keyread(unsigned char* scan_code, unsigned char* key_code)
{
    const pc::KeyData key = pc::kb_read();
    *scan_code = key.scan;
    *key_code = key.code;
    return 0;
}

signed char cgetch()
{
    while (!keystat()) {
    }
    unsigned char scan, code;
    keyread(&scan, &code);
    if (code != 0)
        return static_cast<signed char>(code == 13 ? int{KEY_ENTER} : int{code});
    return static_cast<signed char>(keycode_of_scan(scan));
}
