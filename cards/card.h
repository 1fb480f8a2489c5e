// The card record: the 660-byte layout that both programs read and write,
// the blank card, and the text form of card numbers.
//
// A card file is a flat sequence of these records with no header: card n
// lives at byte (n - 1) * 660.  Every field is a NUL-terminated Shift-JIS
// text inside its width.
#pragma once

#include <cstddef>
#include <cstdint>

struct card_660 {
    char CARD_NO[8];
    char TITLE[43];
    char MOD_YMD[9];
    char NEXT_CARD1[8];
    char NEXT_CARD2[8];
    char NEXT_CARD3[8];
    char NEXT_CARD4[8];
    char NEXT_CARD5[8];
    char TEXT_CARD11[43];
    char TEXT_CARD12[43];
    char TEXT_CARD21[43];
    char TEXT_CARD22[43];
    char TEXT_CARD31[43];
    char TEXT_CARD32[43];
    char TEXT_CARD41[43];
    char TEXT_CARD42[43];
    char TEXT_CARD51[43];
    char TEXT_CARD52[43];
    char DOC_NAME01[13];
    char DOC_NAME02[13];
    char DOC_NAME03[13];
    char DOC_NAME04[13];
    char DOC_NAME05[13];
    char EXE_NAME01[13];
    char EXE_NAME02[13];
    char EXE_NAME03[13];
    char EXE_NAME04[13];
    char EXE_NAME05[13];
};
typedef card_660 c_data;

constexpr std::size_t CARD_SIZE = 660;
static_assert(sizeof(card_660) == CARD_SIZE);
static_assert(offsetof(card_660, MOD_YMD) == 51);
static_assert(offsetof(card_660, NEXT_CARD1) == 60);
static_assert(offsetof(card_660, TEXT_CARD11) == 100);
static_assert(offsetof(card_660, TEXT_CARD52) == 487);
static_assert(offsetof(card_660, DOC_NAME01) == 530);
static_assert(offsetof(card_660, EXE_NAME01) == 595);
static_assert(offsetof(card_660, EXE_NAME05) == 647);

// The number in a card number text: leading blanks, an optional sign and
// digits, as the standard decimal conversion reads them, looking at no more
// than the seven bytes a number field holds.  A text without digits is 0.
std::int32_t card_number(const char* text);

// Writes n as a card number text, seven digits with leading zeros, into a
// buffer of `size` bytes, always terminated and never past the buffer.
void write_card_number(char* text, std::size_t size, long n);

// Puts the blank value into every field of `card` but CARD_NO.
void blank_card(c_data* card);
// NUL into the last byte of every field.
void terminate_fields(c_data* card);

