#include "tools/deck_read.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <thread>

#include "platform/dos.h"
#include "platform/sjis.h"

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

// Which 16-byte blocks of a record hold a byte that is neither printable
// ASCII nor NUL, bit i for bytes 16i to 16i + 15: most records of a deck
// hold none, and a field whose blocks hold none needs no closer look.  The
// blocks are compared as vectors, which the compiler does on any machine.
using Block = unsigned char __attribute__((vector_size(16)));
constexpr std::size_t kBlocks = (CARD_SIZE + 15) / 16;
static_assert(kBlocks <= 64);

std::uint64_t odd_blocks(const char* record)
{
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < CARD_SIZE / 16; ++i) {
        Block v;
        std::memcpy(&v, record + 16 * i, sizeof v);
        const auto odd = (v - 1 < 0x1F) | (v >= 0x7F);
        std::uint64_t half[2];
        std::memcpy(half, &odd, sizeof half);
        mask |= static_cast<std::uint64_t>((half[0] | half[1]) != 0) << i;
    }
    for (std::size_t j = CARD_SIZE / 16 * 16; j < CARD_SIZE; ++j) {
        const auto b = static_cast<unsigned char>(record[j]);
        if ((b != 0 && b < 0x20) || b >= 0x7F)
            mask |= std::uint64_t{1} << (kBlocks - 1);
    }
    return mask;
}

// The blocks each field of CARD_FIELDS lies in.
constexpr std::array<std::uint64_t, std::size(CARD_FIELDS)> field_blocks()
{
    std::array<std::uint64_t, std::size(CARD_FIELDS)> blocks{};
    for (std::size_t i = 0; i < std::size(CARD_FIELDS); ++i) {
        const card_field& f = CARD_FIELDS[i];
        for (std::size_t b = f.offset / 16; b <= (f.offset + f.width - 1) / 16; ++b)
            blocks[i] |= std::uint64_t{1} << b;
    }
    return blocks;
}
constexpr auto kFieldBlocks = field_blocks();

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
std::optional<long> number_in(const char* field) { return seven_digit_number({field, CARD_NUMBER_DIGITS}); }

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
    const std::size_t full = bytes_.size() / CARD_SIZE;
    places_.assign(full + (tail_length() > 0 ? 1 : 0), Place::tail);
    faults_.assign(places_.size(), Faults{});
    next_.assign(places_.size() * 5, kNoLink);
    const long count = static_cast<long>(full);
    const long cores = std::max(1u, std::thread::hardware_concurrency());
    const long threads = std::clamp(std::min(count / kRecordsPerThread, cores), 1L, kMostThreads);
    const long stretch = (count + threads - 1) / threads;
    std::vector<std::thread> workers;
    for (long t = 1; t < threads; ++t)
        workers.emplace_back([this, t, stretch, count] {
            read_range(t * stretch + 1, std::min(count, (t + 1) * stretch));
        });
    read_range(1, std::min(count, stretch));
    for (std::thread& w : workers)
        w.join();
    if (fd_ >= 0 && tail_length() > 0)
        read_bytes(full * CARD_SIZE, bytes_.size());
    stored_count_ = std::count(places_.begin(), places_.end(), Place::card);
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
        for (long i = 0; i < count; ++i)
            read_record(n + i, record(n + i));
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

// Sorts a place by its number text, and reads what a card holds.
void CardFile::read_record(long n, const char* r)
{
    const auto number = number_in(r);
    Place& p = places_[n - 1];
    if (!number)
        p = all_zero(r, CARD_SIZE) ? Place::empty : Place::damaged;
    else if (*number != n)
        p = Place::misplaced;
    else if (r[sizeof(c_data::CARD_NO) - 1] == '\0' &&
             std::memcmp(r + sizeof(c_data::CARD_NO), blank_body().data(), blank_body().size()) == 0)
        p = Place::blank;
    else
        p = Place::card;
    if (p == Place::card || p == Place::misplaced)
        read_card(n, r);
}

void CardFile::read_card(long n, const char* r)
{
    Faults& faults = faults_[n - 1];
    const std::uint64_t odd = odd_blocks(r);
    for (std::size_t i = 0; i < std::size(CARD_FIELDS); ++i) {
        const card_field& f = CARD_FIELDS[i];
        const char* field = r + f.offset;
        if (field[f.width - 1] != '\0' && std::memchr(field, '\0', f.width) == nullptr)
            faults.unterminated |= 1u << i;
        if ((odd & kFieldBlocks[i]) != 0 && first_bad_byte(text_of(r, f)) != std::string_view::npos)
            faults.misencoded |= 1u << i;
    }
    if (places_[n - 1] != Place::card)
        return;
    for (int k = 1; k <= 5; ++k) {
        const card_field& one = text_line_field(k, 1);
        const card_field& two = text_line_field(k, 2);
        if (blank_field(r + one.offset, one.width, BLANK_LINE) &&
            blank_field(r + two.offset, two.width, BLANK_LINE))
            continue;
        const auto to = number_in(r + next_card_field(k).offset);
        next_[(n - 1) * 5 + (k - 1)] = to ? static_cast<std::int32_t>(*to) : kNotANumber;
        const card_field& doc = doc_name_field(k);
        if (!blank_field(r + doc.offset, doc.width, BLANK_NAME))
            faults.documents |= 1u << (k - 1);
    }
}

std::string_view CardFile::text(long n, const card_field& f) const { return text_of(record(n), f); }

std::vector<bool> CardFile::reachable() const
{
    std::vector<bool> reached(places_.size(), false);
    if (!stored(1))
        return reached;
    std::vector<long> todo{1};
    reached[0] = true;
    while (!todo.empty()) {
        const long n = todo.back();
        todo.pop_back();
        for (int k = 1; k <= 5; ++k) {
            if (const auto to = target(n, k); to && !reached[*to - 1]) {
                reached[*to - 1] = true;
                todo.push_back(*to);
            }
        }
    }
    return reached;
}

}  // namespace deck
