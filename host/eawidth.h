// East Asian width of the characters the text screen can show.
//
// Every double-byte character takes two cells on the text screen, but a
// terminal draws its Unicode counterpart in one or two columns: wide
// characters (kanji, kana, full-width forms) in two everywhere, ambiguous ones
// (box drawing, ☆, ①, Greek, Cyrillic) in one or two depending on the
// terminal's setting, and neutral ones in one.
#pragma once

namespace host {

enum class Width { narrow, wide, ambiguous };

Width east_asian_width(char32_t u);

}  // namespace host
