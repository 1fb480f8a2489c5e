// The output layer of the host terminal: turns a frame into the bytes that
// make the user's terminal show it.
//
// It keeps what the terminal shows now (the front) and writes only the cells
// that differ from the frame: each run of them is reached by the shortest
// move from where the cursor stands (an absolute address wherever the
// cursor's place is not known), and blanks are erased rather than written
// where the terminal can do that in fewer bytes.  A two-cell character that
// the terminal draws in one column is padded to two columns: ruled lines
// with a continuing stroke (─ as "──", ┌ as "┌─"), everything else with a
// blank.  Nothing here does I/O: `update` appends to a string that the
// caller writes in one go.
//
// Between updates the terminal stays in the video attribute and at the
// cursor position the last update left; whoever writes anything else to the
// terminal (a message, a launched program) calls `invalidate` afterwards.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "host/frame.h"

namespace host {

// The terminal's control strings, from terminfo (tests give fixed ones).
struct TermStrings {
    std::function<std::string(int row, int col)> cup;  // 0-based, as terminfo's cup
    // Optional: a move to a column of the cursor's own row (terminfo's hpa),
    // often shorter than cup, a move of n columns to the right (cuf) and one
    // column to the left (cub1).
    std::function<std::string(int col)> hpa;
    std::function<std::string(int n)> cuf;
    std::string cub1;
    // Optional: a move one row down (terminfo's cud1).  It is often a line
    // feed, after which the terminal driver may have returned the carriage
    // too, so it is only followed by a column address.
    std::string cud1;
    // Optional: blanking n cells from the cursor on (ech), and from the
    // cursor to the end of its row (el); the cursor stays where it is.
    std::function<std::string(int n)> ech;
    std::string el;
    std::string clear;   // clear the whole screen
    std::string sgr0;    // normal video
    std::string rev;     // reverse video
    std::string civis;   // hide the cursor
    std::string cnorm;   // show the cursor
    std::string bel;     // bell
};

class TermOutput {
public:
    TermOutput(TermStrings strings, bool ambiguous_wide, int rows = kRows);

    // Appends the bytes that bring the terminal from its front to `frame`:
    // the changed cells, then the frame's bells, the cursor position and the
    // cursor's visibility.  Afterwards the front equals `frame`.
    void update(const Frame& frame, std::string& out);

    // The terminal's contents are unknown (after a resize, or a program ran
    // on it): the next update clears it once, draws every cell that is not a
    // blank in normal video, and sends the attribute and cursor state again.
    // A new TermOutput starts in this state.
    void invalidate();

    // A change redraws every cell on the next update, without clearing.
    void set_ambiguous_wide(bool wide);
    // Rows of the terminal that show the screen (24 or 25); rows that come
    // into view are drawn whole on the next update.
    void set_rows(int rows);

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace host
