/*
 * Presents the screen, dropping calls within 50 ms of the last one shown.
 */
#include "platform/progress.h"

#include <chrono>

#include "host/hostterm.h"

namespace pc {

void show_progress()
{
    using Clock = std::chrono::steady_clock;
    constexpr auto kInterval = std::chrono::milliseconds(50);
    static Clock::time_point last;
    const Clock::time_point now = Clock::now();
    if (now - last < kInterval)
        return;
    // Dropped calls leave this unchanged, so frequent calls cannot postpone the next redraw.
    last = now;
    host::present();
}

}  // namespace pc
