// The keyboard of the PC-9801: the scan codes its BIOS reports for the
// special keys.  The key read itself is in CGETCH.cpp.
#include "console/CGETCH.h"

const f_keycode keytab[KEYTAB_ROWS] = {
    {KEY_ESC, 0x1B},      {KEY_BS, 0x08},        {KEY_INS, 0x38},  {KEY_HOME, 0x3E},
    {KEY_HELP, 0x3F},     {KEY_UP, 0x3A},        {KEY_DOWN, 0x3D}, {KEY_LEFT, 0x3B},
    {KEY_RIGHT, 0x3C},    {KEY_ROLL_UP, 0x36},   {KEY_ROLL_DOWN, 0x37},
    {KEY_F1, 0x62},       {KEY_F2, 0x63},        {KEY_F3, 0x64},   {KEY_F4, 0x65},
    {KEY_F5, 0x66},       {KEY_F6, 0x67},        {KEY_F7, 0x68},   {KEY_F8, 0x69},
    {KEY_F9, 0x6A},       {KEY_F10, 0x6B},       {KEY_DEL, 0x39},  {KEY_TAB, 0x09},
    {0, 0},
};
