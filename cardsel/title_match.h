// The title test of the title search: up to three keys against a title,
// character by character, with the ASCII letters folded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cards/card.h"  // TITLE_BYTES, SEARCH_KEY_BYTES

extern const char BLANK_KEY[];           // "$$$$$$", the key of a field without a word

// Ends a key after its first word.  Words are split at the ASCII space and
// the full-width space, taken as whole Shift-JIS characters; blanks before
// the first word stay.  A key without a word becomes `placeholder`, or
// stays as it is where the placeholder is null.  Returns whether the key
// held a word.
bool cut_at_first_word(char* key, const char* placeholder);

// Whether a text holds anything but those blanks.
bool holds_word(const char* text);

// The three keys of one scan, folded once.
class title_keys {
public:
    title_keys(const char* key1, const char* key2, const char* key3);
    // Whether any key occurs in the title (up to its terminator, at most
    // TITLE_BYTES).  A key matches only within the title's bytes, from a
    // character's start to a character's end, so that no key is found in
    // the halves of double-byte characters; the ASCII letters of
    // single-byte characters match in either case.
    bool match(const char* title) const;
    // A quick test before `match`: false only when no key can occur in the
    // title.  Reads PREFILTER_BYTES from `title`, as a card record holds
    // after its title's field.
    static constexpr std::size_t PREFILTER_BYTES = 48;
    bool may_match(const char* title) const;

private:
    char key_[3][SEARCH_KEY_BYTES];
    std::size_t length_[3];
    std::uint8_t first_[256];  // the keys, as bits, that may start with a byte
    std::uint64_t starts_[6];  // each byte a key may start with, in every byte of a word
    int start_count_;
    std::size_t scan_end_;     // one past the last start position of any key in a title of TITLE_BYTES
    bool always_;              // an empty key: every title matches
};
