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
#include <thread>

#include "platform/dos.h"
#include "platform/sjis.h"

#if defined(__SSE2__)
#include <emmintrin.h>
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
// taken from two words.  Only the classes that sort_bytes sorted are set.  Sixteen bytes are sorted at once: most of a deck's
// bytes are text, and a byte at a time left the check far behind the read.
constexpr std::size_t kWords = (CARD_SIZE + 63) / 64 + 1;
struct ByteClasses {
    std::uint64_t nul[kWords];     // 0x00
    std::uint64_t odd[kWords];     // neither NUL nor printable ASCII
    std::uint64_t lead[kWords];    // 0x81-0x9F, 0xE0-0xFC: starts a pair
    std::uint64_t single[kWords];  // 0x20-0x7E, 0xA1-0xDF: a character alone
    std::uint64_t trail[kWords];   // 0x40-0x7E, 0x80-0xFC: may end a pair
    std::uint64_t full[kWords];    // leads a row of characters without a gap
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
    LeadRange ranges[16];
    int count = 0;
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

// NUL and the bytes that are neither NUL nor printable ASCII.
[[gnu::always_inline]] inline void sort_plain(const char* bytes, std::uint64_t& nul, std::uint64_t& odd)
{
    const __m128i v = block_at(bytes);
    nul = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
    odd = ~(nul | in_range(v, 0x20, 0x7E)) & 0xFFFF;
}

[[gnu::always_inline]] inline void sort_text(const char* bytes, const FullRows& rows, std::uint64_t& lead,
                                             std::uint64_t& single, std::uint64_t& trail, std::uint64_t& full)
{
    const __m128i v = block_at(bytes);
    lead = in_range(v, 0x81, 0x9F) | in_range(v, 0xE0, 0xFC);
    single = in_range(v, 0x20, 0x7E) | in_range(v, 0xA1, 0xDF);
    trail = in_range(v, 0x40, 0x7E) | in_range(v, 0x80, 0xFC);
    full = 0;
    for (int i = 0; i < rows.count; ++i)
        full |= in_range(v, rows.ranges[i].lo, rows.ranges[i].hi);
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

void sort_plain(const char* bytes, std::uint64_t& nul, std::uint64_t& odd)
{
    nul = bytes_that(bytes, [](std::uint8_t b) { return b == 0; });
    odd = bytes_that(bytes, [](std::uint8_t b) { return b != 0 && (b < 0x20 || b > 0x7E); });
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

// The classes of a record's bytes, sixteen at a time and a word of 64 at
// a time.  Those that only Shift-JIS text needs are sorted only when a byte
// is neither NUL nor printable ASCII, which most records of most decks
// hold none of.  The last block reaches past the record, and is copied.
void sort_bytes(ByteClasses& c, const char* record)
{
    constexpr std::size_t whole = CARD_SIZE / 16 * 16;
    char last[16] = {};
    std::memcpy(last, record + whole, CARD_SIZE - whole);
    const auto block = [&](std::size_t at) { return at == whole ? last : record + at; };
    std::uint64_t any_odd = 0;
    for (std::size_t w = 0; w * 64 < CARD_SIZE; ++w) {
        std::uint64_t nul = 0, odd = 0;
        for (std::size_t at = w * 64; at < w * 64 + 64 && at < CARD_SIZE; at += 16) {
            std::uint64_t n, o;
            sort_plain(block(at), n, o);
            nul |= n << (at % 64);
            odd |= o << (at % 64);
        }
        c.nul[w] = nul;
        c.odd[w] = odd;
        any_odd |= odd;
    }
    c.nul[kWords - 1] = c.odd[kWords - 1] = 0;
    if (any_odd == 0)
        return;
    const FullRows& rows = full_rows();
    for (std::size_t w = 0; w * 64 < CARD_SIZE; ++w) {
        std::uint64_t lead = 0, single = 0, trail = 0, full = 0;
        for (std::size_t at = w * 64; at < w * 64 + 64 && at < CARD_SIZE; at += 16) {
            std::uint64_t l, s, t, f;
            sort_text(block(at), rows, l, s, t, f);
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

// The offset of the first byte of a field's text (its first `length`
// bytes) that starts no character, or -1.  Its characters are found all at
// once: within a run of bytes that may lead a pair, counted from a byte
// that cannot, the pairs start at every second byte, as the reading from
// the start would find them.  Where the run starts is found by adding its
// first bit, which carries through the runs that start on an even byte.
int first_bad_in(const ByteClasses& c, const char* record, std::size_t at, std::size_t length)
{
    if (bits_at(c.odd, at, length) == 0)
        return -1;
    const std::uint64_t text = (std::uint64_t{1} << length) - 1;
    const std::uint64_t lead = bits_at(c.lead, at, length);
    const std::uint64_t starts = lead & ~(lead << 1);
    const std::uint64_t odd_runs = (lead + (starts & kEvenBytes)) & lead;
    const std::uint64_t leads = ((lead & ~odd_runs) & kEvenBytes) | (odd_runs & ~kEvenBytes);
    const std::uint64_t trails = leads << 1;
    const std::uint64_t trail_shaped = bits_at(c.trail, at, length);
    std::uint64_t bad = (text & ~(leads | trails) & ~bits_at(c.single, at, length)) | (leads & ~(text >> 1)) |
                        ((trails & text & ~trail_shaped) >> 1);
    const Characters& chars = characters();
    const auto* bytes = reinterpret_cast<const unsigned char*>(record + at);
    const std::uint64_t full = bits_at(c.full, at, length);
    for (std::uint64_t pairs = leads & ~full & (trail_shaped >> 1); pairs != 0; pairs &= pairs - 1) {
        const int i = std::countr_zero(pairs);
        bad |= static_cast<std::uint64_t>(!chars.has(static_cast<std::uint32_t>(bytes[i]) << 8 | bytes[i + 1])) << i;
    }
    return bad == 0 ? -1 : std::countr_zero(bad);
}

// Whether a field of `width` bytes holds blanks alone (or nothing).  The
// blank card's own value, blanks and NULs, is the common case and is known
// by one comparison; a text is known by its first byte.
bool blank_field(const char* field, std::size_t width, const char* blank)
{
    if (field[0] != ' ' && field[0] != '\0')
        return false;
    if (std::memcmp(field, blank, std::strlen(blank) + 1) == 0)
        return true;
    return is_blank(std::string_view(field, strnlen(field, width - 1)));
}

// The number of a number field when its text is seven digits: the text
// stops at the first byte that is no digit, so seven digits are there
// exactly when the first seven bytes are digits.
std::optional<long> number_in(const char* field) { return seven_digit_number({field, 7}); }

// Below this many records the file is read on one thread.
constexpr long kRecordsPerThread = 1 << 15;
constexpr long kMostThreads = 8;
// Records per read from the file: 330 KB, which stays in the cache.
constexpr long kRecordsPerRead = 512;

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
    if (text.size() != 7)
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

int open_card_file_shared(const std::string& path, std::string& error)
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
    return fd;
}

std::unique_ptr<CardFile> CardFile::open(const std::string& path, std::string& error)
{
    const int fd = open_card_file_shared(path, error);
    if (fd < 0)
        return nullptr;
    // Each record is copied once from the file into memory, by pread and not
    // through a mapping: a mapping that the file shrinks under would end the
    // program at the next look, and the copy is what every later look reads.
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = cannot_read(path, errno);
        ::close(fd);
        return nullptr;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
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
    const int threads = RecordStream::stretches_for(count);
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
    char* const start = owned_.get();
    for (std::size_t at = from; at < to;) {
        const ssize_t r = ::pread(fd_, start + at, to - at, static_cast<off_t>(at));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            read_error_ = r < 0 ? errno : ESTALE;
            return false;
        }
        at += static_cast<std::size_t>(r);
    }
    return true;
}

std::string_view CardFile::text(long n, const card_field& f) const { return text_of(record(n), f); }

// Sorts a place by its number text, and reads what a card holds.
RecordReading read_record(long n, const char* r)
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
    sort_bytes(classes, r);
    for (std::size_t i = 0; i < std::size(CARD_FIELDS); ++i) {
        const card_field& f = CARD_FIELDS[i];
        const std::uint64_t nul = bits_at(classes.nul, f.offset, f.width);
        if (nul == 0)
            reading.unterminated |= 1u << i;
        // The text ends at its NUL, and never takes the field's last byte.
        const auto length = static_cast<std::size_t>(std::countr_zero(nul | std::uint64_t{1} << (f.width - 1)));
        if (first_bad_in(classes, r, f.offset, length) >= 0)
            reading.misencoded |= 1u << i;
    }
    if (reading.place != Place::card)
        return reading;
    for (int k = 1; k <= 5; ++k) {
        const card_field& one = text_line_field(k, 1);
        const card_field& two = text_line_field(k, 2);
        if (blank_field(r + one.offset, one.width, BLANK_LINE) &&
            blank_field(r + two.offset, two.width, BLANK_LINE))
            continue;
        const auto to = number_in(r + next_card_field(k).offset);
        reading.next[k - 1] = to ? static_cast<std::int32_t>(*to) : kNotANumber;
        const card_field& doc = doc_name_field(k);
        if (!blank_field(r + doc.offset, doc.width, BLANK_NAME))
            reading.documents |= 1u << (k - 1);
    }
    return reading;
}

Links::Links(long places) : places_(static_cast<std::size_t>(places), Place::tail), next_(places_.size() * 5, kNoLink)
{
}

void Links::keep(long n, const RecordReading& r)
{
    places_[n - 1] = r.place;
    std::copy(std::begin(r.next), std::end(r.next), next_.begin() + (n - 1) * 5);
}

// The walk goes breadth first, so that the links of a card are fetched
// long after it was found, and asked for when it was: the cards of a large
// deck lie all over its links.  A place that holds no stored card counts as
// seen from the start, so each link asks one bit.
std::vector<bool> Links::reachable() const
{
    const std::size_t count = places_.size();
    std::vector<bool> reached(count, false);
    if (!stored(1))
        return reached;
    std::vector<std::uint64_t> seen((count + 63) / 64);
    for (std::size_t i = 0; i < count; ++i)
        seen[i / 64] |= static_cast<std::uint64_t>(places_[i] != Place::card) << (i % 64);
    std::vector<std::int32_t> queue;
    queue.reserve(std::min<std::size_t>(count, 1 << 16));
    queue.push_back(1);
    seen[0] |= 1;
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::int32_t* next = next_.data() + (static_cast<std::size_t>(queue[head]) - 1) * 5;
        for (int k = 0; k < 5; ++k) {
            const std::int32_t to = next[k];
            if (to <= 0 || static_cast<std::size_t>(to) > count)
                continue;
            const std::size_t i = static_cast<std::size_t>(to) - 1;
            if (seen[i / 64] >> (i % 64) & 1)
                continue;
            seen[i / 64] |= std::uint64_t{1} << (i % 64);
            __builtin_prefetch(next_.data() + i * 5);
            queue.push_back(to);
        }
    }
    for (const std::int32_t n : queue)
        reached[static_cast<std::size_t>(n) - 1] = true;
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

int RecordStream::stretches_for(long records)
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
    const int fd = open_card_file_shared(path, error);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = cannot_read(path, errno);
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<RecordStream>(new RecordStream(fd, path, static_cast<std::size_t>(st.st_size), nullptr));
}

std::unique_ptr<RecordStream> RecordStream::over(std::string_view bytes)
{
    return std::unique_ptr<RecordStream>(new RecordStream(-1, "", bytes.size(), bytes.data()));
}

bool RecordStream::read(long first, long last, const Visit& visit) const
{
    std::vector<char> buffer;
    for (long n = first; n <= last && error_ == 0; n += kRecordsPerRead) {
        const long count = std::min(kRecordsPerRead, last - n + 1);
        const std::size_t from = static_cast<std::size_t>(n - 1) * CARD_SIZE;
        const std::size_t size = static_cast<std::size_t>(count) * CARD_SIZE;
        if (bytes_ != nullptr) {
            visit(n, bytes_ + from, count);
            continue;
        }
        buffer.resize(static_cast<std::size_t>(kRecordsPerRead) * CARD_SIZE);
        for (std::size_t at = 0; at < size;) {
            const ssize_t r = ::pread(fd_, buffer.data() + at, size - at, static_cast<off_t>(from + at));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0) {
                error_ = r < 0 ? errno : ESTALE;
                return false;
            }
            at += static_cast<std::size_t>(r);
        }
        visit(n, buffer.data(), count);
    }
    return error_ == 0;
}

std::string RecordStream::error() const { return error_ == 0 ? "" : cannot_read(path_, error_); }

}  // namespace deck
