// The keys of the keyboard BIOS that a key of the host terminal makes, with
// the scan codes of the keyboard the program was written for.
#pragma once

#include <vector>

#include "host/keydecode.h"
#include "platform/keybios.h"
#include "platform/machine.h"

namespace pc {

// The keyboard BIOS keys for one decoded key, in the order they are pushed:
// a typed character gives its CP932 bytes, one key each; a special key gives
// one key with its scan code and character code 0.  A key the keyboard does
// not have reads as {0, 0}, which the programs ignore.  Characters that CP932
// cannot hold, and bytes that made no key, give nothing.
std::vector<KeyData> key_data(Keyboard keyboard, const host::Decoded& key);

// Pushes those keys into the keyboard BIOS, as the host terminal's key hook;
// says whether there were any.
bool push_key(Keyboard keyboard, const host::Decoded& key);

}  // namespace pc
