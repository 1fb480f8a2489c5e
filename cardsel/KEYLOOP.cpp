/*
 * Waits for a key and lets the first matching table row decide whether the loop goes on.
 */
#include "cardsel/KEYLOOP.h"

#include "console/CGETCH.h"
#include "console/IW.h"

int run_key_loop(const key_action* actions, std::size_t count)
{
    for (;;) {
        iw_cursor(0);
        const int key = cgetch();
        for (std::size_t i = 0; i < count; ++i) {
            if (actions[i].key != key)
                continue;
            const int next = actions[i].act();
            // Leaves only the table search; the outer loop hides the cursor again.
            if (next == STAY)
                break;
            // For example, 0x1002 returns mode 2.
            if (next >= CURSOR_STAYS_HIDDEN)
                return next - CURSOR_STAYS_HIDDEN;
            iw_cursor(1);
            return next;
        }
    }
}
