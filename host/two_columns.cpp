#include "host/two_columns.h"

#include "host/eawidth.h"
#include "host/utf8.h"

namespace host {
namespace {

// Box characters whose stroke runs on to the right, and the stroke that
// carries it through the second column.
struct RightStroke {
    char32_t box, stroke;
};
constexpr RightStroke kRightStrokes[] = {
    {U'─', U'─'}, {U'┌', U'─'}, {U'└', U'─'}, {U'├', U'─'}, {U'┬', U'─'}, {U'┴', U'─'},
    {U'┼', U'─'}, {U'┠', U'─'}, {U'┰', U'─'}, {U'┸', U'─'}, {U'╂', U'─'},
    {U'━', U'━'}, {U'┏', U'━'}, {U'┗', U'━'}, {U'┣', U'━'}, {U'┳', U'━'}, {U'┻', U'━'},
    {U'╋', U'━'}, {U'┝', U'━'}, {U'┯', U'━'}, {U'┷', U'━'}, {U'┿', U'━'},
};

// The bytes of the UTF-8 character that starts at `at`: its lead byte and
// the continuation bytes after it.  The text comes from the system's own
// conversion, so it is well formed; a stray byte stands alone.
std::size_t length_at(std::string_view s, std::size_t at)
{
    std::size_t end = at + 1;
    while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80)
        ++end;
    return end - at;
}

char32_t code_point(std::string_view bytes)
{
    const unsigned char lead = bytes[0];
    if (bytes.size() == 1)
        return lead;
    char32_t u = lead & (0x7F >> bytes.size());
    for (std::size_t i = 1; i < bytes.size(); ++i)
        u = u << 6 | (static_cast<unsigned char>(bytes[i]) & 0x3F);
    return u;
}

}  // namespace

char32_t second_column_of(char32_t ch)
{
    for (const RightStroke& r : kRightStrokes)
        if (r.box == ch)
            return r.stroke;
    return U' ';
}

std::string in_two_columns(std::string_view utf8_line, bool ambiguous_wide)
{
    if (ambiguous_wide)
        return std::string(utf8_line);
    std::string out;
    out.reserve(utf8_line.size());
    for (std::size_t at = 0; at < utf8_line.size();) {
        const std::string_view bytes = utf8_line.substr(at, length_at(utf8_line, at));
        out += bytes;
        if (const char32_t u = code_point(bytes); east_asian_width(u) == Width::ambiguous)
            append_utf8(out, second_column_of(u));
        at += bytes.size();
    }
    return out;
}

}  // namespace host
