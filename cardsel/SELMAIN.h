// The mode loop of cardsel: one global mode, one handler per mode.
#pragma once

#include "cardsel/MODES.h"

extern short current_mode;

// Calls the handler of current_mode and returns the next mode; 0 for a mode
// without a handler, so that the program starts over.
int do_action();

// Runs the program from the title banner to its end; does not return.
[[noreturn]] void selmain();
