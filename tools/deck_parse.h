// The deck description: a readable UTF-8 text that says what each card of a
// card file holds, and its parser.
//
//   # a comment
//   card 1
//   title ようこそ
//   date 96/12/20
//   choice 1 -> 2
//     text 操作の案内を見る
//     text （矢印キーで☆を動かします）
//     doc  guide.txt
//     exec date
//
// Each line is a keyword and a value.  Fields that a card does not name keep
// the values of the blank card, and numbers missing between the described
// cards become blank cards, so the file has a record at every place, the way
// cardsel grows a card file; "unwritten 5-90" leaves places as NUL bytes
// instead, the way cardview leaves the places it skips.  The full syntax is
// in usage_text() (tools/deck_usage.h).
#pragma once

#include <string_view>

#include "tools/deck.h"

namespace deck {

// Builds the records of a card file from a description.
ParseResult parse(std::string_view description);

}  // namespace deck
