// The output layer of the host terminal: turns the text screen into the
// bytes that make the user's terminal show it.
//
// It keeps what the terminal shows now (the front) and writes only the cells
// that differ from the text screen, placing every run by absolute position.
// A two-cell character whose Unicode counterpart the terminal draws in one
// column is padded to two columns: ruled lines with a continuing stroke
// (─ as "──", ┌ as "┌─"), everything else with a blank.  Nothing here does
// I/O: `update` appends to a string that the caller writes in one go.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "textscreen.h"

namespace host {

// The terminal's control strings, from terminfo (tests give fixed ones).
struct TermStrings {
    std::function<std::string(int row, int col)> cup;  // 0-based, as terminfo's cup
    std::string clear;   // clear the whole screen
    std::string sgr0;    // normal video
    std::string rev;     // reverse video
    std::string civis;   // hide the cursor
    std::string cnorm;   // show the cursor
    std::string bel;     // bell
};

class TermOutput {
public:
    TermOutput(TermStrings strings, bool ambiguous_wide, int rows = pc::kRows);

    // Appends the bytes that bring the terminal from its front to `screen`:
    // the changed cells, then the bells, the cursor position and the cursor's
    // visibility.  Afterwards the front equals `screen`.
    void update(pc::TextScreen& screen, std::string& out);

    // The terminal's contents are unknown (after a resize, or a program ran
    // on it): the next update clears it once and draws every cell.
    void invalidate();

    void set_ambiguous_wide(bool wide);
    void set_rows(int rows);  // rows of the terminal that show the screen (24 or 25)

private:
    // implementation state
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace host
