#include "tools/deck_read.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <thread>

#include "platform/dos.h"
#include "platform/sjis.h"
#include "platform/whole_file.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace deck {
namespace {

// The bytes 8 to 659 of every blank card: they do not depend on its number.
const std::string& blank_body()
{
    static const std::string body = [] {
        const c_data card = blank_card_numbered(1);
        const char* bytes = reinterpret_cast<const char*>(&card);
        return std::string(bytes + sizeof card.CARD_NO, CARD_SIZE - sizeof card.CARD_NO);
    }();
    return body;
}

// A field's text within a record: up to its NUL, never its last byte.
std::string_view text_of(const char* record, const card_field& f)
{
    const char* start = record + f.offset;
    return {start, strnlen(start, f.width - 1)};
}

bool all_zero(const char* bytes, std::size_t size)
{
    return std::all_of(bytes, bytes + size, [](char c) { return c == '\0'; });
}

// Every code of one or two bytes that stands for a character, one bit each,
// made once from the codec: the check asks for every character of a deck.
class Characters {
public:
    Characters()
    {
        for (std::uint32_t code = 0x20; code <= 0xFFFF; ++code) {
            const bool pair = code > 0xFF;
            const bool shaped = pair ? sjis::is_lead_byte(code >> 8) && sjis::is_trail_byte(code & 0xFF)
                                     : code <= 0x7E || (code >= 0xA1 && code <= 0xDF);
            if (shaped && (code <= 0x7E || sjis::to_unicode(static_cast<std::uint16_t>(code)) != 0))
                bits_[code >> 6] |= std::uint64_t{1} << (code & 63);
        }
    }
    bool has(std::uint32_t code) const { return bits_[code >> 6] >> (code & 63) & 1; }

private:
    std::array<std::uint64_t, 65536 / 64> bits_{};
};

const Characters& characters()
{
    static const Characters table;
    return table;
}

// The bytes of a record sorted into the classes that the reading of its
// fields asks about, one bit per byte (bit i of word w for byte 64w + i),
// with a spare word of zeros past the end, so that any field's bits are
// taken from two words.  The bytes are sorted many at once, and the fields
// read from the bits: most of a deck's bytes are text, and a look at each
// byte by itself left the check far behind the read of the file.
constexpr std::size_t kRecordWords = (CARD_SIZE + 63) / 64;
constexpr std::size_t kWords = kRecordWords + 1;
using Words = std::array<std::uint64_t, kWords>;
struct ByteClasses {
    Words nul;     // 0x00
    Words space;   // 0x20
    Words odd;     // neither NUL nor printable ASCII
    Words lead;    // 0x81-0x9F, 0xE0-0xFC: starts a pair
    Words single;  // 0x20-0x7E, 0xA1-0xDF: a character alone
    Words trail;   // 0x40-0x7E, 0x80-0xFC: may end a pair
    Words full;    // leads a row of characters without a gap
};
static_assert(sjis::is_lead_byte(0x81) && sjis::is_lead_byte(0x9F) && sjis::is_lead_byte(0xE0) &&
              sjis::is_lead_byte(0xFC) && !sjis::is_lead_byte(0x80) && !sjis::is_lead_byte(0xA0) &&
              !sjis::is_lead_byte(0xDF) && !sjis::is_lead_byte(0xFD));
static_assert(sjis::is_trail_byte(0x40) && sjis::is_trail_byte(0x7E) && sjis::is_trail_byte(0x80) &&
              sjis::is_trail_byte(0xFC) && !sjis::is_trail_byte(0x3F) && !sjis::is_trail_byte(0x7F) &&
              !sjis::is_trail_byte(0xFD));

// The lead bytes whose every pair with a trail byte is a character: the
// kanji and the rows that the codec maps whole.  A pair led by one of them
// needs no look into the table of characters; they lie in a few ranges.
struct LeadRange {
    int lo, hi;
};
struct FullRows {
    LeadRange ranges[16];  // a pair led by a full row beyond these is looked up
    int count = 0;
#if defined(__SSE2__)
    __m128i low[16], span[16];  // each range's lowest byte, and its span, in every byte
#endif
};
const FullRows& full_rows()
{
    static const FullRows rows = [] {
        FullRows r;
        const Characters& chars = characters();
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            bool full = sjis::is_lead_byte(static_cast<std::uint8_t>(lead));
            for (int trail = 0x40; full && trail <= 0xFC; ++trail)
                full = !sjis::is_trail_byte(static_cast<std::uint8_t>(trail)) ||
                       chars.has(static_cast<std::uint32_t>(lead << 8 | trail));
            if (!full)
                continue;
            if (r.count > 0 && r.ranges[r.count - 1].hi == lead - 1)
                r.ranges[r.count - 1].hi = lead;
            else if (r.count < static_cast<int>(std::size(r.ranges)))
                r.ranges[r.count++] = {lead, lead};
        }
#if defined(__SSE2__)
        for (int i = 0; i < r.count; ++i) {
            r.low[i] = _mm_set1_epi8(static_cast<char>(r.ranges[i].lo));
            r.span[i] = _mm_set1_epi8(static_cast<char>(r.ranges[i].hi - r.ranges[i].lo));
        }
#endif
        return r;
    }();
    return rows;
}

