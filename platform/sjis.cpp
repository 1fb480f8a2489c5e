#include "platform/sjis.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "host/utf8.h"

namespace sjis {
namespace {

// The PC-98 ruled-line codes that CP932 left out.  They only ever come from
// the screen, so they convert one way: typed box characters become CP932's
// own codes in row 8.
struct BoxCode {
    std::uint16_t code;
    char32_t unicode;
};
constexpr BoxCode kPc98Boxes[] = {
    {0x86A3, U'─'}, {0x86A5, U'│'}, {0x86B1, U'┌'}, {0x86B5, U'┐'},
    {0x86B9, U'└'}, {0x86BD, U'┘'}, {0x86C5, U'├'}, {0x86CD, U'┤'},
    {0x86D5, U'┬'}, {0x86DD, U'┴'}, {0x86ED, U'┼'},
};

// One iconv conversion, opened once per thread and kept; iconv_t carries
// shift state, so threads must not share one.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to +
                                     ": " + std::strerror(errno));
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // The whole of `in` converted, or empty when iconv refuses any of it.
    std::string convert(const char* in, std::size_t len)
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buf[16];
        char* src = const_cast<char*>(in);
        char* dst = buf;
        std::size_t src_left = len, dst_left = sizeof buf;
        if (iconv(cd_, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1) ||
            src_left != 0)
            return {};
        return std::string(buf, dst);
    }

private:
    iconv_t cd_;
};

// Lead bytes 0x81-0x9F and 0xE0-0xFC, trail bytes 0x40-0x7E and 0x80-0xFC:
// 60 x 188 double-byte codes, numbered densely so the table stays small.
constexpr int kTrails = 188;
constexpr int kDoubleCodes = 60 * kTrails;

int double_index(std::uint16_t code)
{
    const int lead = code >> 8, trail = code & 0xFF;
    int li;
    if (lead >= 0x81 && lead <= 0x9F)
        li = lead - 0x81;
    else if (lead >= 0xE0 && lead <= 0xFC)
        li = lead - 0xE0 + 31;
    else
        return -1;
    int ti;
    if (trail >= 0x40 && trail <= 0x7E)
        ti = trail - 0x40;
    else if (trail >= 0x80 && trail <= 0xFC)
        ti = trail - 0x80 + 63;
    else
        return -1;
    return li * kTrails + ti;
}


char32_t decode_one_utf32(const std::string& bytes)
{
    if (bytes.size() != 4)
        return 0;
    char32_t u;
    std::memcpy(&u, bytes.data(), 4);
    return u;
}

// Every character the screen can hold, converted once: the renderer asks per
// cell, and a call into iconv per cell would dominate a redraw.
struct Tables {
    std::array<char32_t, 256> single{};
    std::array<char32_t, kDoubleCodes> pairs{};

    Tables()
    {
        Converter to_utf32("UTF-32LE", "CP932");
        for (int b = 0x20; b <= 0xDF; ++b) {
            if (b > 0x7E && b < 0xA1)
                continue;
            const char c = static_cast<char>(b);
            single[b] = decode_one_utf32(to_utf32.convert(&c, 1));
        }
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                const int i = double_index(static_cast<std::uint16_t>(lead << 8 | trail));
                if (i < 0)
                    continue;
                const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                pairs[i] = decode_one_utf32(to_utf32.convert(bytes, 2));
            }
        }
        for (const BoxCode& box : kPc98Boxes)
            pairs[double_index(box.code)] = box.unicode;
    }
};

const Tables& tables()
{
    static const Tables t;
    return t;
}

}  // namespace

char32_t to_unicode(std::uint16_t code)
{
    if (code < 0x100)
        return tables().single[code];
    const int i = double_index(code);
    return i < 0 ? 0 : tables().pairs[i];
}

std::string from_unicode(char32_t u)
{
    thread_local Converter from_utf32("CP932", "UTF-32LE");
    if (u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF))
        return {};
    char bytes[4];
    std::memcpy(bytes, &u, 4);
    return from_utf32.convert(bytes, 4);
}

// Control characters (0x00-0x1F, 0x7F) pass through both ways: texts such as
// documents keep their line ends and tabs.
std::string to_utf8(std::string_view sjis_text)
{
    std::string out;
    out.reserve(sjis_text.size() * 3 / 2);
    for (std::size_t i = 0; i < sjis_text.size(); ++i) {
        const std::uint8_t b = sjis_text[i];
        char32_t u = 0;
        if (b < 0x20 || b == 0x7F) {
            u = b;
        } else if (is_lead_byte(b) && i + 1 < sjis_text.size() &&
                   is_trail_byte(static_cast<std::uint8_t>(sjis_text[i + 1]))) {
            const std::uint8_t trail = sjis_text[++i];
            u = to_unicode(static_cast<std::uint16_t>(b << 8 | trail));
        } else {
            u = to_unicode(b);
        }
        out += u == 0 && b != 0 ? std::string("?") : utf8(u);
    }
    return out;
}

// Malformed bytes are passed over one at a time.
char32_t next_utf8(std::string_view s, std::size_t& pos)
{
    const unsigned char b0 = s[pos++];
    if (b0 < 0x80)
        return b0;
    int extra;
    char32_t u;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1, u = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, u = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, u = b0 & 0x07, min = 0x10000;
    } else {
        return kBadUtf8;
    }
    if (pos + extra > s.size())
        return kBadUtf8;
    for (int i = 0; i < extra; ++i) {
        const unsigned char b = s[pos + i];
        if ((b & 0xC0) != 0x80)
            return kBadUtf8;
        u = u << 6 | (b & 0x3F);
    }
    pos += extra;
    if (u < min || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF))
        return kBadUtf8;
    return u;
}


std::string from_utf8(std::string_view utf8_text)
{
    std::string out;
    out.reserve(utf8_text.size());
    for (std::size_t pos = 0; pos < utf8_text.size();) {
        const char32_t u = next_utf8(utf8_text, pos);
        if (u < 0x80)
            out += static_cast<char>(u);
        else if (u != kBadUtf8)
            out += from_unicode(u);
    }
    return out;
}

std::string utf8(char32_t u) { return host::utf8(u); }

}  // namespace sjis
