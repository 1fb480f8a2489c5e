// Keys pushed into the keyboard BIOS as the program's keyboard reports them,
// for the tests and the fuzz targets alike.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "console/CGETCH.h"
#include "platform/keybios.h"

// The scan code of a special key in a key table, by key code; 0 when the
// table does not have it.
inline std::uint8_t scan_code_of(const f_keycode* table, int key)
{
    for (const f_keycode* row = table; row->scancode != 0; ++row)
        if (row->keycode == key)
            return row->scancode;
    return 0;
}

// Pushes one key as the program's keyboard reports it: a special key with
// character code 0 and its scan code from the key table (by default the
// table of the console the binary links: CGETCH98's or CGETCH31's), Enter as
// character code 13, and ESC, BS, TAB and every other value as a character
// code, which is how the keyboard delivers those keys.
inline void press_key(int key, const f_keycode* table = keytab)
{
    const bool own_code = key == KEY_ESC || key == KEY_BS || key == KEY_TAB;
    const std::uint8_t scan = own_code ? 0 : scan_code_of(table, key);
    if (key == KEY_ENTER)
        pc::kb_push({0x1C, 13});
    else if (scan != 0)
        pc::kb_push({scan, 0});
    else
        pc::kb_push({0, static_cast<std::uint8_t>(key)});
}

inline void press(std::initializer_list<int> keys, const f_keycode* table = keytab)
{
    for (int key : keys)
        press_key(key, table);
}
