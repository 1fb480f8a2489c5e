// How a character that the text screen shows in two cells is made to take
// two columns on a terminal that draws it in one.
//
// Every double-byte character takes two cells on the text screen.  Wide
// characters take two columns on every terminal; ambiguous ones (box
// drawing, ☆, ①) only where the terminal draws them wide.  On a narrow
// terminal the second column is drawn too: box characters whose stroke runs
// on to the right continue it (─ as "──", ┌ as "┌─"), so that a frame has no
// gaps, and everything else gets a blank.  The screen's output layer and
// the text written straight to the terminal (the document display) follow
// this one rule.
#pragma once

#include <string>
#include <string_view>

namespace host {

// What the terminal is to show in the second column of `ch` when it draws
// `ch` in one.
char32_t second_column_of(char32_t ch);

// A line of UTF-8 text in which every ambiguous character stands for two
// cells, as the terminal must show it: unchanged where ambiguous characters
// are drawn wide, each one followed by its second column where they are
// drawn narrow.
std::string in_two_columns(std::string_view utf8_line, bool ambiguous_wide);

}  // namespace host
