// The check of a card file: every record that the programs would misread,
// every link that leads nowhere, every card that nothing leads to, and every
// document that is not there.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/deck_read.h"

namespace deck {

struct Finding {
    long card;                   // the place of the record
    const char* kind;            // "damaged", "misplaced", "unterminated", ...
    std::string detail;          // a short UTF-8 text
    std::optional<int> choice;   // the choice it is about, where there is one
    std::optional<long> target;  // the number of the link's next card, where it is one
};

// The findings in the order of the cards, and within a card in the order of
// the record.  Documents are looked for in `documents`.
std::vector<Finding> check(const CardFile& deck, const Documents& documents);

// The check of a card file read a chunk at a time, keeping only the places
// and links of its cards: a deck's check needs memory for its links, not
// for its bytes.  The findings are those of the check above, with the
// number of stored cards; on a read that fails, only the error.
struct CheckResult {
    std::vector<Finding> findings;
    long stored = 0;
    std::string error;
};
CheckResult check(const RecordStream& file, const Documents& documents);

// A journal beside the card file `path` (kind "journal"): a store that a
// power cut or a crash ended half-way, whose cards the programs put back
// when they next open the file, or a journal cut short itself.  Its card is
// the first place the journal covers, 0 when it tells none.
std::optional<Finding> journal_finding(const std::string& path);

// "card NNNNNNN: KIND: detail", the control characters of the detail
// written as \xNN, so that the line is safe on a terminal.
std::string finding_line(const Finding& f);
// One JSON object with the fields card, kind, detail, and choice and target
// (both numbers) where the finding has them.
std::string finding_json(const Finding& f);

// A text as a JSON string, quotes included.  Bytes that are no UTF-8 become
// U+FFFD, so the result is always valid JSON.
std::string json_string(std::string_view text);

}  // namespace deck
