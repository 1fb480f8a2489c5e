// The key read both keyboards share: the keyboard BIOS is asked for a key,
// ordinary characters come back as their byte, and a special key, which the
// BIOS reports with character code 0, is looked up by its scan code in the
// key table of the program's keyboard (CGETCH98 or CGETCH31).
#include "console/CGETCH.h"

#include "platform/keybios.h"

namespace {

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
