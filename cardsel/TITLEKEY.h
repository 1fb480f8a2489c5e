// The title test of the title search: up to three keys against a title,
// byte by byte, with the ASCII letters folded.
#pragma once

#include <cstddef>

constexpr std::size_t TITLE_BYTES = 42;  // the title's text, without its terminator
constexpr std::size_t TITLE_KEY_BYTES = 43;    // a key's buffer
extern const char BLANK_KEY[];           // "$$$$$$", the key of a field without a word

// Ends a key after its first word.  Words are split at the ASCII space and
// the full-width space, taken as whole Shift-JIS characters; blanks before
// the first word stay.  A key without a word becomes BLANK_KEY.
void cut_at_first_word(char* key);

// The three keys of one scan, folded once.
class title_keys {
public:
    title_keys(const char* key1, const char* key2, const char* key3);
    // Whether any key occurs in the title (up to its terminator, at most
    // TITLE_BYTES).  Start positions run from 0 to 42 minus key 1's length,
    // for all three keys; a key matches only within the title's bytes.
    // Every byte is folded, also the second byte of a double-byte
    // character, and a key may start on any byte.
    bool match(const char* title) const;

private:
    char key_[3][TITLE_KEY_BYTES];
    std::size_t length_[3];
};
