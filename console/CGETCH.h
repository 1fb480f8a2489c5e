// The keyboard layer: `cgetch` waits for a key and returns its key code.
// Ordinary characters come back as their byte; the special keys as the fixed
// codes below, the same in both programs.
#pragma once

enum : int {
    KEY_NONE = 0,
    KEY_INS = 1,
    KEY_HOME = 2,
    KEY_HELP = 3,
    KEY_UP = 4,
    KEY_DOWN = 5,
    KEY_LEFT = 6,
    KEY_RIGHT = 7,
    KEY_BS = 8,
    KEY_TAB = 9,
    KEY_ENTER = 10,
    KEY_ROLL_UP = 11,
    KEY_ROLL_DOWN = 12,
    KEY_F1 = 14,
    KEY_F2 = 15,
    KEY_F3 = 16,
    KEY_F4 = 17,
    KEY_F5 = 18,
    KEY_F6 = 19,
    KEY_F7 = 20,
    KEY_F8 = 21,
    KEY_F9 = 22,
    KEY_F10 = 23,
    KEY_ESC = 27,
    KEY_DEL = 127,
};

// One row of the key table: the key code returned for a special key that
// the BIOS reports with character code 0 and this scan code.
struct f_keycode {
    unsigned char keycode;
    unsigned char scancode;
};

// The key table of the program's keyboard, 23 keys and the terminating row
// {0, 0}: CGETCH98's PC-9801 scan codes or CGETCH31's PC/AT ones, whichever
// console the program links.  Tests press keys through it.
constexpr int KEYTAB_ROWS = 24;
extern const f_keycode keytab[KEYTAB_ROWS];

// The key code of the next key, as a signed 8-bit value: bytes 0x80 to 0xFF
// read as negative numbers when widened, so callers that need the byte take
// the low 8 bits.
signed char cgetch();
int keystat();
int keyread(unsigned char* scan_code, unsigned char* key_code);
