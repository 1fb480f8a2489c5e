// What the pieces of the host terminal share while it holds the terminal:
// the modes found at start, the terminal's strings, the output and key
// decoder, the keys read so far and the state of the hand-over.  Only
// host/'s own files include this; the rest of the system sees hostterm.h
// and handover.h.
#pragma once

#include <termios.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "host/frame.h"
#include "host/handover.h"
#include "host/hostterm.h"
#include "host/keydecode.h"
#include "host/term_caps.h"
#include "host/term_output.h"

namespace host {

using Clock = std::chrono::steady_clock;

struct TermState {
    bool open = false;
    Handover handover = Handover::held;
    bool too_small = false;
    bool ambiguous_wide = false;  // as the probe at open found the terminal
    Hooks hooks;
    termios saved{};
    Capabilities caps;
    std::unique_ptr<TermOutput> output;
    std::unique_ptr<KeyDecoder> decoder;
    std::string pending;  // bytes read that make no complete key yet
    std::string key_prompt;  // shown at the next key wait while lent
    Clock::time_point last_byte;
    Frame frame;
    std::string bytes;  // the update of the frame, written in one go
};

// Never destroyed: close() runs from atexit, after static destructors may
// have begun.
TermState& term_state();

// Writes all the bytes to the terminal, unless it is gone: then the next
// read says so.
void write_all(const std::string& bytes);

// The prompt of a key wait on the lent terminal, once, on its last row,
// when hold_keys gave one: the launched program's output stays above it.
void show_key_prompt();

inline int ms_until(Clock::time_point t)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(t - Clock::now()).count();
    return static_cast<int>(std::max<long long>(0, left));
}

}  // namespace host
