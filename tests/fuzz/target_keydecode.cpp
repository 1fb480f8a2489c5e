// The key decoder of the host terminal and the finder of the cursor
// position reply, over any bytes a terminal might send.
#include <string>
#include <string_view>

#include "fuzz/fuzz.h"
#include "host/keydecode.h"

namespace fuzz {
namespace {

using host::Decoded;
using host::HostKey;

constexpr const char* kName = "keydecode";

// Some strings a terminfo entry gives, among them ones that shadow or extend
// the built-in sequences.
const host::KeyDecoder& decoder()
{
    static const host::KeyDecoder d({
        {"\x1b[1~", HostKey::home},
        {"\x1b[4~", HostKey::end},
        {"\x1bOw", HostKey::character, U'7'},
        {"\x1b[[A", HostKey::f1},
        {"\x7f", HostKey::backspace},
        {"", HostKey::f9},
    });
    return d;
}

bool same(const Decoded& a, const Decoded& b)
{
    return a.key == b.key && a.ch == b.ch && a.row == b.row && a.col == b.col;
}

void check_key(const Decoded& d)
{
    if (d.key == HostKey::character && (d.ch > 0x10FFFF || (d.ch >= 0xD800 && d.ch <= 0xDFFF)))
        fuzz_fail(kName, "a character that is no code point: " + std::to_string(d.ch));
    if (d.key == HostKey::control && !(d.ch < 0x20 || d.ch == 0x7F))
        fuzz_fail(kName, "a control key for a printable byte");
    if (d.key == HostKey::position_report && (d.row < 0 || d.row > 9999 || d.col < 0 || d.col > 9999))
        fuzz_fail(kName, "a position report outside four digits");
}

// Decodes the bytes as the host terminal reads them.  Whatever the terminal
// sends, each call either makes progress within the bytes it was given or
// waits on a short unfinished sequence; and a key read from a shorter piece
// of the same bytes is the same key.
void decode_stream(const std::uint8_t* data, std::size_t size)
{
    const host::KeyDecoder& d = decoder();
    std::size_t pos = 0;
    while (pos < size) {
        const std::size_t left = size - pos;
        Decoded whole;
        const std::size_t n = d.decode(data + pos, left, &whole);
        if (n > left)
            fuzz_fail(kName, "a key longer than the bytes given");
        if (n == 0) {
            if (left > 32)
                fuzz_fail(kName, "waits on " + std::to_string(left) + " bytes");
            return;
        }
        check_key(whole);
        for (std::size_t cut = n; cut < left && cut < n + 2; ++cut) {
            Decoded part;
            const std::size_t m = d.decode(data + pos, cut, &part);
            if (m != 0 && (m != n || !same(part, whole)))
                fuzz_fail(kName, "a key read differently from a shorter piece of the same bytes");
        }
        pos += n;
    }
}

bool is_reply(std::string_view s, std::size_t at, std::size_t* length)
{
    if (s.compare(at, 2, "\x1b[") != 0)
        return false;
    std::size_t i = at + 2;
    const std::size_t row_start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i;
    if (i == row_start || i - row_start > 4 || i >= s.size() || s[i] != ';')
        return false;
    const std::size_t col_start = ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i;
    if (i == col_start || i - col_start > 4 || i >= s.size() || s[i] != 'R')
        return false;
    *length = i + 1 - at;
    return true;
}

// The reply, when one is found, is a whole ESC [ row ; col R of the bytes,
// and every other byte is passed on in order.
void find_reply(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const host::PositionReply reply = host::find_position_reply(bytes);
    if (!reply.found) {
        if (reply.others != bytes)
            fuzz_fail(kName, "bytes lost although no reply was found");
        return;
    }
    std::size_t at = 0;
    while (at < reply.others.size() && at < bytes.size() && reply.others[at] == bytes[at])
        ++at;
    // The reply starts where the bytes passed on part from the input; when
    // the two agree to the end of what was passed on, it may start earlier.
    for (std::size_t start = at + 1; start-- > 0;) {
        std::size_t length = 0;
        if (start < bytes.size() && is_reply(bytes, start, &length) &&
            reply.others.compare(0, start, bytes.substr(0, start)) == 0 &&
            reply.others.substr(start) == bytes.substr(start + length)) {
            const std::string row(bytes.substr(start + 2, bytes.find(';', start) - start - 2));
            if (std::stoi(row) != reply.row)
                fuzz_fail(kName, "the reply's row is not the one in the bytes");
            return;
        }
    }
    fuzz_fail(kName, "a position reply found where the bytes hold none");
}

void run(const std::uint8_t* data, std::size_t size)
{
    decode_stream(data, size);
    find_reply(data, size);
}

}  // namespace

const Target key_decoder_target = {
    kName,
    run,
    {"\x1b", "\x1b[", "\x1bO", "\x1b[[", "~", ";", "R", "1;2", "24;80R", "\x1b[6n", "\xe3\x81\x82",
     "\x1b[1;2R", "\x1b[15;2~", "\x1b[Z", "\xf0\x9f\x98\x80", "\r", "\x7f"},
    256,
};

}  // namespace fuzz
