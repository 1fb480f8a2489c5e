#include "platform/textscreen.h"

#include <algorithm>

#include "platform/sjis.h"

namespace pc {

TextScreen& text_screen()
{
    static TextScreen screen;
    return screen;
}

void TextScreen::clear()
{
    for (auto& row : cells_)
        for (auto& cell : row)
            cell = Cell{};
    top_ = 0;
    cx_ = cy_ = 1;
    pending_x_ = pending_y_ = 0;
}

void TextScreen::locate(int x, int y)
{
    cx_ = std::clamp(x, 1, kColumns);
    cy_ = std::clamp(y, 1, kRows);
}

void TextScreen::scroll_up()
{
    // The top row becomes the blank bottom row: no row is copied.
    for (auto& cell : cells_[top_])
        cell = Cell{};
    top_ = (top_ + 1) % kRows;
    pending_x_ = pending_y_ = 0;
}

// Bytes that pair with nothing are written as whole runs, a row at a time;
// a lead byte, and the byte after it, go one by one.
void TextScreen::put(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (pending_x_ != 0 || sjis::is_lead_byte(static_cast<std::uint8_t>(bytes[i]))) {
            put_byte(static_cast<std::uint8_t>(bytes[i++]));
            continue;
        }
        const std::size_t room = static_cast<std::size_t>(kColumns - cx_ + 1);
        std::size_t n = 1;
        while (n < room && i + n < bytes.size() && !sjis::is_lead_byte(static_cast<std::uint8_t>(bytes[i + n])))
            ++n;
        put_singles(bytes.substr(i, n));
        i += n;
    }
}

// A run of single bytes within the row, as put_byte would write them one
// after the other: only the characters at its two ends can be left broken,
// since each cell of the run that was half of a pair had its partner
// overwritten before it, or is overwritten after it.
void TextScreen::put_singles(std::string_view run)
{
    const int last = cx_ + static_cast<int>(run.size()) - 1;
    break_pair_at(cx_, cy_);
    break_pair_at(last, cy_);
    Cell* cell = &row(cy_)[cx_ - 1];
    for (unsigned char b : run)
        *cell++ = Cell{b, attr_, Half::single};
    cx_ = last;
    advance();
}

// A byte goes into the cell under the cursor.  It pairs with the cell to its
// left when the byte written just before was a lead byte there; this is how
// the two bytes of a character written one after the other become one
// character on the screen, even when the cursor was placed between them.
void TextScreen::put_byte(std::uint8_t b)
{
    const bool pairs = pending_x_ == cx_ - 1 && pending_y_ == cy_ && sjis::is_trail_byte(b);
    pending_x_ = pending_y_ = 0;
    if (pairs) {
        row(cy_)[cx_ - 2].half = Half::lead;
        store(cx_, cy_, b, Half::trail);
    } else if (sjis::is_lead_byte(b)) {
        store(cx_, cy_, b, Half::lone);
        pending_x_ = cx_;
        pending_y_ = cy_;
    } else {
        store(cx_, cy_, b, Half::single);
    }
    advance();
}

// After column 80 the output goes on at column 1 of the next row; past the
// last row the screen scrolls up by one.
void TextScreen::advance()
{
    if (++cx_ > kColumns) {
        cx_ = 1;
        if (++cy_ > kRows) {
            scroll_up();
            cy_ = kRows;
        }
    }
}

// A trail byte that pairs with the lead byte to its left keeps that pair;
// a character it lands on the first half of is broken like any other.
void TextScreen::store(int x, int y, std::uint8_t b, Half h)
{
    Cell& cell = row(y)[x - 1];
    // A trail byte pairs with the lead just written to its left, so only a
    // partner to the right can be left broken.  Once the cell is marked as
    // the new trail, a later write over its old partner cannot break the new
    // pair by mistake.
    if (h != Half::trail || cell.half == Half::lead)
        break_pair_at(x, y);
    cell.byte = b;
    cell.attr = attr_;
    cell.half = h;
}

// Overwriting one half of a character leaves the other half alone: it shows
// as a blank, as on a real screen where half a character cannot be drawn.
void TextScreen::break_pair_at(int x, int y)
{
    Cell& cell = row(y)[x - 1];
    if (cell.half == Half::lead && x < kColumns)
        row(y)[x].half = Half::lone;
    else if (cell.half == Half::trail && x > 1)
        row(y)[x - 2].half = Half::lone;
}

std::string TextScreen::row_text(int y) const
{
    std::string s;
    for (const auto& cell : row(y))
        s += static_cast<char>(cell.byte);
    return s;
}

std::string TextScreen::row_attrs(int y) const
{
    std::string s;
    for (const auto& cell : row(y))
        s += cell.attr == Attr::reverse ? 'R' : 'N';
    return s;
}

}  // namespace pc
