#include "host/keydecode.h"

#include <algorithm>
#include <cstdint>

namespace host {
namespace {

using K = HostKey;

constexpr unsigned char kEsc = 0x1B;

// A sequence that grows past this without ending is noise (a cat of a binary
// file into the terminal, say), not a key: it is dropped rather than waited on.
constexpr std::size_t kLongestSequence = 32;

// The keys of the terminals that people use: xterm and its followers (VTE,
// kitty, tmux, screen), the VT220 family, the Linux console and rxvt.  Where
// two of them send the same bytes for different keys, xterm's meaning wins:
// rxvt and the Linux console send ESC [ 23 ~ and ESC [ 24 ~ for Shift+F1 and
// Shift+F2, which are xterm's F11 and F12, so on those terminals Shift+F1 and
// Shift+F2 read as F11 and F12; their Shift+F3 to Shift+F10 (ESC [ 25 ~ and
// up) collide with nothing and keep their meaning.
const KeySequence kBuiltIn[] = {
    {"\x1b[A", K::up},         {"\x1b[B", K::down},
    {"\x1b[C", K::right},      {"\x1b[D", K::left},
    {"\x1bOA", K::up},         {"\x1bOB", K::down},
    {"\x1bOC", K::right},      {"\x1bOD", K::left},

    {"\x1b[5~", K::page_up},   {"\x1b[6~", K::page_down},
    {"\x1b[2~", K::insert},    {"\x1b[3~", K::del},
    {"\x1b[H", K::home},       {"\x1bOH", K::home},
    {"\x1b[1~", K::home},      {"\x1b[7~", K::home},
    {"\x1b[F", K::end},        {"\x1bOF", K::end},
    {"\x1b[4~", K::end},       {"\x1b[8~", K::end},

    {"\x1bOP", K::f1},         {"\x1bOQ", K::f2},
    {"\x1bOR", K::f3},         {"\x1bOS", K::f4},
    {"\x1b[11~", K::f1},       {"\x1b[12~", K::f2},
    {"\x1b[13~", K::f3},       {"\x1b[14~", K::f4},
    {"\x1b[[A", K::f1},        {"\x1b[[B", K::f2},
    {"\x1b[[C", K::f3},        {"\x1b[[D", K::f4},
    {"\x1b[[E", K::f5},        {"\x1b[15~", K::f5},
    {"\x1b[17~", K::f6},       {"\x1b[18~", K::f7},
    {"\x1b[19~", K::f8},       {"\x1b[20~", K::f9},
    {"\x1b[21~", K::f10},      {"\x1b[23~", K::f11},
    {"\x1b[24~", K::f12},

    {"\x1b[1;2P", K::shift_f1},  {"\x1bO2P", K::shift_f1},
    {"\x1b[1;2Q", K::shift_f2},  {"\x1bO2Q", K::shift_f2},
    {"\x1b[1;2R", K::shift_f3},  {"\x1bO2R", K::shift_f3},
    {"\x1b[1;2S", K::shift_f4},  {"\x1bO2S", K::shift_f4},
    {"\x1b[15;2~", K::shift_f5}, {"\x1b[17;2~", K::shift_f6},
    {"\x1b[18;2~", K::shift_f7}, {"\x1b[19;2~", K::shift_f8},
    {"\x1b[20;2~", K::shift_f9}, {"\x1b[21;2~", K::shift_f10},
    {"\x1b[25~", K::shift_f3},   {"\x1b[26~", K::shift_f4},
    {"\x1b[28~", K::shift_f5},   {"\x1b[29~", K::shift_f6},
    {"\x1b[31~", K::shift_f7},   {"\x1b[32~", K::shift_f8},
    {"\x1b[33~", K::shift_f9},   {"\x1b[34~", K::shift_f10},
    {"\x1b[Z", K::back_tab},

    // The numeric keypad in application mode, which keypad transmit turns
    // on in xterm: its keys still type what is printed on them, so that card
    // numbers can be entered there.
    {"\x1bOM", K::enter},
    {"\x1bOj", K::character, U'*'}, {"\x1bOk", K::character, U'+'},
    {"\x1bOl", K::character, U','}, {"\x1bOm", K::character, U'-'},
    {"\x1bOn", K::character, U'.'}, {"\x1bOo", K::character, U'/'},
    {"\x1bOp", K::character, U'0'}, {"\x1bOq", K::character, U'1'},
    {"\x1bOr", K::character, U'2'}, {"\x1bOs", K::character, U'3'},
    {"\x1bOt", K::character, U'4'}, {"\x1bOu", K::character, U'5'},
    {"\x1bOv", K::character, U'6'}, {"\x1bOw", K::character, U'7'},
    {"\x1bOx", K::character, U'8'}, {"\x1bOy", K::character, U'9'},
    {"\x1bOX", K::character, U'='},
};

// The control bytes that are keys of their own; every other byte below 0x20
// is a control character that the program sees as it is.  (ESC is read as
// the start of a sequence first.)  Enter comes as CR or, from a terminal
// that turns it into a line feed on input, as LF.
struct ControlKey {
    unsigned char byte;
    HostKey key;
};
constexpr ControlKey kControlKeys[] = {
    {0x0D, K::enter}, {0x0A, K::enter}, {0x09, K::tab}, {0x7F, K::backspace}, {0x08, K::backspace},
};

bool starts_with(const unsigned char* buf, std::size_t len, const std::string& s)
{
    return len >= s.size() && std::equal(s.begin(), s.end(), buf,
                                         [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
}

// buf is a beginning of s that stops short of its end.
bool is_proper_prefix(const unsigned char* buf, std::size_t len, const std::string& s)
{
    return len < s.size() && std::equal(buf, buf + len, s.begin(),
                                        [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); });
}

constexpr bool in(unsigned char b, unsigned char lo, unsigned char hi) { return b >= lo && b <= hi; }

// "row;col" with both numbers present and nothing else.
bool parse_row_col(std::string_view params, int* row, int* col)
{
    const auto semi = params.find(';');
    if (semi == std::string_view::npos || semi == 0 || semi + 1 == params.size())
        return false;
    int numbers[2] = {0, 0};
    const std::string_view parts[2] = {params.substr(0, semi), params.substr(semi + 1)};
    for (int i = 0; i < 2; ++i) {
        if (parts[i].size() > 4)
            return false;
        for (char c : parts[i]) {
            if (c < '0' || c > '9')
                return false;
            numbers[i] = numbers[i] * 10 + (c - '0');
        }
    }
    *row = numbers[0];
    *col = numbers[1];
    return true;
}

// An ESC that starts nothing the table knows.  Control sequences are taken
// by their grammar (parameters, intermediates, one final byte), so that an
// unknown key is swallowed whole instead of leaking its tail as typed text.
std::size_t decode_escape(const unsigned char* buf, std::size_t len, Decoded* out)
{
    if (len < 2)
        return 0;
    const bool csi = buf[1] == '[';
    if (!csi && buf[1] != 'O')
        return *out = Decoded{K::esc, kEsc}, 1;  // Esc, then a key typed after it

    std::size_t i = 2;
    if (csi && i < len && buf[i] == '[')
        return len < 4 ? 0 : (in(buf[3], 0x40, 0x7E) ? 4 : 3);  // the Linux console's ESC [ [ X
    while (i < len && in(buf[i], 0x30, 0x3F))
        ++i;
    while (csi && i < len && in(buf[i], 0x20, 0x2F))
        ++i;
    if (i >= kLongestSequence)
        return i;
    if (i == len)
        return 0;
    if (!in(buf[i], 0x40, 0x7E))
        return i;  // broken off: drop what came so far, the odd byte is read anew
    if (csi && buf[i] == 'R') {
        const std::string_view params(reinterpret_cast<const char*>(buf + 2), i - 2);
        Decoded report{K::position_report};
        if (parse_row_col(params, &report.row, &report.col))
            *out = report;
    }
    return i + 1;
}

// Which second bytes may follow a UTF-8 lead byte: the narrower ranges
// shut out overlong forms, the UTF-16 surrogates and code points past
// U+10FFFF.
struct Utf8Lead {
    unsigned char lo, hi;             // lead bytes of this row
    std::size_t length;               // bytes in the sequence
    unsigned char second_lo, second_hi;
};
constexpr Utf8Lead kUtf8Leads[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

std::size_t decode_utf8(const unsigned char* buf, std::size_t len, Decoded* out)
{
    const unsigned char lead = buf[0];
    if (lead < 0x80)
        return *out = Decoded{K::character, lead}, 1;
    const auto row = std::find_if(std::begin(kUtf8Leads), std::end(kUtf8Leads),
                                  [lead](const Utf8Lead& r) { return in(lead, r.lo, r.hi); });
    if (row == std::end(kUtf8Leads))
        return 1;  // a stray continuation byte or a byte that UTF-8 never uses
    char32_t ch = lead & (0x7F >> row->length);
    for (std::size_t i = 1; i < row->length; ++i) {
        if (i == len)
            return 0;
        const bool ok = i == 1 ? in(buf[i], row->second_lo, row->second_hi) : in(buf[i], 0x80, 0xBF);
        if (!ok)
            return i;  // cut short: the bytes so far are dropped, the next one is read anew
        ch = ch << 6 | (buf[i] & 0x3F);
    }
    *out = Decoded{K::character, ch};
    return row->length;
}

std::size_t decode_control(unsigned char byte, Decoded* out)
{
    *out = Decoded{K::control, byte};
    for (const auto& c : kControlKeys)
        if (c.byte == byte)
            out->key = c.key;
    return 1;
}

}  // namespace

KeyDecoder::KeyDecoder(std::vector<KeySequence> extra)
{
    // The terminal's own strings come first so that they win over a built-in
    // sequence with the same bytes.
    sequences_ = std::move(extra);
    std::erase_if(sequences_, [](const KeySequence& s) { return s.bytes.empty(); });
    sequences_.insert(sequences_.end(), std::begin(kBuiltIn), std::end(kBuiltIn));
}

std::size_t KeyDecoder::decode(const unsigned char* buf, std::size_t len, Decoded* out) const
{
    *out = Decoded{};
    if (len == 0)
        return 0;

    // A terminal sends a key's sequence in one go, so a complete match is
    // taken at once even when a longer sequence begins the same way.
    const KeySequence* best = nullptr;
    bool longer_possible = false;
    for (const auto& s : sequences_) {
        if (starts_with(buf, len, s.bytes) && (!best || s.bytes.size() > best->bytes.size()))
            best = &s;
        longer_possible = longer_possible || is_proper_prefix(buf, len, s.bytes);
    }
    if (best) {
        *out = Decoded{best->key, best->ch};
        return best->bytes.size();
    }
    if (longer_possible)
        return 0;

    const unsigned char b = buf[0];
    if (b == kEsc)
        return decode_escape(buf, len, out);
    if (b < 0x20 || b == 0x7F)
        return decode_control(b, out);
    return decode_utf8(buf, len, out);
}

PositionReply find_position_reply(std::string_view bytes)
{
    PositionReply reply;
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (reply.found || bytes[i] != '\x1b') {
            reply.others += bytes[i++];
            continue;
        }
        // Only ESC [ row ; col R is the reply: an ESC followed by anything
        // but "[" is a key, whatever comes after it.
        std::size_t end = i + 1;
        const bool csi = end < bytes.size() && bytes[end] == '[';
        if (csi)
            for (++end; end < bytes.size() && (in(bytes[end], '0', '9') || bytes[end] == ';');)
                ++end;
        if (end == bytes.size()) {
            // The bytes stop inside what may still become the reply.
            reply.partial = true;
            reply.others += bytes.substr(i);
            break;
        }
        const std::size_t params = i + 2;
        if (csi && bytes[end] == 'R' && parse_row_col(bytes.substr(params, end - params), &reply.row, &reply.col)) {
            reply.found = true;
            i = end + 1;
            continue;
        }
        reply.others += bytes[i++];
    }
    return reply;
}

bool ambiguous_is_wide(const PositionReply& reply) { return reply.found && reply.col == 3; }

}  // namespace host
