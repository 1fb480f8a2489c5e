// The Shift-JIS codec of the machine: CP932 through glibc's iconv, plus the
// PC-98's own ruled-line codes 0x86A3..0x86ED, which CP932 does not have.
//
// Text inside the system stays Shift-JIS bytes; only what goes to and comes
// from the host terminal (the screen's frame, typed keys) and the command
// interpreter is converted, and only for showing or typing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sjis {

// Byte classes of Shift-JIS (CP932): a lead byte starts a double-byte
// character, whose second byte is a trail byte.
constexpr bool is_lead_byte(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
constexpr bool is_trail_byte(std::uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// The Unicode character of one Shift-JIS character: a single byte
// (0x20-0x7E, or 0xA1-0xDF for half-width katakana), or a double-byte code
// lead << 8 | trail.  0 when the code stands for no character.
char32_t to_unicode(std::uint16_t code);

// The CP932 bytes of a Unicode character; empty when CP932 cannot hold it.
// Box characters give CP932's own codes, never the PC-98 ones.
std::string from_unicode(char32_t u);

// Whole texts.  Characters without a counterpart become "?" one way and are
// dropped the other way; control characters (line ends, tabs) pass through.
std::string to_utf8(std::string_view sjis_text);
std::string from_utf8(std::string_view utf8_text);

// Decodes the UTF-8 character at `pos` and moves past it.  Malformed bytes
// give kBadUtf8 and are passed over one at a time.
inline constexpr char32_t kBadUtf8 = 0xFFFFFFFF;
char32_t next_utf8(std::string_view s, std::size_t& pos);

// UTF-8 encoding of one character (the host terminal's encoder).
std::string utf8(char32_t u);

}  // namespace sjis
