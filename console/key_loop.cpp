/*
 * Each key is compared with the table from the top, so the first matching row wins; its action
 * either keeps the loop running or supplies the mode to return.
 */
#include "console/key_loop.h"

#include "console/CGETCH.h"
#include "console/IW.h"

int run_key_loop(const key_action* actions, std::size_t count, cursor_back when)
{
    for (;;) {
        iw_cursor(0);
        const int key = cgetch();
        for (std::size_t i = 0; i < count; ++i) {
            if (actions[i].key != key)
                continue;
            if (when == cursor_back::before_action)
                iw_cursor(1);
            const int next = actions[i].act();
            if (next == STAY)
                break;
            // 0x1003 returns mode 3 and skips the cursor switch below.
            if (next >= CURSOR_STAYS_HIDDEN)
                return next - CURSOR_STAYS_HIDDEN;
            if (when == cursor_back::after_action)
                iw_cursor(1);
            return next;
        }
    }
}
