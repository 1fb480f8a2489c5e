#include "cardsel/title_match.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/sjis.h"

const char BLANK_KEY[] = "$$$$$$";

namespace {

// Each of three keys starts with one byte, two when it is a letter.
constexpr int MAX_STARTS = 6;

constexpr char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The byte length of the character at `p`: two for a lead byte followed by
// a trail byte, else one, so that a broken character never swallows the
// terminator.
std::size_t char_length(const char* p)
{
    const auto lead = static_cast<std::uint8_t>(p[0]);
    const auto trail = static_cast<std::uint8_t>(p[1]);
    return sjis::is_lead_byte(lead) && sjis::is_trail_byte(trail) ? 2 : 1;
}

bool is_delimiter(const char* p, std::size_t length)
{
    return (length == 1 && p[0] == ' ') ||
           (length == 2 && static_cast<std::uint8_t>(p[0]) == 0x81 && static_cast<std::uint8_t>(p[1]) == 0x40);
}

// Copies the first `length` bytes of `text` into `out` with the letters of
// its single-byte characters folded, and marks in `starts` (length + 1
// entries) where a character starts; the end of the text counts as a start.
// A double-byte character whose second byte lies past `length` is cut there,
// as the text is.
void fold_characters(const char* text, std::size_t length, char* out, bool* starts)
{
    for (std::size_t i = 0; i < length;) {
        const std::size_t n = i + 1 < length ? char_length(text + i) : 1;
        starts[i] = true;
        for (std::size_t j = 0; j < n; ++j) {
            out[i + j] = n == 1 ? fold(text[i]) : text[i + j];
            if (j > 0)
                starts[i + j] = false;
        }
        i += n;
    }
    starts[length] = true;
}

}  // namespace

bool cut_at_first_word(char* key, const char* placeholder)
{
    bool in_word = false;
    for (char* p = key; *p != '\0';) {
        const std::size_t length = char_length(p);
        if (is_delimiter(p, length)) {
            if (in_word) {
                *p = '\0';
                return true;
            }
        } else {
            in_word = true;
        }
        p += length;
    }
    if (!in_word && placeholder != nullptr)
        std::strcpy(key, placeholder);
    return in_word;
}

bool holds_word(const char* text)
{
    for (const char* p = text; *p != '\0';) {
        const std::size_t length = char_length(p);
        if (!is_delimiter(p, length))
            return true;
        p += length;
    }
    return false;
}

title_keys::title_keys(const char* key1, const char* key2, const char* key3)
    : start_count_(0), scan_end_(0), always_(false)
{
    std::memset(first_, 0, sizeof first_);
    const char* keys[3] = {key1, key2, key3};
    for (int k = 0; k < 3; ++k) {
        length_[k] = strnlen(keys[k], SEARCH_KEY_BYTES - 1);
        bool starts[SEARCH_KEY_BYTES];
        fold_characters(keys[k], length_[k], key_[k], starts);
        key_[k][length_[k]] = '\0';
        if (length_[k] == 0)
            continue;
        for (int b = 0; b < 256; ++b)
            if (fold(static_cast<char>(b)) == key_[k][0])
                first_[b] |= static_cast<std::uint8_t>(1u << k);
    }
    for (int b = 1; b < 256; ++b) {
        if (first_[b] == 0)
            continue;
        if (start_count_ < MAX_STARTS)
            starts_[start_count_] = 0x0101010101010101ULL * static_cast<std::uint64_t>(b);
        ++start_count_;
    }
    for (int k = 0; k < 3; ++k) {
        always_ = always_ || length_[k] == 0;
        if (length_[k] <= TITLE_BYTES)
            scan_end_ = std::max(scan_end_, TITLE_BYTES - length_[k] + 1);
    }
}

static_assert(std::endian::native == std::endian::little, "the words are read with their first byte lowest");

// Word by word: whether any byte before scan_end_ is one a key starts with.
// Six start bytes at most are looked for this way (a letter folds to two);
// keys with more always go on to the full test.
bool title_keys::may_match(const char* title) const
{
    if (always_ || start_count_ > MAX_STARTS)
        return true;
    constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    for (std::size_t w = 0; w * 8 < scan_end_; ++w) {
        std::uint64_t word;
        std::memcpy(&word, title + w * 8, 8);
        const std::size_t valid = std::min<std::size_t>(8, scan_end_ - w * 8);
        const std::uint64_t in_range = valid == 8 ? highs : highs & ((1ULL << (8 * valid)) - 1);
        for (int s = 0; s < start_count_; ++s) {
            const std::uint64_t x = word ^ starts_[s];
            if (((x - ones) & ~x & in_range) != 0)
                return true;
        }
    }
    return false;
}

// The order of the positions and of the keys decides nothing but which
// occurrence is seen first, so each character's start is looked up once
// for all three keys by its first byte.  A key ends within the title and
// on a character's end, or it is not there.
bool title_keys::match(const char* title) const
{
    for (std::size_t length : length_)
        if (length == 0)
            return true;
    const std::size_t n = strnlen(title, TITLE_BYTES);
    char folded[TITLE_BYTES];
    bool starts[TITLE_BYTES + 1];
    fold_characters(title, n, folded, starts);
    for (std::size_t i = 0; i < n; ++i) {
        if (!starts[i])
            continue;
        const std::uint8_t keys_here = first_[static_cast<std::uint8_t>(title[i])];
        for (int k = 0; k < 3; ++k)
            if ((keys_here & (1u << k)) != 0 && i + length_[k] <= n && starts[i + length_[k]] &&
                std::memcmp(folded + i, key_[k], length_[k]) == 0)
                return true;
    }
    return false;
}
