// The modes of cardsel: the values of current_mode.  Handlers return them,
// and some results of the line editor pass through handlers as modes.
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
