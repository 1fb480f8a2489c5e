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

bool same_folded(const char* text, const char* folded_key, std::size_t length)
{
    for (std::size_t j = 0; j < length; ++j)
        if (fold(text[j]) != folded_key[j])
            return false;
    return true;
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
        length_[k] = strnlen(keys[k], TITLE_KEY_BYTES - 1);
        for (std::size_t j = 0; j < length_[k]; ++j)
            key_[k][j] = fold(keys[k][j]);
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
    const std::size_t bound = length_[0] > TITLE_BYTES ? 0 : TITLE_BYTES - length_[0] + 1;
    for (int k = 0; k < 3; ++k) {
        always_ = always_ || (length_[k] == 0 && bound > 0);
        if (length_[k] <= TITLE_BYTES)
            scan_end_ = std::max(scan_end_, std::min(bound, TITLE_BYTES - length_[k] + 1));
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
// occurrence is seen first, so each position is looked up once for all
// three keys by its first byte.  A key holds no NUL, so a comparison that
// matches never crosses the title's terminator; the bounds keep it within
// the title's 42 bytes.
bool title_keys::match(const char* title) const
{
    if (length_[0] > TITLE_BYTES)
        return false;
    const std::size_t bound = TITLE_BYTES - length_[0];
    std::size_t end[3];  // one past the last start position of each key
    std::size_t scan_end = 0;
    for (int k = 0; k < 3; ++k) {
        if (length_[k] == 0)
            return true;
        end[k] = length_[k] > TITLE_BYTES ? 0 : std::min(bound, TITLE_BYTES - length_[k]) + 1;
        scan_end = std::max(scan_end, end[k]);
    }
    for (std::size_t i = 0; i < scan_end && title[i] != '\0'; ++i) {
        const std::uint8_t keys_here = first_[static_cast<std::uint8_t>(title[i])];
        if (keys_here == 0)
            continue;
        for (int k = 0; k < 3; ++k)
            if ((keys_here & (1u << k)) != 0 && i < end[k] &&
                same_folded(title + i + 1, key_[k] + 1, length_[k] - 1))
                return true;
    }
    return false;
}
