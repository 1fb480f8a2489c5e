// The key loop of the card screens: one key at a time, looked up in the
// screen's table of keys, until a key names the next mode.
#pragma once

#include <cstddef>

// What an action returns when the key was handled inside the screen.
constexpr int STAY = -1;
// Added to a mode by an action that leaves with the cursor still hidden.
constexpr int CURSOR_STAYS_HIDDEN = 0x1000;

struct key_action {
    int key;
    int (*act)();
};

// Hides the cursor, reads keys and runs their actions; keys missing from the
// table are ignored.  Shows the cursor again before it returns the mode.
int run_key_loop(const key_action* actions, std::size_t count);

template <std::size_t N>
int run_key_loop(const key_action (&actions)[N])
{
    return run_key_loop(actions, N);
}

template <int Mode>
int go_to()
{
    return Mode;
}
