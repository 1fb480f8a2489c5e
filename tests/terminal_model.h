// A small terminal: what the control strings the host terminal sends do to
// an xterm-like terminal of 80 x 25 cells, and nothing more.
//
// It interprets UTF-8 text, the cursor moves (CSI H, f, G, d, A, B, C, D,
// backspace, carriage return, line feed), the erases (CSI J, K, X), reverse
// video (CSI m), the cursor's visibility (CSI ?25 h and l), saving and
// restoring the cursor (ESC 7, ESC 8) and the cursor position request
// (CSI 6 n), which it answers into `take_replies`.  It behaves as the
// terminals do where a careless output layer would go wrong:
//  - a character written into the last column leaves the cursor waiting
//    there; the next character goes to the start of the next row first, and
//    on the last row the screen scrolls;
//  - writing over either half of a two-column character blanks its other
//    half, and so does erasing one half;
//  - erased cells take the video in force, as on terminals that erase in the
//    current colours.
// Anything else it is sent, it skips and keeps in `surprises`, so that a
// test can see a sequence it was not meant to get.
//
// How many columns a character takes is the caller's: a terminal that draws
// ambiguous-width characters narrow or wide.
#pragma once

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "host/utf8.h"

namespace term_model {

class Terminal {
public:
    static constexpr int kRows = 25, kColumns = 80;

    struct Cell {
        char32_t ch = U' ';
        bool reverse = false;
        bool right_half = false;  // the second column of the character before it
        bool operator==(const Cell&) const = default;
    };

    // `columns_of` says how many columns (1 or 2) a character takes.  A
    // terminal driver may turn a line feed into a carriage return and a
    // line feed (the pseudo-terminal's default): `returns_carriage`.
    explicit Terminal(std::function<int(char32_t)> columns_of, bool returns_carriage = false)
        : columns_of_(std::move(columns_of)), returns_carriage_(returns_carriage)
    {
    }

    // Takes bytes from the program; a sequence cut off at the end waits for
    // its rest in the next call.
    void feed(std::string_view bytes)
    {
        pending_.append(bytes);
        std::size_t at = 0;
        while (at < pending_.size()) {
            const std::size_t used = step(at);
            if (used == 0)
                break;
            at += used;
        }
        pending_.erase(0, at);
    }

    std::string take_replies() { return std::exchange(replies_, {}); }
    const std::vector<std::string>& surprises() const { return surprises_; }

    // Rows and columns count from 1.
    const Cell& at(int row, int col) const { return cells_[row - 1][col - 1]; }
    int cursor_row() const { return row_ + 1; }
    int cursor_col() const { return col_ + 1; }
    bool cursor_shown() const { return cursor_shown_; }
    int bells() const { return bells_; }

    // The cells from (row, col) on as UTF-8 text; a right half adds nothing.
    std::string text(int row, int col, int cells) const
    {
        std::string out;
        for (int c = col - 1; c < col - 1 + cells && c < kColumns; ++c)
            if (!cells_[row - 1][c].right_half)
                host::append_utf8(out, cells_[row - 1][c].ch);
        return out;
    }
    bool reverse(int row, int col) const { return at(row, col).reverse; }
    bool contains(const std::string& utf8) const
    {
        for (int r = 1; r <= kRows; ++r)
            if (text(r, 1, kColumns).find(utf8) != std::string::npos)
                return true;
        return false;
    }

    // All the user sees: every cell with its video (reverse cells after a
    // \x01), the cursor's place and whether it shows.
    std::string snapshot() const
    {
        std::string out;
        for (const auto& row : cells_) {
            for (const Cell& c : row) {
                if (c.reverse)
                    out += '\x01';
                if (!c.right_half)
                    host::append_utf8(out, c.ch);
            }
            out += '\n';
        }
        return out + std::to_string(row_ + 1) + ";" + std::to_string(col_ + 1) +
               (cursor_shown_ ? " shown" : " hidden");
    }

