// The values of a description: UTF-8 text in, Shift-JIS bytes out, and
// the bytes of a field shown as UTF-8 text again.
#include "tools/deck_codec.h"

#include <cstdint>
#include <cstdio>

#include "platform/sjis.h"

namespace deck {
namespace {

// ---- UTF-8 text in, Shift-JIS bytes out ----------------------------------

std::string code_point(char32_t u)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(u));
    return buf;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A byte given as \xNN at `pos`, or -1 when there is none.
int escaped_byte(std::string_view s, std::size_t pos)
{
    if (pos + 3 >= s.size() || s[pos] != '\\' || s[pos + 1] != 'x')
        return -1;
    const int hi = hex_digit(s[pos + 2]), lo = hex_digit(s[pos + 3]);
    return hi < 0 || lo < 0 ? -1 : hi << 4 | lo;
}

// The two characters whose CP932 code is an ASCII one, and what to write
// instead: the yen sign and the overline are stored as the backslash and the
// tilde, the way the machines showed those codes, and would come back as
// them.  (Other characters that CP932 reads back in another form, such as
// the wave dash as the full-width tilde, stay what they were meant to be.)
struct LookAlike {
    char32_t written, instead;
};
constexpr LookAlike kLookAlikes[] = {{U'\u00A5', U'\uFFE5'}, {U'\u203E', U'\uFFE3'}};

// The Shift-JIS bytes of a character that is not ASCII; empty, with the
// error saying why and what to write instead, when it has no code or would
// come back as an ASCII character, as the editor's copy of a document
// refuses it too.
std::string shift_jis_of(char32_t u, std::string& error)
{
    const std::string bytes = sjis::from_unicode(u);
    const std::string named = "\"" + sjis::utf8(u) + "\" (" + code_point(u) + ")";
    if (bytes.empty()) {
        error = named + " has no Shift-JIS (CP932) code";
        return {};
    }
    if (bytes.size() == 1 && static_cast<unsigned char>(bytes[0]) < 0x80) {
        const char32_t back = static_cast<unsigned char>(bytes[0]);
        error = named + " would come back as \"" + sjis::utf8(back) + "\" (" + code_point(back) +
                ") from Shift-JIS (CP932)";
        for (const LookAlike& l : kLookAlikes)
            if (l.written == u)
                error += ": write \"" + sjis::utf8(l.instead) + "\" (" + code_point(l.instead) +
                         ", full-width) instead";
        return {};
    }
    return bytes;
}

// ---- Shift-JIS bytes out to UTF-8 text ------------------------------------

void append_hex(std::string& out, unsigned char b)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02X", b);
    out += buf;
}

// The character of a code, when typing it back gives the same bytes; the
// PC-98 ruled lines and the duplicate codes of CP932 come back otherwise and
// are shown as \xNN so that a dump builds the same file again.
std::optional<std::string> printable(std::string_view bytes, std::uint16_t code)
{
    const char32_t u = sjis::to_unicode(code);
    if (u == 0 || u < 0x20 || sjis::from_unicode(u) != bytes)
        return std::nullopt;
    return sjis::utf8(u);
}


}  // namespace


// Turns a value as written in the description into the bytes of a field.
// A value wrapped in double quotes keeps its blanks; \\ is a backslash and
// \xNN a raw byte, which is how a dump shows what CP932 cannot.  \x00 ends
// the field's text; the bytes after it are kept behind the NUL, as an edit
// that shortened a text leaves them.  The error text is empty on success.
std::string encode_value(std::string_view value, std::string& out)
{
    if (!value.empty() && value.front() == '"') {
        if (value.size() < 2 || value.back() != '"')
            return "a value that begins with \" must end with \"";
        value = value.substr(1, value.size() - 2);
    }
    out.clear();
    for (std::size_t pos = 0; pos < value.size();) {
        if (value.substr(pos, 2) == "\\\\") {
            out += '\\';
            pos += 2;
            continue;
        }
        if (const int b = escaped_byte(value, pos); b >= 0) {
            out += static_cast<char>(b);
            pos += 4;
            continue;
        }
        const char32_t u = sjis::next_utf8(value, pos);
        if (u == sjis::kBadUtf8)
            return "the line is not valid UTF-8";
        if (u < 0x20 || u == 0x7F)
            return "control character " + code_point(u) + " in a field (write it as \\xNN)";
        if (u < 0x80) {
            out += static_cast<char>(u);
            continue;
        }
        std::string error;
        const std::string bytes = shift_jis_of(u, error);
        if (!error.empty())
            return error;
        out += bytes;
    }
    return {};
}

std::string shown(std::string_view bytes)
{
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char b = bytes[i];
        if (b == '\\') {
            out += "\\\\";
            continue;
        }
        const bool pair = sjis::is_lead_byte(b) && i + 1 < bytes.size() && sjis::is_trail_byte(bytes[i + 1]);
        const std::string_view ch = bytes.substr(i, pair ? 2 : 1);
        const auto code = static_cast<std::uint16_t>(
            pair ? b << 8 | static_cast<unsigned char>(bytes[i + 1]) : b);
        if (const auto text = printable(ch, code))
            out += *text;
        else
            for (const char c : ch)
                append_hex(out, c);
        i += ch.size() - 1;
    }
    const bool quote = bytes.empty() || bytes.front() == ' ' || bytes.back() == ' ' ||
                       bytes.front() == '"';
    return quote ? "\"" + out + "\"" : out;
}

ConvertResult to_shift_jis(std::string_view utf8_text)
{
    ConvertResult result;
    int line = 1;
    for (std::size_t pos = 0; pos < utf8_text.size();) {
        const char32_t u = sjis::next_utf8(utf8_text, pos);
        if (u == sjis::kBadUtf8)
            return {{}, ParseError{line, "the line is not valid UTF-8"}};
        if (u == '\n')
            ++line;
        if (u < 0x80) {
            result.bytes += static_cast<char>(u);
            continue;
        }
        std::string error;
        const std::string bytes = shift_jis_of(u, error);
        if (!error.empty())
            return {{}, ParseError{line, error}};
        result.bytes += bytes;
    }
    return result;
}

}  // namespace deck
