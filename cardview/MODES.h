// The modes of cardview: the values of current_mode.  They are this
// program's own numbers; cardsel's modes use other ones.
#pragma once

enum : int {
    MODE_CARD_EDIT = 1,
    MODE_STANDARD = 2,
    MODE_EXIT = 10,  // only a handler's result: the program ends
    MODE_EXEC = 11,
    MODE_TYPE = 15,
};
