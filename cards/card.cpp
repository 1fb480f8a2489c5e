// The card record: its blank values and the text form of its numbers.
#include "cards/card.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The fields of a record in runs of equal width, with the value each has on
// a blank card.  The runs follow each other without a gap from byte 0 to
// byte 659, so one table serves the terminators and the blank card alike.
struct FieldRun {
    std::size_t offset;
    int count;
    std::size_t width;
    const char* blank;  // nullptr: the field keeps its value (the number)
};

constexpr char BLANK_LINE[] = "                                          ";  // 42 blanks
constexpr char BLANK_NAME[] = "           ";                                 // 11 blanks
static_assert(sizeof BLANK_LINE == 43 && sizeof BLANK_NAME == 12);

constexpr FieldRun FIELD_RUNS[] = {
    {offsetof(card_660, CARD_NO), 1, 8, nullptr},
    {offsetof(card_660, TITLE), 1, 43, BLANK_LINE},
    {offsetof(card_660, MOD_YMD), 1, 9, "00/00/00"},
    {offsetof(card_660, NEXT_CARD1), 5, 8, "0000001"},
    {offsetof(card_660, TEXT_CARD11), 10, 43, BLANK_LINE},
    {offsetof(card_660, DOC_NAME01), 10, 13, BLANK_NAME},
};

constexpr bool runs_cover_record()
{
    std::size_t next = 0;
    for (const FieldRun& run : FIELD_RUNS) {
        if (run.offset != next)
            return false;
        next += run.count * run.width;
    }
    return next == CARD_SIZE;
}
static_assert(runs_cover_record());

char* field_at(c_data* card, const FieldRun& run, int i)
{
    return reinterpret_cast<char*>(card) + run.offset + i * run.width;
}

}  // namespace

// The standard conversion of a number text, kept within the seven digits of
// a number field: a record whose CARD_NO has no terminator must not lend its
// title's bytes to the number.
std::int32_t card_number(const char* text)
{
    constexpr int DIGITS = 7;
    int i = 0;
    while (i < DIGITS && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < DIGITS && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int32_t n = 0;
    for (; i < DIGITS && text[i] >= '0' && text[i] <= '9'; ++i)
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

void blank_card(c_data* card)
{
    for (const FieldRun& run : FIELD_RUNS) {
        if (run.blank == nullptr)
            continue;
        for (int i = 0; i < run.count; ++i) {
            char* field = field_at(card, run, i);
            std::memset(field, 0, run.width);
            std::memcpy(field, run.blank, std::strlen(run.blank));
        }
    }
}

void terminate_fields(c_data* card)
{
    for (const FieldRun& run : FIELD_RUNS)
        for (int i = 0; i < run.count; ++i)
            field_at(card, run, i)[run.width - 1] = '\0';
}

