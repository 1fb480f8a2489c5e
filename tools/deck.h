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
// cardsel grows a card file; "unwritten 5-90" leaves places as NUL bytes
// instead, the way cardview leaves the places it skips.  The full syntax is
// in usage_text().
#pragma once

#include <array>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cards/card.h"
#include "cards/cardfile.h"

namespace deck {

inline constexpr int kRecordSize = CARD_SIZE;
// The highest card a card file holds: the last record whose place a 32-bit
// file position reaches.  (cardsel stores no card above 500, but cardview
// stores any of these, and a description holds whatever a file holds.)
inline constexpr long kHighestCard = static_cast<long>(LARGEST_RECORD_OFFSET / kRecordSize + 1);
static_assert(kHighestCard == 3253764);

using Record = std::array<char, kRecordSize>;

// The blank card numbered `number`: 42 blanks for the title and every text
// line, "00/00/00" for the date, "0000001" for every next card, 11 blanks for
// every name, each field closed by NULs.
Record blank_record(long number);

struct ParseError {
    int line;             // 1-based line of the description
    std::string message;  // what is wrong with it, in English
};

// A card file as a description gives it, kept by what it holds rather than
// byte for byte: a file may run to 3253764 places, most of them unwritten.
struct ParseResult {
    long places = 0;                                   // records in the file
    std::map<long, Record> cards;                      // the described cards by place
    std::vector<std::pair<long, long>> unwritten;      // runs of NUL places, first to last, in order
    std::optional<ParseError> error;

    // The record at `place` (from 1): a described card, NUL bytes in an
    // unwritten run, the blank card of the place otherwise.
    Record record_at(long place) const;
    // The whole file, for small decks.
    std::string bytes() const;
};

// Builds the records of a card file from a description.
ParseResult parse(std::string_view description);

// Writes the card file of `deck` into the open, empty file `fd` (named
// `path` in the error) and syncs it; an unwritten run stays a hole, so a
// far card takes no more disk than the cards before it.  The error text is
// empty on success.
std::string write_card_file(int fd, const std::string& path, const ParseResult& deck);

// Describes the records of a card file in the same format; building the
// description again gives the same bytes for every file whose fields each
// end in a NUL at their last byte, as both programs write them: the bytes
// an edit leaves behind a field's NUL are kept too.  Bytes that are not text
// CP932 can show are written as \xNN.
std::string dump(std::string_view file_bytes);

// The same for the open card file `fd` (named `path` in the error), written
// to `out` as it is read, passing over the file's holes.  The error text is
// empty on success.
std::string dump_file(int fd, const std::string& path, std::ostream& out);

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
