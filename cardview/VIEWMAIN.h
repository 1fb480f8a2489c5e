// The mode loop of cardview: one global mode, one handler per mode.
#pragma once

extern int current_mode;

// Calls the handler of current_mode and returns the next mode; 0 for a mode
// without a handler.
int do_action();

// Runs the program from card 1 of its card file to its end; does not return.
[[noreturn]] void viewmain();
