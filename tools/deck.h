// The deck description: a readable UTF-8 text that says what each card of a
// card file holds, and the translation between it and the file's bytes.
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
// the program itself grows a card file.  The full syntax is in usage_text().
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cards/CHKDATA.h"
#include "cards/card.h"

namespace deck {

inline constexpr int kRecordSize = CARD_SIZE;
inline constexpr int kHighestCard = HIGHEST_STORABLE_CARD;

using Record = std::array<char, kRecordSize>;

// The blank card numbered `number`: 42 blanks for the title and every text
// line, "00/00/00" for the date, "0000001" for every next card, 11 blanks for
// every name, each field closed by NULs.
Record blank_record(long number);

struct ParseError {
    int line;             // 1-based line of the description
    std::string message;  // what is wrong with it, in English
};

struct ParseResult {
    std::vector<Record> records;  // place 1 first; empty for an empty deck
    std::optional<ParseError> error;
};

// Builds the records of a card file from a description.
ParseResult parse(std::string_view description);

// Describes the records of a card file in the same format; building the
// description again gives the same bytes whenever every field holds its text,
// a NUL and nothing but NULs after it, as the deck builder writes them.
// Bytes that are not text CP932 can show are written as \xNN.
std::string dump(std::string_view file_bytes);

// A field's bytes as a description writes them: UTF-8, \xNN for what CP932
// cannot show, in double quotes when blanks at either end would be lost.
std::string shown(std::string_view field_bytes);

// Converts a UTF-8 text to Shift-JIS as it stands, line ends and tabs
// included.  Fails on the first line holding a character CP932 cannot hold,
// or malformed UTF-8.
struct ConvertResult {
    std::string bytes;
    std::optional<ParseError> error;
};
ConvertResult to_shift_jis(std::string_view utf8_text);

// The description of the format shown by --help.
std::string_view usage_text();

}  // namespace deck
