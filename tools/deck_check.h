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
    std::optional<std::string> target;  // the link's next card, where it applies
};

// The findings in the order of the cards, and within a card in the order of
// the record.  Documents are looked for in `documents_dir`.
std::vector<Finding> check(const CardFile& deck, const std::string& documents_dir);

// A journal beside the card file `path` (kind "journal"): a store that a
// power cut or a crash ended half-way, whose cards the programs put back
// when they next open the file, or a journal cut short itself.  Its card is
// the first place the journal covers, 0 when it tells none.
std::optional<Finding> journal_finding(const std::string& path);

// "card NNNNNNN: KIND: detail"
std::string finding_line(const Finding& f);
// One JSON object with the fields card, kind, detail, and choice and target
// where the finding has them.
std::string finding_json(const Finding& f);

// A text as a JSON string, quotes included.  Bytes that are no UTF-8 become
// U+FFFD, so the result is always valid JSON.
std::string json_string(std::string_view text);

}  // namespace deck
