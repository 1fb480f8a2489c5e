// A terminal screen as tmux shows it, read column by column.
//
// Terminals differ in how wide they draw the East Asian ambiguous characters
// (box drawing, ☆, ①, Greek, Cyrillic).  The programs keep their frames
// aligned either way: on a narrow terminal a two-column box character is
// drawn over both columns ("─" as "──", "┌" as "┌─", "┐" as "┐ "), on a wide
// one it is a single character.  Tests therefore compare columns, never
// characters: `drawn` turns the text the program means to show into what the
// terminal of the session holds, and `Screen::text` cuts the same columns out
// of a capture.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "widths.h"

namespace e2e {

// What the terminal holds after the program has drawn `text`, a UTF-8 string
// in which every non-ASCII character is a double-byte character of the
// program (two cells; half-width katakana take one).  On a narrow terminal
// each two-cell character drawn in one column gets its second column filled:
// with "─" or "━" for the rules whose stroke continues to the right, with a blank
// for everything else.
std::string drawn(std::string_view text, Widths widths);

// The cells of the program's text screen that `text` (UTF-8, read as above)
// takes: one per ASCII character or half-width katakana, two per other
// character.
int program_cells(std::string_view text);

class Screen {
public:
    // Parses the output of `capture-pane -p -e -N`: text with SGR sequences,
    // one line per row; attributes carry over from one line to the next.
    static Screen parse(std::string_view capture, int cols, int rows, Widths widths);

    int cols() const { return cols_; }
    int rows() const { return static_cast<int>(cells_.size()); }

    // The characters in columns [col, col + ncols) of `row` (both counted
    // from 1).  A column that holds the second half of a character drawn
    // before the range shows as "~", so a misaligned text never matches.
    std::string text(int row, int col, int ncols) const;
    std::string row(int row) const { return text(row, 1, cols_); }

    bool reverse(int row, int col) const;
    // Every column of the row is in reverse video.
    bool row_reverse(int row) const;

    bool contains(std::string_view text) const;
    // The first row (from 1) that contains `text`, or 0.
    int find_row(std::string_view text) const;

    // The screen for a failure message: one line per row with its number, a
    // mark for reverse video ('R' whole row, 'r' part of it) and the text.
    std::string dump() const;

private:
    struct Cell {
        std::string ch = " ";     // the character that starts in this column
        bool continuation = false; // second column of a two-column character
        bool reverse = false;
    };
    int cols_ = 0;
    std::vector<std::vector<Cell>> cells_;
};

}  // namespace e2e