#if defined(__SSE2__)
// The bytes of v from lo to hi, as a mask of 16 bits.
[[gnu::always_inline]] inline std::uint64_t in_range(__m128i v, int lo, int hi)
{
    const __m128i x = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(lo)));
    const __m128i top = _mm_set1_epi8(static_cast<char>(hi - lo));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(x, top), x)));
}

[[gnu::always_inline]] inline __m128i block_at(const char* bytes)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

// NUL, blanks, and the bytes that are neither NUL nor printable ASCII.
[[gnu::always_inline]] inline void sort_plain(const char* bytes, std::uint64_t& nul, std::uint64_t& space,
                                              std::uint64_t& odd)
{
    const __m128i v = block_at(bytes);
    nul = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
    space = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
    odd = ~(nul | in_range(v, 0x20, 0x7E)) & 0xFFFF;
}

// A block of NULs and printable ASCII alone: every byte but NUL is a
// character, and those from 0x40 may end a pair.
[[gnu::always_inline]] inline void sort_ascii(const char* bytes, std::uint64_t& single, std::uint64_t& trail)
{
    const __m128i v = block_at(bytes);
    single = ~static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128()))) & 0xFFFF;
    trail = in_range(v, 0x40, 0x7E);
}

[[gnu::always_inline]] inline void sort_text(const char* bytes, const FullRows& rows, std::uint64_t& lead,
                                             std::uint64_t& single, std::uint64_t& trail, std::uint64_t& full)
{
    const __m128i v = block_at(bytes);
    lead = in_range(v, 0x81, 0x9F) | in_range(v, 0xE0, 0xFC);
    single = in_range(v, 0x20, 0x7E) | in_range(v, 0xA1, 0xDF);
    trail = in_range(v, 0x40, 0x7E) | in_range(v, 0x80, 0xFC);
    full = 0;
    for (int i = 0; i < rows.count; ++i) {
        const __m128i x = _mm_sub_epi8(v, rows.low[i]);
        full |= static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(x, rows.span[i]), x)));
    }
}
#else
template <typename Is>
std::uint64_t bytes_that(const char* bytes, Is is)
{
    std::uint64_t mask = 0;
    for (int i = 0; i < 16; ++i)
        mask |= static_cast<std::uint64_t>(is(static_cast<std::uint8_t>(bytes[i]))) << i;
    return mask;
}

void sort_plain(const char* bytes, std::uint64_t& nul, std::uint64_t& space, std::uint64_t& odd)
{
    nul = bytes_that(bytes, [](std::uint8_t b) { return b == 0; });
    space = bytes_that(bytes, [](std::uint8_t b) { return b == ' '; });
    odd = bytes_that(bytes, [](std::uint8_t b) { return b != 0 && (b < 0x20 || b > 0x7E); });
}

void sort_ascii(const char* bytes, std::uint64_t& single, std::uint64_t& trail)
{
    single = bytes_that(bytes, [](std::uint8_t b) { return b != 0; });
    trail = bytes_that(bytes, [](std::uint8_t b) { return b >= 0x40 && b <= 0x7E; });
}

void sort_text(const char* bytes, const FullRows& rows, std::uint64_t& lead, std::uint64_t& single,
               std::uint64_t& trail, std::uint64_t& full)
{
    lead = bytes_that(bytes, sjis::is_lead_byte);
    single = bytes_that(bytes, [](std::uint8_t b) { return (b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF); });
    trail = bytes_that(bytes, sjis::is_trail_byte);
    full = bytes_that(bytes, [&](std::uint8_t b) {
        for (int i = 0; i < rows.count; ++i)
            if (b >= rows.ranges[i].lo && b <= rows.ranges[i].hi)
                return true;
        return false;
    });
}
#endif

