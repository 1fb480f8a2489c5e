// Card records for tests, built field by field, and decks of them: the same
// for the tests of both programs.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cards/card.h"

// A blank card numbered n, as the store writes one.
inline c_data blank_record(long n) { return blank_card_numbered(n); }

inline void set_text(char* field, std::size_t width, const char* text)
{
    std::memset(field, 0, width);
    std::snprintf(field, width, "%s", text);
}
#define SET(card, field, text) set_text((card).field, sizeof((card).field), text)

// A blank card numbered n with a title.
inline c_data titled_card(long n, const char* title)
{
    c_data c = blank_record(n);
    SET(c, TITLE, title);
    return c;
}

// A card whose every text differs from another tag's, so that every
// sector of its record differs from the card it replaces.
inline c_data full_card(long n, const char* tag)
{
    c_data c = titled_card(n, tag);
    char line[43];
    for (char* text = c.TEXT_CARD11; text <= c.TEXT_CARD52; text += 43) {
        std::snprintf(line, sizeof line, "%s line %ld %s", tag, n, tag);
        set_text(text, 43, line);
    }
    for (char* name = c.DOC_NAME01; name <= c.EXE_NAME05; name += 13)
        set_text(name, 13, tag);
    return c;
}

// A blank card whose number field holds `text` as it stands: no number
// when it is none, and without a terminator when it fills the field.
inline c_data numbered(const char* text)
{
    c_data c = blank_record(1);
    std::memset(c.CARD_NO, 0, sizeof c.CARD_NO);
    std::memcpy(c.CARD_NO, text, strnlen(text, sizeof c.CARD_NO));
    return c;
}

inline std::string record_bytes(const c_data& card)
{
    return std::string(reinterpret_cast<const char*>(&card), sizeof card);
}

inline std::string deck_bytes(const std::vector<c_data>& cards)
{
    std::string bytes;
    for (const c_data& c : cards)
        bytes += record_bytes(c);
    return bytes;
}
