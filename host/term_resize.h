// The size of the terminal: the screen fitted to it at start, after a
// resize and when the terminal comes back, or a plain request to enlarge a
// terminal too small for it.
#pragma once

namespace host {

constexpr int kMinColumns = 80;
constexpr int kMinRows = 24;

struct Size {
    int rows = 0, cols = 0;
    bool big_enough() const { return rows >= kMinRows && cols >= kMinColumns; }
};

// The terminal's size; one that does not tell is taken to be of the
// frame's size.
Size terminal_size();

// Fits the output to the terminal's present size.  Whatever the terminal
// showed may have been reflowed by a resize, so the next present() draws
// every cell.
void fit_to_size();

// A resize that arrived: the screen fitted and drawn again, unless the
// terminal is lent (taking it back fits it then).
void handle_resize();

}  // namespace host
