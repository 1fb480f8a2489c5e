// What the templated screens of both programs have in common: the order in
// which a screen is written (status row, template, function-key number row,
// label row), the function-key rows themselves, and the switch between the
// program's screen mode and the operating system's.  The status rows, the
// templates and the labels of each mode stay with each program.
#pragma once

#include <array>
#include <cstddef>
#include <string>

// Writes the status row in reverse video, the template in normal video, then
// the function-key number row and `label_row` in reverse video, each from
// where the one before left the cursor.
void write_templated_screen(const char* status_row, void (*write_template)(), const std::string& label_row);

// A label row `width` columns wide: the label of key f(k + 1) from the third
// column of its key's cell (column 8k + 3), blanks elsewhere and under a key
// whose label is nullptr.
std::string key_label_row(const char* const* labels, std::size_t count, int width);

template <std::size_t N>
std::string key_label_row(const std::array<const char*, N>& labels, int width)
{
    return key_label_row(labels.data(), N, width);
}

// The row of a program's table of screens that is drawn for `mode`, or
// nullptr when the mode has no template.
template <class Screen, std::size_t N>
const Screen* screen_of(const Screen (&screens)[N], int mode)
{
    for (const Screen& s : screens)
        if (s.mode == mode)
            return &s;
    return nullptr;
}

// 1: the program's full-screen mode, the function-key row hidden;
// 0: the operating system's normal mode, the row shown; any other value
// changes nothing.
int set_screen_mode(int screen_mode);
