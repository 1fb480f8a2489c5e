// The mode loop of cardsel: one global mode, one handler per mode.
#pragma once

enum : int {
    MODE_START = 0,
    MODE_CARD_EDIT = 1,
    MODE_STANDARD = 2,
    MODE_TITLE_LIST = 3,
    MODE_DOUBLE = 4,
    MODE_DOUBLE_CHOICES = 5,
    MODE_TITLE_SEARCH = 6,
    MODE_LOG_SEARCH = 7,
    MODE_USER_SETUP = 8,
    MODE_EDITOR = 10,
    MODE_DOS = 11,
    MODE_EXIT = 12,
    MODE_EXEC = 13,
    MODE_TYPE = 14,
    MODE_MENU = 17,
};

extern short current_mode;

// Calls the handler of current_mode and returns the next mode; 0 for a mode
// without a handler, so that the program starts over.
int do_action();

// Runs the program from the title banner to its end; does not return.
[[noreturn]] void selmain();
