// Power and exit of the machine.
//
// Programs end through `pc::terminate` rather than exit(), so that the host
// terminal is always given back in the state it was found, and so that tests
// can catch the end of a program instead of losing the test process.
#pragma once

#include <functional>
#include <string_view>

namespace pc {

// The keyboards whose scan codes the keys typed on the host terminal can be
// given (platform/scancodes.h).
enum class Keyboard { pc98, pcat };

// Takes the user's terminal for the program: raw mode, the text screen shown
// on it, keys into the keyboard BIOS.  The host terminal is given hooks for
// both and knows neither.  Prints a clear message to standard
// error and returns false when that is impossible (no terminal, a locale that
// cannot show Japanese, a terminal smaller than 80 x 24).
bool power_on(Keyboard keyboard, const char* program_name);

// Acts on an ending signal that has arrived (the terminal is given back and
// the program ends as the signal would end it); nothing when none has.  Work
// that runs long between two key waits, such as the scan of a large card
// file, calls it now and then so that the user can still stop it.
void act_on_signals();

// Ends the program with `status`.  The terminal is restored first.
[[noreturn]] void terminate(int status);

// A Shift-JIS text for the user that `terminate` prints on standard error
// once the terminal is restored: the screen that showed it is gone by then.
void leave_message(std::string_view sjis_text);

// Replaces what `terminate` does after the terminal is restored (tests throw).
void set_terminate_hook(std::function<void(int)> hook);

}  // namespace pc