#if defined(__x86_64__)
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw")
// The bytes of v from lo to hi, as a mask of 64 bits.
inline std::uint64_t in_range_64(__m512i v, int lo, int hi)
{
    return _mm512_cmple_epu8_mask(_mm512_sub_epi8(v, _mm512_set1_epi8(static_cast<char>(lo))),
                                  _mm512_set1_epi8(static_cast<char>(hi - lo)));
}

// The classes of a record's bytes on a processor with 64-byte vectors: a
// word of them at once, each class one comparison or two.  The last word
// reaches past the record; its load takes the record's bytes alone.
void sort_bytes_wide(ByteClasses& c, const char* record)
{
    const FullRows& rows = full_rows();
    for (std::size_t w = 0; w < kRecordWords; ++w) {
        const std::size_t left = CARD_SIZE - w * 64;
        const __mmask64 inside = left >= 64 ? ~__mmask64{0} : (__mmask64{1} << left) - 1;
        const __m512i v = _mm512_maskz_loadu_epi8(inside, record + w * 64);
        const std::uint64_t nul = _mm512_cmpeq_epi8_mask(v, _mm512_setzero_si512());
        const std::uint64_t ascii = in_range_64(v, 0x20, 0x7E);
        c.nul[w] = nul;
        c.space[w] = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(' '));
        c.odd[w] = ~(nul | ascii);
        if (c.odd[w] == 0) {
            c.lead[w] = c.full[w] = 0;
            c.single[w] = ascii;
            c.trail[w] = in_range_64(v, 0x40, 0x7E);
            continue;
        }
        c.lead[w] = in_range_64(v, 0x81, 0x9F) | in_range_64(v, 0xE0, 0xFC);
        c.single[w] = ascii | in_range_64(v, 0xA1, 0xDF);
        c.trail[w] = in_range_64(v, 0x40, 0x7E) | in_range_64(v, 0x80, 0xFC);
        std::uint64_t full = 0;
        for (int i = 0; i < rows.count; ++i)
            full |= in_range_64(v, rows.ranges[i].lo, rows.ranges[i].hi);
        c.full[w] = full;
    }
    c.nul[kWords - 1] = c.space[kWords - 1] = c.odd[kWords - 1] = 0;
    c.lead[kWords - 1] = c.single[kWords - 1] = c.trail[kWords - 1] = c.full[kWords - 1] = 0;
}
#pragma GCC pop_options
#endif

// The classes of a record's bytes, sixteen at a time and a word of 64 at
// a time.  Those that only Shift-JIS text needs are sorted only when a byte
// is neither NUL nor printable ASCII, which most records of most decks
// hold none of.  The last block reaches past the record, and is copied.
void sort_bytes(ByteClasses& c, const char* record, Vectors vectors)
{
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx512bw");
    if (wide && vectors == Vectors::widest)
        return sort_bytes_wide(c, record);
#endif
    constexpr std::size_t whole = CARD_SIZE / 16 * 16;
    char last[16] = {};
    std::memcpy(last, record + whole, CARD_SIZE - whole);
    const auto block = [&](std::size_t at) { return at == whole ? last : record + at; };
    std::uint64_t any_odd = 0;
    for (std::size_t w = 0; w * 64 < CARD_SIZE; ++w) {
        std::uint64_t nul = 0, space = 0, odd = 0;
        for (std::size_t at = w * 64; at < w * 64 + 64 && at < CARD_SIZE; at += 16) {
            std::uint64_t n, b, o;
            sort_plain(block(at), n, b, o);
            nul |= n << (at % 64);
            space |= b << (at % 64);
            odd |= o << (at % 64);
        }
        c.nul[w] = nul;
        c.space[w] = space;
        c.odd[w] = odd;
        any_odd |= odd;
    }
    c.nul[kWords - 1] = c.space[kWords - 1] = c.odd[kWords - 1] = 0;
    if (any_odd == 0)
        return;
    const FullRows& rows = full_rows();
    for (std::size_t w = 0; w * 64 < CARD_SIZE; ++w) {
        std::uint64_t lead = 0, single = 0, trail = 0, full = 0;
        for (std::size_t at = w * 64; at < w * 64 + 64 && at < CARD_SIZE; at += 16) {
            std::uint64_t l = 0, s, t, f = 0;
            if ((c.odd[w] >> (at % 64) & 0xFFFF) != 0)
                sort_text(block(at), rows, l, s, t, f);
            else
                sort_ascii(block(at), s, t);
            lead |= l << (at % 64);
            single |= s << (at % 64);
            trail |= t << (at % 64);
            full |= f << (at % 64);
        }
        c.lead[w] = lead;
        c.single[w] = single;
        c.trail[w] = trail;
        c.full[w] = full;
    }
    c.lead[kWords - 1] = c.single[kWords - 1] = c.trail[kWords - 1] = c.full[kWords - 1] = 0;
}

