// The key loop of the screens that wait for one key at a time: each key is
// looked up in the screen's table of keys until a key names the next mode.
// Both programs' views run it, each with its own tables.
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

// When the cursor comes back on for a key that leaves the screen: after its
// action, or already before it, so that whatever the action shows (the
// open error's wait for a key) has the cursor.
enum class cursor_back { after_action, before_action };

// Hides the cursor, reads keys and runs their actions; keys missing from the
// table are ignored.  Shows the cursor again when it returns the mode.
int run_key_loop(const key_action* actions, std::size_t count, cursor_back when);

template <std::size_t N>
int run_key_loop(const key_action (&actions)[N], cursor_back when = cursor_back::after_action)
{
    return run_key_loop(actions, N, when);
}

template <int Mode>
int go_to()
{
    return Mode;
}
