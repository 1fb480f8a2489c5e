#include "tools/deck_read.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/sjis.h"
#include "tools/deck_files.h"

namespace deck {
namespace {

// The bytes 8 to 659 of every blank card: they do not depend on its number.
std::string blank_body()
{
    const c_data card = blank_card_numbered(1);
    const char* bytes = reinterpret_cast<const char*>(&card);
    return std::string(bytes + sizeof card.CARD_NO, CARD_SIZE - sizeof card.CARD_NO);
}

bool all_zero(const char* bytes, std::size_t size)
{
    return std::all_of(bytes, bytes + size, [](char c) { return c == '\0'; });
}

}  // namespace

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

CardFile::CardFile(std::string_view bytes, void* map, std::string owned)
    : bytes_(bytes), map_(map), owned_(std::move(owned))
{
    if (map_ == nullptr)
        bytes_ = owned_;
    classify();
}

CardFile::~CardFile()
{
    if (map_ != nullptr)
        ::munmap(map_, bytes_.size());
}

std::unique_ptr<CardFile> CardFile::from_bytes(std::string bytes)
{
    return std::unique_ptr<CardFile>(new CardFile({}, nullptr, std::move(bytes)));
}

std::unique_ptr<CardFile> CardFile::open(const std::string& path, std::string& error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        error = "cannot read " + path + ": " + std::strerror(EISDIR);
        return nullptr;
    }
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        const auto size = static_cast<std::size_t>(st.st_size);
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (map != MAP_FAILED) {
            ::close(fd);
            ::madvise(map, size, MADV_SEQUENTIAL);
            return std::unique_ptr<CardFile>(
                new CardFile({static_cast<const char*>(map), size}, map, {}));
        }
    }
    std::optional<std::string> bytes = read_and_close(fd, path, error);
    return bytes ? from_bytes(std::move(*bytes)) : nullptr;
}

// Sorts every place by its number text alone, in one pass over the file.
void CardFile::classify()
{
    static const std::string body = blank_body();
    const std::size_t full = bytes_.size() / CARD_SIZE;
    places_.assign(full + (tail_length() > 0 ? 1 : 0), Place::tail);
    for (std::size_t i = 0; i < full; ++i) {
        const long n = static_cast<long>(i + 1);
        const char* r = record(n);
        const auto number = seven_digit_number(text(n, CARD_FIELDS[0]));
        Place p;
        if (!number)
            p = all_zero(r, CARD_SIZE) ? Place::empty : Place::damaged;
        else if (*number != n)
            p = Place::misplaced;
        else if (r[sizeof(c_data::CARD_NO) - 1] == '\0' &&
                 std::memcmp(r + sizeof(c_data::CARD_NO), body.data(), body.size()) == 0)
            p = Place::blank;
        else
            p = Place::card;
        places_[i] = p;
        stored_count_ += p == Place::card;
    }
}

std::string_view CardFile::text(long n, const card_field& f) const
{
    const char* start = record(n) + f.offset;
    const void* nul = std::memchr(start, '\0', f.width - 1);
    return {start, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - start) : f.width - 1};
}

bool CardFile::terminated(long n, const card_field& f) const
{
    return std::memchr(record(n) + f.offset, '\0', f.width) != nullptr;
}

bool CardFile::is_link(long n, int k) const
{
    return !is_blank(text(n, text_line_field(k, 1))) || !is_blank(text(n, text_line_field(k, 2)));
}

std::optional<long> CardFile::target(long n, int k) const
{
    const auto to = seven_digit_number(text(n, next_card_field(k)));
    if (!to || !stored(*to))
        return std::nullopt;
    return to;
}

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
            if (!is_link(n, k))
                continue;
            if (const auto to = target(n, k); to && !reached[*to - 1]) {
                reached[*to - 1] = true;
                todo.push_back(*to);
            }
        }
    }
    return reached;
}

}  // namespace deck