// The `width` bits of a class from byte `at` on (width at most 63).
std::uint64_t bits_at(const std::uint64_t* words, std::size_t at, std::size_t width)
{
    const std::size_t w = at / 64, shift = at % 64;
    const std::uint64_t low = words[w] >> shift, high = (words[w + 1] << 1) << (63 - shift);
    return (low | high) & ((std::uint64_t{1} << width) - 1);
}

constexpr std::uint64_t kEvenBytes = 0x5555555555555555;

// The first and the last byte of every field: a field's text runs from its
// first byte to its first NUL, and never takes its last byte.
struct FieldEdges {
    Words first{}, last{};
};
constexpr FieldEdges field_edges()
{
    FieldEdges e;
    for (const card_field& f : CARD_FIELDS) {
        e.first[f.offset / 64] |= std::uint64_t{1} << (f.offset % 64);
        const std::size_t end = f.offset + f.width - 1;
        e.last[end / 64] |= std::uint64_t{1} << (end % 64);
    }
    return e;
}
constexpr FieldEdges kEdges = field_edges();

// Shifts and sums over the 660 bits of a record, byte 0 the lowest.
Words shifted_up(const Words& a)
{
    Words r{};
    for (std::size_t w = 0; w < kRecordWords; ++w)
        r[w] = a[w] << 1 | (w > 0 ? a[w - 1] >> 63 : 0);
    return r;
}
Words shifted_down(const Words& a)
{
    Words r{};
    for (std::size_t w = 0; w < kRecordWords; ++w)
        r[w] = a[w] >> 1 | a[w + 1] << 63;
    return r;
}
Words sum(const Words& a, const Words& b, bool carry = false)
{
    Words r{};
    for (std::size_t w = 0; w < kRecordWords; ++w) {
        const bool over = __builtin_add_overflow(a[w], b[w], &r[w]);
        carry = __builtin_add_overflow(r[w], std::uint64_t{carry}, &r[w]) || over;
    }
    return r;
}
// a - b as a + ~b + 1.
Words difference(const Words& a, const Words& b)
{
    Words not_b{};
    for (std::size_t w = 0; w < kRecordWords; ++w)
        not_b[w] = ~b[w];
    return sum(a, not_b, true);
}

// The bytes of the record that are text: from each field's first byte up
// to its first NUL or its last byte, whichever comes first.  Subtracting
// the first byte borrows through the field up to that stop, and no
// further, so every field is found at once.
Words text_bytes(const ByteClasses& c)
{
    Words stops{};
    for (std::size_t w = 0; w < kRecordWords; ++w)
        stops[w] = c.nul[w] | kEdges.last[w];
    Words text = difference(stops, kEdges.first);
    for (std::size_t w = 0; w < kRecordWords; ++w)
        text[w] &= ~stops[w];
    return text;
}

// The bytes of the record's texts that start no character, and bytes past
// such a byte in its field; none when every text is Shift-JIS.  The
// characters of all fields are found at once: within a run of bytes that
// may lead a pair, counted from a byte that cannot, the pairs start at
// every second byte, as the reading from the start would find them (no
// run crosses a field, whose last byte is never text).  Where a run starts
// is found by adding its first bit, which carries through the runs that
// start on an even byte.
Words bad_bytes(const ByteClasses& c, const Words& text, const char* record)
{
    Words lead{}, bad{};
    std::uint64_t any = 0;
    for (std::size_t w = 0; w < kRecordWords; ++w) {
        any |= c.odd[w] & text[w];
        lead[w] = c.lead[w] & text[w];
    }
    if (any == 0)
        return bad;
    const Words before = shifted_up(lead);
    Words even_starts{};
    for (std::size_t w = 0; w < kRecordWords; ++w)
        even_starts[w] = lead[w] & ~before[w] & kEvenBytes;
    const Words carried = sum(lead, even_starts);
    Words leads{};
    for (std::size_t w = 0; w < kRecordWords; ++w) {
        const std::uint64_t odd_runs = carried[w] & lead[w];
        leads[w] = ((lead[w] & ~odd_runs) & kEvenBytes) | (odd_runs & ~kEvenBytes);
    }
    const Words trails = shifted_up(leads);
    const Words text_after = shifted_down(text);
    Words bad_trail{};
    for (std::size_t w = 0; w < kRecordWords; ++w)
        bad_trail[w] = trails[w] & text[w] & ~c.trail[w];
    const Words bad_trail_lead = shifted_down(bad_trail);
    const Words trail_after = shifted_down(c.trail);
    const Characters& chars = characters();
    const auto* bytes = reinterpret_cast<const unsigned char*>(record);
    for (std::size_t w = 0; w < kRecordWords; ++w) {
        bad[w] = (text[w] & ~(leads[w] | trails[w]) & ~c.single[w]) | (leads[w] & ~text_after[w]) | bad_trail_lead[w];
        for (std::uint64_t pairs = leads[w] & ~c.full[w] & trail_after[w] & text_after[w]; pairs != 0;
             pairs &= pairs - 1) {
            const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(pairs));
            bad[w] |= static_cast<std::uint64_t>(!chars.has(static_cast<std::uint32_t>(bytes[i]) << 8 | bytes[i + 1]))
                      << (i % 64);
        }
    }
    return bad;
}

