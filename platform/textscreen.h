// The text screen of the machine: 80 x 25 cells, as the PC-98 text memory is.
//
// Each cell holds one byte of Shift-JIS text and an attribute.  A double-byte
// character fills two neighbouring cells, lead byte and trail byte; the cell
// remembers which half it is, so that overwriting one half of a character
// breaks the pair visibly instead of gluing a stray byte to its neighbour.
// The console modules write here and nowhere else; the host terminal shows
// it as a frame of Unicode cells (screen_frame.h), and tests read it back
// row by row.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

constexpr int kColumns = 80;
constexpr int kRows = 25;

enum class Attr : std::uint8_t { normal, reverse };

// Which part of a character a cell holds.  `lone` is a lead byte that was
// written without a trail byte after it, or a half whose partner has since
// been overwritten: the terminal shows it as a blank.
enum class Half : std::uint8_t { single, lead, trail, lone };

struct Cell {
    std::uint8_t byte = ' ';
    Attr attr = Attr::normal;
    Half half = Half::single;
    bool operator==(const Cell&) const = default;
};

class TextScreen {
public:
    TextScreen() { clear(); }

    // Blanks every cell in normal video and homes the cursor.
    void clear();
    // Moves the cursor; columns and rows count from 1 and are kept on screen.
    void locate(int x, int y);
    // Writes bytes at the cursor in the current attribute.  After column 80
    // the output goes on at column 1 of the next row; past the last row the
    // screen scrolls up by one.
    void put(std::string_view bytes);
    void put_byte(std::uint8_t b);
    void scroll_up();

    void set_attr(Attr a) { attr_ = a; }
    Attr attr() const { return attr_; }
    void show_cursor(bool on) { cursor_shown_ = on; }
    void show_function_row(bool on) { function_row_shown_ = on; }
    void ring_bell() { ++bells_; }

    const Cell& at(int x, int y) const { return row(y)[x - 1]; }
    // The 80 cells of row y, left to right, for readers of whole rows.
    const Cell* row_cells(int y) const { return row(y); }
    int cursor_x() const { return cx_; }
    int cursor_y() const { return cy_; }
    bool cursor_shown() const { return cursor_shown_; }
    bool function_row_shown() const { return function_row_shown_; }
    // Bells rung since the last call; the host terminal sounds them.
    int take_bells() { int n = bells_; bells_ = 0; return n; }

    // Row y as its 80 bytes, and its attributes as 80 letters: 'N' normal,
    // 'R' reverse.  Tests compare whole rows with these.
    std::string row_text(int y) const;
    std::string row_attrs(int y) const;

private:
    void store(int x, int y, std::uint8_t b, Half h);
    void put_singles(std::string_view run);
    void advance();
    void break_pair_at(int x, int y);

    // Row y of the screen, counted from 1: the rows are a ring that starts
    // at top_, so that a scroll, once for each line a walk writes, moves no
    // cells.
    using Row = Cell[kColumns];
    Row& row(int y) { return cells_[(top_ + y - 1) % kRows]; }
    const Row& row(int y) const { return cells_[(top_ + y - 1) % kRows]; }

    Cell cells_[kRows][kColumns];
    int top_ = 0;
    int cx_ = 1, cy_ = 1;
    int pending_x_ = 0, pending_y_ = 0;  // a lead byte just written, waiting for its trail
    Attr attr_ = Attr::normal;
    bool cursor_shown_ = true;
    bool function_row_shown_ = true;
    int bells_ = 0;
};

// The one screen of the machine.
TextScreen& text_screen();

}  // namespace pc
