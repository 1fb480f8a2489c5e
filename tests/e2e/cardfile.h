// The card file as the tests read it: 660-byte records of 27 NUL-terminated
// fields, card n at byte (n - 1) * 660.  The layout is the record's own
// (cards/card.h), whose offsets are checked there at compile time.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cards/card.h"

namespace e2e {

inline constexpr int kRecordSize = CARD_SIZE;

// The blank card numbered `number`, byte for byte.
std::string blank_record(int number);

// Record `number` (from 1) of the file's bytes; empty when the file is
// shorter.
std::string record_at(std::string_view file, int number);

// The fields of a record as (name, text up to its first NUL).
using FieldTexts = std::vector<std::pair<std::string, std::string>>;
FieldTexts field_texts(std::string_view record);
void set_field(FieldTexts& fields, std::string_view name, std::string text);

// The names of the fields whose last byte is not NUL.
std::vector<std::string> unterminated_fields(std::string_view record);

std::string read_file(const std::filesystem::path& path);

}  // namespace e2e