    // The text of every row, for a failure message.
    std::string dump() const
    {
        std::string out;
        for (int r = 1; r <= kRows; ++r)
            out += text(r, 1, kColumns) + "\n";
        return out;
    }

private:
    // Interprets what starts at `at`; the bytes used, 0 when incomplete.
    std::size_t step(std::size_t at)
    {
        const unsigned char c = static_cast<unsigned char>(pending_[at]);
        if (c == 0x1b)
            return escape(at);
        if (c < 0x20 || c == 0x7f) {
            control(c);
            return 1;
        }
        const std::size_t len = c < 0x80 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
        if (at + len > pending_.size())
            return 0;
        char32_t u = len == 1 ? c : c & (0x7F >> len);
        for (std::size_t i = 1; i < len; ++i)
            u = u << 6 | (static_cast<unsigned char>(pending_[at + i]) & 0x3F);
        put(u);
        return len;
    }

    void control(unsigned char c)
    {
        switch (c) {
        case '\r': col_ = 0; wrap_pending_ = false; break;
        case '\n':
            line_feed();
            if (returns_carriage_)
                col_ = 0;
            break;
        case '\b': col_ = std::max(col_ - 1, 0); wrap_pending_ = false; break;
        case '\a': ++bells_; break;
        case 0x0e:  // shift out and in: the character set, ASCII stays ASCII
        case 0x0f: break;
        default: surprises_.push_back(std::string(1, static_cast<char>(c))); break;
        }
    }

    void line_feed()
    {
        wrap_pending_ = false;
        if (row_ < kRows - 1) {
            ++row_;
            return;
        }
        std::move(cells_.begin() + 1, cells_.end(), cells_.begin());
        for (Cell& cell : cells_[kRows - 1])
            cell = Cell{U' ', reverse_};
    }

    std::size_t escape(std::size_t at)
    {
        if (at + 1 >= pending_.size())
            return 0;
        const char kind = pending_[at + 1];
        if (kind == '[') {
            for (std::size_t end = at + 2; end < pending_.size(); ++end) {
                const unsigned char f = static_cast<unsigned char>(pending_[end]);
                if (f >= 0x40 && f <= 0x7e) {
                    csi(pending_.substr(at + 2, end - at - 2), static_cast<char>(f));
                    return end - at + 1;
                }
            }
            return 0;
        }
        if (kind == ']') {  // an operating system command, up to BEL or ST
            for (std::size_t end = at + 2; end < pending_.size(); ++end) {
                if (pending_[end] == '\a')
                    return end - at + 1;
                if (pending_[end] == '\x1b' && end + 1 < pending_.size() && pending_[end + 1] == '\\')
                    return end - at + 2;
            }
            return 0;
        }
        if (kind == '(' || kind == ')')  // a character set: ASCII stays ASCII
            return at + 2 < pending_.size() ? 3 : 0;
        if (kind == '7') {
            saved_ = {row_, col_};
        } else if (kind == '8') {
            std::tie(row_, col_) = saved_;
            wrap_pending_ = false;
        } else if (kind != '=' && kind != '>') {  // keypad modes change no cell
            surprises_.push_back(pending_.substr(at, 2));
        }
        return 2;
    }

