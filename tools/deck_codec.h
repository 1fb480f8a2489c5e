// The values of a description: the UTF-8 text of a field turned into its
// Shift-JIS bytes, and a field's bytes shown as such a text again.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tools/deck.h"

namespace deck {

// Turns a value as written in the description into the bytes of a field:
// UTF-8 converted to Shift-JIS, \\ a backslash and \xNN a raw byte, and a
// value in double quotes keeps its blanks.  The error text is empty on
// success.
std::string encode_value(std::string_view value, std::string& out);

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

}  // namespace deck
