// Keys pushed into the keyboard BIOS as the PC-9801 keyboard reports them,
// for the tests and the fuzz targets alike.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/keybios.h"

// The PC-9801 scan codes of the special keys, by key code.
inline std::uint8_t pc98_scan_code(int key)
{
    static const struct { int key; std::uint8_t scan; } table[] = {
        {1, 0x38},  {2, 0x3E},  {3, 0x3F},  {4, 0x3A},  {5, 0x3D},  {6, 0x3B},
        {7, 0x3C},  {11, 0x36}, {12, 0x37}, {14, 0x62}, {15, 0x63}, {16, 0x64},
        {17, 0x65}, {18, 0x66}, {19, 0x67}, {20, 0x68}, {21, 0x69}, {22, 0x6A},
        {23, 0x6B}, {127, 0x39},
    };
    for (const auto& row : table)
        if (row.key == key)
            return row.scan;
    return 0;
}

// Pushes one key as the PC-9801 keyboard reports it: a special key with
// character code 0 and its scan code, Enter as character code 13, every other
// value as a character code.
inline void press_key(int key)
{
    const std::uint8_t scan = pc98_scan_code(key);
    if (key == 10)
        pc::kb_push({0x1C, 13});
    else if (scan != 0)
        pc::kb_push({scan, 0});
    else
        pc::kb_push({0, static_cast<std::uint8_t>(key)});
}

inline void press(std::initializer_list<int> keys)
{
    for (int key : keys)
        press_key(key);
}
