// A deck: the card file that a description gives (tools/deck_parse.h),
// kept by what its places hold rather than byte for byte, and the writing
// of it as a card file.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cards/card.h"

namespace deck {

inline constexpr int kRecordSize = CARD_SIZE;

using Record = std::array<char, kRecordSize>;

// The blank card numbered `number`: 42 blanks for the title and every text
// line, "00/00/00" for the date, "0000001" for every next card, 11 blanks for
// every name, each field closed by NULs.
Record blank_record(long number);

// What is wrong with a line of a text the tools read.
struct ParseError {
    int line;             // 1-based line of the text
    std::string message;  // what is wrong with it, in English
};

// A card file as a description gives it, kept by what it holds rather than
// byte for byte: a file may run to LAST_PLACED_CARD places, most of them
// unwritten.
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

// Writes the card file of `deck` into the open, empty file `fd` (named
// `path` in the error) and syncs it; an unwritten run stays a hole, so a
// far card takes no more disk than the cards before it.  The error text is
// empty on success.
std::string write_card_file(int fd, const std::string& path, const ParseResult& deck);

// Records are written and read this many at a time.
inline constexpr long kChunkRecords = 1024;

// "cannot WHAT PATH: " and the reason errno gives, for a read or a write
// of a card file that failed.
std::string cannot(const char* what, const std::string& path);

}  // namespace deck
