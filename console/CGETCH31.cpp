// The keyboard of the IBM PC/AT: the scan codes its BIOS (interrupt 16h)
// reports for the special keys.  The key codes are the same as on the
// PC-9801; Shift+F1 stands in for the HELP key the PC/AT does not have.
// The key read itself is in CGETCH.cpp.
#include "console/CGETCH.h"

const f_keycode keytab[KEYTAB_ROWS] = {
    {KEY_ESC, 0x1B},      {KEY_BS, 0x08},        {KEY_INS, 0x52},  {KEY_HOME, 0x47},
    {KEY_HELP, 0x54},     {KEY_UP, 0x48},        {KEY_DOWN, 0x50}, {KEY_LEFT, 0x4B},
    {KEY_RIGHT, 0x4D},    {KEY_ROLL_UP, 0x49},   {KEY_ROLL_DOWN, 0x51},
    {KEY_F1, 0x3B},       {KEY_F2, 0x3C},        {KEY_F3, 0x3D},   {KEY_F4, 0x3E},
    {KEY_F5, 0x3F},       {KEY_F6, 0x40},        {KEY_F7, 0x41},   {KEY_F8, 0x42},
    {KEY_F9, 0x43},       {KEY_TAB, 0x09},       {KEY_F10, 0x44},  {KEY_DEL, 0x53},
    {0, 0},
};