    void csi(const std::string& params, char final)
    {
        const bool private_mode = !params.empty() && params[0] == '?';
        std::vector<int> p;
        std::size_t i = private_mode ? 1 : 0;
        do {
            const std::size_t semi = params.find(';', i);
            const std::string part = params.substr(i, semi == std::string::npos ? std::string::npos : semi - i);
            p.push_back(part.empty() ? 0 : std::atoi(part.c_str()));
            i = semi == std::string::npos ? params.size() + 1 : semi + 1;
        } while (i <= params.size());
        const auto arg = [&p](std::size_t k) { return k < p.size() && p[k] != 0 ? p[k] : 1; };
        const auto moved = [this](int row, int col) {
            row_ = std::clamp(row, 0, kRows - 1);
            col_ = std::clamp(col, 0, kColumns - 1);
            wrap_pending_ = false;
        };
        switch (private_mode ? '?' : final) {
        case 'H':
        case 'f': moved(arg(0) - 1, arg(1) - 1); break;
        case 'G': moved(row_, arg(0) - 1); break;
        case 'd': moved(arg(0) - 1, col_); break;
        case 'A': moved(row_ - arg(0), col_); break;
        case 'B': moved(row_ + arg(0), col_); break;
        case 'C': moved(row_, col_ + arg(0)); break;
        case 'D': moved(row_, col_ - arg(0)); break;
        case 'J': erase_display(p[0]); break;
        case 'K': erase_line(p[0]); break;
        case 'X': erase(row_, col_, std::min(col_ + arg(0), kColumns)); break;
        case 'm':
            for (int v : p)
                reverse_ = v == 7 ? true : (v == 0 || v == 27) ? false : reverse_;
            break;
        case 'n':
            if (p[0] == 6)
                replies_ += "\x1b[" + std::to_string(row_ + 1) + ";" + std::to_string(col_ + 1) + "R";
            break;
        case 'h':
        case 'l':  // modes of the terminal's own (screen's "very visible cursor")
            break;
        case '?':
            if ((final == 'h' || final == 'l') && p[0] == 25)
                cursor_shown_ = final == 'h';
            break;
        default: surprises_.push_back("CSI " + params + final); break;
        }
    }

    // Blanks [from, to) of a row in the video in force; a two-column
    // character cut by either end is blanked whole.
    void erase(int row, int from, int to)
    {
        auto& cells = cells_[row];
        if (from > 0 && from < to && cells[from].right_half)
            cells[from - 1] = Cell{U' ', cells[from - 1].reverse};
        if (from < to && to < kColumns && cells[to].right_half)
            cells[to] = Cell{U' ', cells[to].reverse};
        for (int c = from; c < to; ++c)
            cells[c] = Cell{U' ', reverse_};
    }

    void erase_line(int mode)
    {
        if (mode == 0)
            erase(row_, col_, kColumns);
        else if (mode == 1)
            erase(row_, 0, col_ + 1);
        else
            erase(row_, 0, kColumns);
    }

    // 0: from the cursor to the end, 1: from the start to the cursor, 2: all.
    void erase_display(int mode)
    {
        if (mode == 2) {
            for (int r = 0; r < kRows; ++r)
                erase(r, 0, kColumns);
            return;
        }
        erase_line(mode);
        for (int r = mode == 0 ? row_ + 1 : 0; r < (mode == 0 ? kRows : row_); ++r)
            erase(r, 0, kColumns);
    }

    // A character at the cursor, in the columns the terminal gives it.
    void put(char32_t u)
    {
        const int width = columns_of_(u) == 2 ? 2 : 1;
        if (wrap_pending_ || col_ + width > kColumns) {
            line_feed();
            col_ = 0;
        }
        erase_cell_halves(col_, width);
        cells_[row_][col_] = Cell{u, reverse_};
        if (width == 2)
            cells_[row_][col_ + 1] = Cell{U' ', reverse_, true};
        if (col_ + width == kColumns) {
            col_ = kColumns - 1;
            wrap_pending_ = true;
        } else {
            col_ += width;
        }
    }

    // Before `width` columns from `col` are written: the halves of wider
    // characters left outside them go blank.
    void erase_cell_halves(int col, int width)
    {
        auto& cells = cells_[row_];
        if (col > 0 && cells[col].right_half)
            cells[col - 1] = Cell{U' ', cells[col - 1].reverse};
        const int after = col + width;
        if (after < kColumns && cells[after].right_half)
            cells[after] = Cell{U' ', cells[after].reverse};
    }

    std::function<int(char32_t)> columns_of_;
    bool returns_carriage_;
    std::array<std::array<Cell, kColumns>, kRows> cells_{};
    int row_ = 0, col_ = 0;
    bool wrap_pending_ = false;
    std::pair<int, int> saved_{0, 0};
    bool reverse_ = false, cursor_shown_ = true;
    int bells_ = 0;
    std::string pending_, replies_;
    std::vector<std::string> surprises_;
};

}  // namespace term_model
