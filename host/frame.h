// What the host terminal shows: a frame of 80 x 25 cells of Unicode text
// with a video attribute each, the cursor, and the bells to sound.
//
// A cell holds one character, drawn in one terminal column, or the first
// half of a character that covers two cells (`pair`); the cell after such a
// half only marks the second column and its own contents are not drawn.
// How wide the terminal draws a two-cell character is the output layer's
// concern: the frame only says how many cells it must cover.
#pragma once

#include <array>
#include <cstdint>

namespace host {

constexpr int kColumns = 80;
constexpr int kRows = 25;

enum class Video : std::uint8_t { normal, reverse };

struct Cell {
    char32_t ch = U' ';
    Video video = Video::normal;
    bool pair = false;  // the character covers this cell and the next
    bool operator==(const Cell&) const = default;
};

struct Frame {
    std::array<std::array<Cell, kColumns>, kRows> cells{};
    int cursor_x = 1, cursor_y = 1;  // 1-based, as column and row
    bool cursor_shown = true;
    int bells = 0;  // rung since the last frame

    // Columns and rows count from 1.
    Cell& at(int x, int y) { return cells[y - 1][x - 1]; }
    const Cell& at(int x, int y) const { return cells[y - 1][x - 1]; }
};

}  // namespace host
