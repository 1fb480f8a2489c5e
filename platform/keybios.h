// The keyboard BIOS of the machine: a queue of (scan code, character code)
// pairs with the behaviour of the BIOS calls "key buffer sense" and "key data
// read".  The keys typed on the host terminal go in with the scan codes of
// the keyboard the program was written for; tests push pairs directly.
#pragma once

#include <cstdint>
#include <functional>

namespace pc {

struct KeyData {
    std::uint8_t scan;
    std::uint8_t code;  // character code; 0 for a special key
};

// Adds a key at the end of the buffer.
void kb_push(KeyData key);
void kb_push_text(const char* bytes);  // one key per byte, scan code 0
// Drops every waiting key.
void kb_flush();

// Nonzero when a key is waiting.  When none is, the idle hook runs once
// first (the host terminal shows the screen and waits a little for input),
// so a program that polls this in a loop does not spin.
int kb_sense();
// Waits for a key and removes it from the buffer.
KeyData kb_read();

// What to do while the buffer is empty.  Power-on installs the host
// terminal's input poll; tests install a hook that pushes the next key or
// ends the run.
void kb_set_idle(std::function<void()> idle);

}  // namespace pc
