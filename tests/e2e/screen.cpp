/*
 * Turns a captured terminal text into a grid of cells and answers questions about it by 1-based
 * row and column. Screen::parse walks the bytes once, decoding characters, tracking reverse video
 * and placing each character by its width; the queries then only read the grid. The expected side
 * comes from drawn, which shares the decoder and columns_of with the parser, so both sides agree
 * on widths when given the same Widths.
 */
#include "screen.h"

#include <cstdio>
#include <string_view>

namespace e2e {
namespace {

// Decodes the UTF-8 character at s[i]; a malformed byte reads as U+FFFD.
char32_t decode_utf8(std::string_view s, std::size_t& i)
{
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    // The lead byte gives the number of bytes that follow. A stray continuation byte (0x80 to
    // 0xBF) gives 0 and is treated as malformed, as is a sequence cut off by the end of the text;
    // i moves by one byte, so callers' loops still end.
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    if (extra == 0 || i + extra >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the lead byte's payload: "─" is E2 94 80, so 0xE2 & 0x0F = 2, then 0x94, then
    // 0x2500.
    char32_t cp = b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += extra + 1;
    return cp;
}

// The rules whose stroke runs on to the right: their second column is drawn
// with the stroke itself on a narrow terminal, light or heavy as the rule
// is; nullptr for every other character.
const char* continuing_stroke(char32_t cp)
{
    switch (cp) {
    case U'─': case U'┌': case U'├': case U'┬': case U'┼': case U'└': case U'┴':
        return "─";
    case U'━': case U'┏': case U'┣': case U'┳': case U'╋': case U'┗': case U'┻':
        return "━";
    default:
        return nullptr;
    }
}

bool half_width_katakana(char32_t cp)
{
    return cp >= 0xFF61 && cp <= 0xFF9F;
}

// Applies the parameters of one SGR sequence to the reverse-video state.
void apply_sgr(std::string_view params, bool& reverse)
{
    if (params.empty()) {
        reverse = false;
        return;
    }
    std::size_t start = 0;
    // The bound is <= so that an empty last parameter is still seen: "7;" sets reverse and then
    // resets it, since an empty parameter counts as 0.
    while (start <= params.size()) {
        std::size_t end = params.find_first_of(";:", start);
        if (end == std::string_view::npos)
            end = params.size();
        std::string_view p = params.substr(start, end - start);
        if (p.empty() || p == "0")
            reverse = false;
        else if (p == "7")
            reverse = true;
        else if (p == "27")
            reverse = false;
        start = end + 1;
    }
}

}  // namespace

std::string drawn(std::string_view text, Widths widths)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t start = i;
        char32_t cp = decode_utf8(text, i);
        out.append(text.substr(start, i - start));
        // Characters that already take two columns, or none, need no filler.
        if (cp >= 0x80 && !half_width_katakana(cp) && columns_of(cp, widths) == 1) {
            const char* stroke = continuing_stroke(cp);
            out += stroke ? stroke : " ";
        }
    }
    return out;
}

int program_cells(std::string_view text)
{
    int n = 0;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = decode_utf8(text, i);
        // Takes no Widths: "a─" is 3 cells on either terminal.
        n += cp < 0x80 || half_width_katakana(cp) ? 1 : 2;
    }
    return n;
}

Screen Screen::parse(std::string_view capture, int cols, int rows, Widths widths)
{
    Screen screen;
    screen.cols_ = cols;
    // Every cell starts as a blank, so short lines and absent rows read as spaces.
    screen.cells_.assign(static_cast<std::size_t>(rows), std::vector<Cell>(cols));
    bool reverse = false;
    int row = 0, col = 0;
    for (std::size_t i = 0; i < capture.size() && row < rows;) {
        char c = capture[i];
        if (c == '\n') {
            ++row;
            col = 0;
            ++i;
            continue;
        }
        if (c == '\x1b') {
            // CSI: parameters up to a final byte; only SGR matters here.
            if (i + 1 < capture.size() && capture[i + 1] == '[') {
                std::size_t j = i + 2;
                while (j < capture.size() && !(capture[j] >= 0x40 && capture[j] <= 0x7E))
                    ++j;
                if (j < capture.size() && capture[j] == 'm')
                    apply_sgr(capture.substr(i + 2, j - i - 2), reverse);
                // For a sequence without a final byte j is the end of the capture, so this steps
                // past it and ends the loop.
                i = j + 1;
            } else {
                i += 2;
            }
            continue;
        }
        std::size_t start = i;
        char32_t cp = decode_utf8(capture, i);
        int w = columns_of(cp, widths);
        auto& line = screen.cells_[static_cast<std::size_t>(row)];
        // A zero-width character joins the cell to its left and takes no column; at the start of a
        // line it is dropped.
        if (w == 0) {
            if (col > 0)
                line[static_cast<std::size_t>(col - 1)].ch.append(capture.substr(start, i - start));
            continue;
        }
        // Text beyond the right edge is dropped, not wrapped.
        if (col >= cols)
            continue;
        line[static_cast<std::size_t>(col)] = Cell{std::string(capture.substr(start, i - start)),
                                                   false, reverse};
        if (w == 2 && col + 1 < cols)
            line[static_cast<std::size_t>(col + 1)] = Cell{"", true, reverse};
        col += w;
    }
    return screen;
}

std::string Screen::text(int row, int col, int ncols) const
{
    if (row < 1 || row > rows())
        return "<no row " + std::to_string(row) + ">";
    const auto& line = cells_[static_cast<std::size_t>(row - 1)];
    std::string out;
    for (int c = col; c < col + ncols && c <= cols_; ++c) {
        if (c < 1)
            continue;
        const Cell& cell = line[static_cast<std::size_t>(c - 1)];
        // A continuation inside the range adds nothing, as its character is already in the text;
        // so the result can have fewer characters than ncols.
        if (!cell.continuation)
            out += cell.ch;
        else if (c == col)
            out += "~";
    }
    return out;
}

bool Screen::reverse(int row, int col) const
{
    if (row < 1 || row > rows() || col < 1 || col > cols_)
        return false;
    // Rows and columns count from 1, the vectors from 0.
    return cells_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)].reverse;
}

bool Screen::row_reverse(int row) const
{
    for (int c = 1; c <= cols_; ++c)
        if (!reverse(row, c))
            return false;
    return true;
}

bool Screen::contains(std::string_view text) const
{
    return find_row(text) != 0;
}

int Screen::find_row(std::string_view text) const
{
    // Rows are searched one at a time, so text that runs over a row's end is not found.
    for (int r = 1; r <= rows(); ++r)
        if (row(r).find(text) != std::string::npos)
            return r;
    return 0;
}

// Tmux::wait_for compares two dumps to decide that a screen has settled, so a change that does not
// show here, such as which columns of an 'r' row are reversed, goes unnoticed there.
std::string Screen::dump() const
{
    std::string out;
    for (int r = 1; r <= rows(); ++r) {
        bool any = false;
        for (int c = 1; c <= cols_; ++c)
            any = any || reverse(r, c);
        char head[16];
        std::snprintf(head, sizeof head, "%02d %c|", r, row_reverse(r) ? 'R' : any ? 'r' : ' ');
        out += head + row(r) + "|\n";
    }
    return out;
}

}  // namespace e2e
