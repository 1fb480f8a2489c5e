// The card record: its blank values and the text form of its numbers.
#include "cards/card.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// The standard conversion of a number text, kept within the seven digits of
// a number field: a record whose CARD_NO has no terminator must not lend its
// title's bytes to the number.
std::int32_t card_number(const char* text)
{
    int i = 0;
    while (i < CARD_NUMBER_DIGITS && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < CARD_NUMBER_DIGITS && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int32_t n = 0;
    for (; i < CARD_NUMBER_DIGITS && text[i] >= '0' && text[i] <= '9'; ++i)
        n = n * 10 + (text[i] - '0');
    return negative ? -n : n;
}

// The text is formatted in a buffer that holds any long and then cut to the
// field, so that no value, however odd, runs over the field.
void write_card_number(char* field, std::size_t size, long n)
{
    char text[24];
    const int length = std::snprintf(text, sizeof text, "%07ld", n);
    const std::size_t kept = std::min(static_cast<std::size_t>(length), size - 1);
    std::memcpy(field, text, kept);
    field[kept] = '\0';
}

void read_as_card_number(char* text, std::size_t size)
{
    const long n = card_number(text);
    if (n >= 1)
        write_card_number(text, size, n);
}

// A number field that an editor leaves holds a card number of at least 1,
// written as seven digits, whatever was typed into it.
void normalise_number(char* field)
{
    long n = card_number(field);
    if (n <= 0)
        n = 1;
    write_card_number(field, sizeof(c_data::CARD_NO), n);
}

// Every byte after a field's text is NUL, so that a blank card's bytes are
// the same whatever the record held before.
void blank_card(c_data* card)
{
    for (const card_field& f : CARD_FIELDS) {
        if (f.blank == nullptr)
            continue;
        char* field = field_at(card, f);
        std::memset(field, 0, f.width);
        std::memcpy(field, f.blank, std::strlen(f.blank));
    }
}

void blank_card_of(c_data* card, const char* number)
{
    std::memset(card->CARD_NO, 0, sizeof card->CARD_NO);
    std::memcpy(card->CARD_NO, number, strnlen(number, sizeof card->CARD_NO - 1));
    blank_card(card);
}

c_data blank_card_numbered(long n)
{
    c_data card{};
    write_card_number(card.CARD_NO, sizeof card.CARD_NO, n);
    blank_card(&card);
    return card;
}

void terminate_fields(c_data* card)
{
    for (const card_field& f : CARD_FIELDS)
        field_at(card, f)[f.width - 1] = '\0';
}

void copy_number(char* to, const char* from)
{
    std::snprintf(to, NUMBER_BUFFER_BYTES, "%.*s", CARD_NUMBER_DIGITS, from);
}

void history_shift_in(char* const history[HISTORY_DEPTH], const char* number)
{
    for (int i = HISTORY_DEPTH - 1; i > 0; --i)
        copy_number(history[i], history[i - 1]);
    copy_number(history[0], number);
}

void history_shift_out(char* const history[HISTORY_DEPTH])
{
    for (int i = 0; i < HISTORY_DEPTH - 1; ++i)
        copy_number(history[i], history[i + 1]);
}

bool card_has_number(const c_data& card, const char* number)
{
    return strnlen(number, sizeof card.CARD_NO) < sizeof card.CARD_NO &&
           std::strncmp(card.CARD_NO, number, sizeof card.CARD_NO) == 0;
}