// The number of a number field when its text is seven digits: the text
// stops at the first byte that is no digit, so seven digits are there
// exactly when the first seven bytes are digits.
std::optional<long> number_in(const char* field) { return seven_digit_number({field, CARD_NUMBER_DIGITS}); }

// Below this many records the file is read on one thread.
constexpr long kRecordsPerThread = 1 << 15;
constexpr long kMostThreads = 16;
constexpr long kRecordsPerRead = RecordStream::kChunk;

}  // namespace

namespace {

// The characters that no drawing, markup or terminal may receive as they
// stand: C0 controls, DEL and C1 controls, and bytes that are no UTF-8.
bool is_control(char32_t u) { return u == sjis::kBadUtf8 || u < 0x20 || (u >= 0x7F && u < 0xA0); }

// The text with every control replaced by what `replace` makes of its bytes.
template <typename Replace>
std::string replacing_controls(std::string_view text, Replace replace)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        if (is_control(sjis::next_utf8(text, pos)))
            replace(out, text.substr(start, pos - start));
        else
            out.append(text, start, pos - start);
    }
    return out;
}

}  // namespace

std::string without_controls(std::string_view text)
{
    return replacing_controls(text, [](std::string& out, std::string_view) { out += "\xEF\xBF\xBD"; });
}

std::string terminal_safe(std::string_view text)
{
    return replacing_controls(text, [](std::string& out, std::string_view bytes) { out += hex_bytes(bytes); });
}

std::string hex_bytes(std::string_view bytes)
{
    std::string out;
    for (const char c : bytes) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(c));
        out += buf;
    }
    return out;
}

