/*
 * Prepares search keys and tests titles against them. cut_at_first_word shortens a key in place,
 * stepping by whole characters, while title_keys works on bytes. Its constructor folds the three
 * keys once, so match has only the title left to fold.
 */
#include "cardsel/TITLEKEY.h"

#include <cstdint>
#include <cstring>

#include "platform/sjis.h"

const char BLANK_KEY[] = "$$$$$$";

namespace {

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
    // The byte pair 0x81 0x40 is the full-width space in Shift-JIS.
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

void cut_at_first_word(char* key)
{
    bool in_word = false;
    for (char* p = key; *p != '\0';) {
        const std::size_t length = char_length(p);
        if (is_delimiter(p, length)) {
            if (in_word) {
                *p = '\0';
                return;
            }
        } else {
            in_word = true;
        }
        p += length;
    }
    // The caller's buffer must hold seven bytes even for an empty key, since BLANK_KEY is copied
    // over it with its terminator.
    if (!in_word)
        std::strcpy(key, BLANK_KEY);
}

title_keys::title_keys(const char* key1, const char* key2, const char* key3)
{
    const char* keys[3] = {key1, key2, key3};
    for (int k = 0; k < 3; ++k) {
        // A longer key is cut to 42 bytes, which leaves room for the terminator.
        length_[k] = strnlen(keys[k], TITLE_KEY_BYTES - 1);
        for (std::size_t j = 0; j < length_[k]; ++j)
            key_[k][j] = fold(keys[k][j]);
        key_[k][length_[k]] = '\0';
    }
}

bool title_keys::match(const char* title) const
{
    const std::size_t title_length = strnlen(title, TITLE_BYTES);
    if (length_[0] > TITLE_BYTES)
        return false;
    // With a key 1 of 4 bytes the last start is 38, so a 2-byte key 2 found only at 39 does not
    // match. An empty key matches any title at start 0.
    for (std::size_t i = 0; i <= TITLE_BYTES - length_[0]; ++i)
        for (int k = 0; k < 3; ++k)
            if (i + length_[k] <= title_length && same_folded(title + i, key_[k], length_[k]))
                return true;
    return false;
}