std::optional<Documents> Documents::open(const std::string& dir, std::string& error)
{
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(dir.c_str(), nullptr), &std::free);
    struct stat st {};
    const int err = real == nullptr ? errno : ::stat(real.get(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (err != 0) {
        error = "the documents' directory " + dir + " cannot be used: " + std::strerror(err);
        return std::nullopt;
    }
    return Documents(dir, real.get());
}

namespace {

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

// The file is first opened as a place only (O_PATH), which neither blocks on
// a FIFO nor wakes a device.  It lies inside the directory when its real
// path does and that path still leads to the same file; a read then opens
// that real path, without following a link put there since, and takes it
// only when it is still the same file.
Documents::Lookup Documents::find(std::string_view sjis_name) const
{
    const std::string name = dos::host_name(std::string(sjis_name).c_str());
    if (name.empty())
        return {};
    const std::string path = name.front() == '/' ? name : real_ + "/" + name;
    const int place = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (place < 0)
        return {};
    Lookup result{Status::outside};
    struct stat opened {}, there {};
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    const std::string inside = real_ == "/" ? real_ : real_ + "/";
    if (::fstat(place, &opened) == 0 && real != nullptr && std::string_view(real.get()).starts_with(inside) &&
        ::stat(real.get(), &there) == 0 && same_file(opened, there)) {
        result.status = S_ISREG(opened.st_mode) ? Status::found : Status::not_a_file;
        if (result.status == Status::found) {
            result.fd = ::open(real.get(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
            struct stat read {};
            if (result.fd >= 0 && (::fstat(result.fd, &read) != 0 || !same_file(opened, read))) {
                ::close(result.fd);
                result.fd = -1;
            }
            if (result.fd < 0)
                result.status = Status::unreadable;
        }
    }
    ::close(place);
    return result;
}

const char* Documents::why_not(Status status)
{
    static constexpr const char* kWhy[] = {"is there", "is not in", "lies outside", "is no regular file in",
                                           "cannot be read in"};
    return kWhy[static_cast<int>(status)];
}

std::size_t first_bad_byte(std::string_view text)
{
    const Characters& chars = characters();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(text[i]);
        if (chars.has(b))
            continue;
        if (!sjis::is_lead_byte(b) || i + 1 == text.size() ||
            !chars.has(static_cast<std::uint32_t>(b) << 8 | static_cast<std::uint8_t>(text[i + 1])))
            return i;
        ++i;
    }
    return std::string_view::npos;
}

bool is_blank(std::string_view text)
{
    return text.find_first_not_of(' ') == std::string_view::npos;
}

std::string_view trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string utf8_text(std::string_view sjis_text) { return sjis::to_utf8(trimmed(sjis_text)); }

std::optional<long> seven_digit_number(std::string_view text)
{
    if (text.size() != CARD_NUMBER_DIGITS)
        return std::nullopt;
    long n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

std::string number_text(long n)
{
    char text[sizeof(c_data::CARD_NO)];
    write_card_number(text, sizeof text, n);
    return text;
}

CardFile::Bytes CardFile::allocate(std::size_t size)
{
    if (size == 0)
        return Bytes(nullptr, Unmap{0});
    void* bytes = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (bytes == MAP_FAILED)
        return Bytes(nullptr, Unmap{0});
    ::madvise(bytes, size, MADV_HUGEPAGE);
    return Bytes(static_cast<char*>(bytes), Unmap{size});
}

void CardFile::Unmap::operator()(char* bytes) const { ::munmap(bytes, size); }

CardFile::CardFile(Bytes bytes, std::size_t size, int fd)
    : owned_(std::move(bytes)), bytes_(owned_.get(), size), fd_(fd)
{
    read_places();
    fd_ = -1;
}

CardFile::~CardFile() = default;

std::unique_ptr<CardFile> CardFile::from_bytes(std::string bytes)
{
    Bytes copy = allocate(bytes.size());
    if (!bytes.empty())
        std::memcpy(copy.get(), bytes.data(), bytes.size());
    return std::unique_ptr<CardFile>(new CardFile(std::move(copy), bytes.size(), -1));
}

namespace {

std::string cannot_read(const std::string& path, int err)
{
    return "cannot read " + path + ": " +
           (err == ENODEV ? "not a regular file"
            : err == ESTALE ? "the file was cut short while it was read"
                            : std::strerror(err));
}

}  // namespace

int open_card_file_shared(const std::string& path, std::string& error, std::size_t* size)
{
    const int fd = dos::open_read(path.c_str());
    if (fd < 0) {
        error = cannot_read(path, errno);
        return -1;
    }
    // A file system without locks has no stores that take them either (a
    // store refuses to write without its lock), so the read goes on.
    while (::flock(fd, LOCK_SH) != 0 && errno == EINTR) {
    }
    // The length is taken under the lock: no store changes it from here on.
    struct stat st {};
    if (size != nullptr && ::fstat(fd, &st) != 0) {
        error = cannot_read(path, errno);
        ::close(fd);
        return -1;
    }
    if (size != nullptr)
        *size = static_cast<std::size_t>(st.st_size);
    return fd;
}

std::unique_ptr<CardFile> CardFile::open(const std::string& path, std::string& error)
{
    std::size_t size = 0;
    const int fd = open_card_file_shared(path, error, &size);
    if (fd < 0)
        return nullptr;
    // Each record is copied once from the file into memory, by pread and not
    // through a mapping: a mapping that the file shrinks under would end the
    // program at the next look, and the copy is what every later look reads.
    Bytes bytes = allocate(size);
    if (size > 0 && bytes == nullptr) {
        error = cannot_read(path, ENOMEM);
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<CardFile> file(new CardFile(std::move(bytes), size, fd));
    ::close(fd);
    if (file->read_error_ == 0)
        return file;
    error = cannot_read(path, file->read_error_);
    return nullptr;
}

// The places are read in stretches on several threads when the file is
// large: every place is read by itself, and the decks that need it are the
// ones whose size makes the wait felt.
void CardFile::read_places()
{
    const long count = static_cast<long>(bytes_.size() / CARD_SIZE);
    links_ = Links(count + (tail_length() > 0 ? 1 : 0));
    faults_.assign(static_cast<std::size_t>(links_.places()), Faults{});
    const int threads = RecordStream::threads_for(count);
    const long stretch = (count + threads - 1) / threads;
    on_threads(threads, [&](int t) { read_range(t * stretch + 1, std::min(count, (t + 1) * stretch)); });
    if (fd_ >= 0 && tail_length() > 0)
        read_bytes(static_cast<std::size_t>(count) * CARD_SIZE, bytes_.size());
    stored_count_ = 0;
    for (long n = 1; n <= links_.places(); ++n)
        stored_count_ += links_.stored(n);
}

// Reads the bytes of a stretch of the file into their place in memory, a
// few hundred records at a time, each read looked at while it is still in
// the cache.
void CardFile::read_range(long first, long last)
{
    for (long n = first; n <= last; n += kRecordsPerRead) {
        const long count = std::min(kRecordsPerRead, last - n + 1);
        const std::size_t from = static_cast<std::size_t>(n - 1) * CARD_SIZE;
        if (fd_ >= 0 && !read_bytes(from, from + static_cast<std::size_t>(count) * CARD_SIZE))
            return;
        for (long i = 0; i < count; ++i) {
            const RecordReading r = read_record(n + i, record(n + i));
            links_.keep(n + i, r);
            faults_[n + i - 1] = {r.unterminated, r.misencoded, r.documents};
        }
    }
}

bool CardFile::read_bytes(std::size_t from, std::size_t to)
{
    const long got = pc::read_at(fd_, owned_.get() + from, to - from, from);
    if (got == static_cast<long>(to - from))
        return true;
    read_error_ = got < 0 ? errno : ESTALE;
    return false;
}

std::string_view CardFile::text(long n, const card_field& f) const { return text_of(record(n), f); }

// Sorts a place by its number text, and reads what a card holds.
RecordReading read_record(long n, const char* r, Vectors vectors)
{
    RecordReading reading;
    const auto number = number_in(r);
    if (!number)
        reading.place = all_zero(r, CARD_SIZE) ? Place::empty : Place::damaged;
    else if (*number != n)
        reading.place = Place::misplaced;
    else if (r[sizeof(c_data::CARD_NO) - 1] == '\0' &&
             std::memcmp(r + sizeof(c_data::CARD_NO), blank_body().data(), blank_body().size()) == 0)
        reading.place = Place::blank;
    else
        reading.place = Place::card;
    if (reading.place != Place::card && reading.place != Place::misplaced)
        return reading;

    ByteClasses classes;
    sort_bytes(classes, r, vectors);
    // A field without its NUL has no NUL at its last byte either, and the
    // field of a bad byte holds it: most records show neither.
    std::uint64_t open_ends = 0, any_bad = 0;
    for (std::size_t w = 0; w < kRecordWords; ++w)
        open_ends |= kEdges.last[w] & ~classes.nul[w];
    const Words text = text_bytes(classes);
    const Words bad = bad_bytes(classes, text, r);
    for (std::size_t w = 0; w < kRecordWords; ++w)
        any_bad |= bad[w];
    for (std::size_t i = 0; (open_ends | any_bad) != 0 && i < std::size(CARD_FIELDS); ++i) {
        const card_field& f = CARD_FIELDS[i];
        if (open_ends != 0 && bits_at(classes.nul.data(), f.offset, f.width) == 0)
            reading.unterminated |= 1u << i;
        if (any_bad != 0 && bits_at(bad.data(), f.offset, f.width) != 0)
            reading.misencoded |= 1u << i;
    }
    if (reading.place != Place::card)
        return reading;
    // A text of blanks alone (or none) counts as empty.
    Words filled{};
    for (std::size_t w = 0; w < kRecordWords; ++w)
        filled[w] = text[w] & ~classes.space[w];
    const auto blank = [&](const card_field& f) { return bits_at(filled.data(), f.offset, f.width) == 0; };
    for (int k = 1; k <= 5; ++k) {
        if (blank(text_line_field(k, 1)) && blank(text_line_field(k, 2)))
            continue;
        const auto to = number_in(r + next_card_field(k).offset);
        reading.next[k - 1] = to ? static_cast<std::int32_t>(*to) : kNotANumber;
        const card_field& doc = doc_name_field(k);
        if (!blank(doc))
            reading.documents |= 1u << (k - 1);
    }
    return reading;
}

template <typename T>
Links::Table<T>::Table(std::size_t size) : size_(size)
{
    if (size == 0)
        return;
    void* bytes = ::mmap(nullptr, size * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (bytes == MAP_FAILED)
        throw std::bad_alloc();
    ::madvise(bytes, size * sizeof(T), MADV_HUGEPAGE);
    data_ = static_cast<T*>(bytes);
}

template <typename T>
Links::Table<T>& Links::Table<T>::operator=(Table&& other) noexcept
{
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
}

template <typename T>
Links::Table<T>::~Table()
{
    if (data_ != nullptr)
        ::munmap(data_, size_ * sizeof(T));
}

template class Links::Table<Place>;
template class Links::Table<std::int32_t>;

static_assert(kNoLink == 0, "a table of links starts as zeros: no link");

Links::Links(long places) : places_(static_cast<std::size_t>(places)), next_(places_.size() * 5)
{
    std::fill(places_.data(), places_.data() + places_.size(), Place::tail);
}

void Links::keep(long n, const RecordReading& r)
{
    places_[n - 1] = r.place;
    std::copy(std::begin(r.next), std::end(r.next), next_.data() + (n - 1) * 5);
}

// The walk goes depth first along each card's first choice, and takes a
// card as reached when it is followed, not when it is found: a deck that
// leads on from card to card is then walked in the order of its places,
// and its links are fetched from memory one after another, where jumps
// all over the links of a large deck would wait for memory at every card.
// A place that holds no stored card counts as reached from the start, so
// each link asks one bit; the cards still to follow are at most five for
// each card followed.
std::vector<bool> Links::reachable() const
{
    const std::size_t count = places_.size();
    std::vector<bool> reached(count, false);
    if (!stored(1))
        return reached;
    std::vector<std::uint64_t> seen((count + 63) / 64);
    const auto is_seen = [&](std::size_t i) { return (seen[i / 64] >> (i % 64) & 1) != 0; };
    for (std::size_t i = 0; i < count; ++i)
        seen[i / 64] |= static_cast<std::uint64_t>(places_[i] != Place::card) << (i % 64);
    std::vector<std::int32_t> todo{1};
    while (!todo.empty()) {
        const auto i = static_cast<std::size_t>(todo.back()) - 1;
        todo.pop_back();
        if (is_seen(i))
            continue;
        seen[i / 64] |= std::uint64_t{1} << (i % 64);
        reached[i] = true;
        for (int k = 4; k >= 0; --k) {
            const std::int32_t to = next_[i * 5 + static_cast<std::size_t>(k)];
            if (to > 0 && static_cast<std::size_t>(to) <= count && !is_seen(static_cast<std::size_t>(to) - 1))
                todo.push_back(to);
        }
    }
    return reached;
}

void on_threads(int count, const std::function<void(int)>& run)
{
    std::vector<std::thread> workers;
    for (int t = 0; t + 1 < count; ++t)
        workers.emplace_back(run, t);
    run(count - 1);
    for (std::thread& w : workers)
        w.join();
}

void on_chunks(long chunks, int threads, const std::function<void(long c, int t)>& work)
{
    std::atomic<long> next{0};
    on_threads(threads, [&](int t) {
        for (long c = next++; c < chunks; c = next++)
            work(c, t);
    });
}

int RecordStream::threads_for(long records)
{
    const long cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<int>(std::clamp(std::min(records / kRecordsPerThread, cores), 1L, kMostThreads));
}

RecordStream::RecordStream(int fd, std::string path, std::size_t size, const char* bytes)
    : fd_(fd), path_(std::move(path)), size_(size), bytes_(bytes)
{
}

RecordStream::~RecordStream()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::unique_ptr<RecordStream> RecordStream::open(const std::string& path, std::string& error)
{
    std::size_t size = 0;
    const int fd = open_card_file_shared(path, error, &size);
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<RecordStream>(new RecordStream(fd, path, size, nullptr));
}

std::unique_ptr<RecordStream> RecordStream::over(std::string_view bytes)
{
    return std::unique_ptr<RecordStream>(new RecordStream(-1, "", bytes.size(), bytes.data()));
}

const char* RecordStream::records(long first, long last, std::vector<char>& buffer) const
{
    const std::size_t from = static_cast<std::size_t>(first - 1) * CARD_SIZE;
    const std::size_t size = static_cast<std::size_t>(last - first + 1) * CARD_SIZE;
    if (bytes_ != nullptr)
        return bytes_ + from;
    buffer.resize(std::max(buffer.size(), size));
    if (error_ == 0) {
        const long got = pc::read_at(fd_, buffer.data(), size, from);
        if (got != static_cast<long>(size))
            error_ = got < 0 ? errno : ESTALE;
    }
    return error_ == 0 ? buffer.data() : nullptr;
}

std::string RecordStream::error() const { return error_ == 0 ? "" : cannot_read(path_, error_); }

}  // namespace deck
