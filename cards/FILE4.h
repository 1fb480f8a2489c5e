// The card store: the 660-byte card record, the card file and its
// numbering, and the operations that read, store and scan cards.
//
// A card file is a flat sequence of records with no header: card n lives at
// byte (n - 1) * 660.  Every operation opens the file, does its work and
// closes it again; no handle is kept between operations.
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

// The state of the card store, shared by every card screen.
extern c_data data_x[10];
extern c_data* CARD;            // the current card: data_x[0]
extern char aaa[11];            // number text of the card to address
extern std::int32_t MAX_CARD_NO;  // highest card number in the file
extern char max_card_no[8];     // the same as seven digits
extern char file_name[20];      // the card file
extern int MSG_CODE;            // message for the next screen; 0 for none

// The message codes; the next screen shows their texts.
enum : int {
    MSG_NONE = 0,
    MSG_OPEN_ERROR = 1,
    MSG_WRITE_ERROR = 2,
    MSG_READ_ERROR = 3,
    MSG_NOT_REGISTERED = 4,
    MSG_NUMBER_TOO_LARGE = 5,
    MSG_NOTHING_MORE_FOUND = 6,
    MSG_NUMBER_ERROR = 10,
    MSG_FOUND = 12,
};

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

int seekpos(int fd);
int read_card_data();
int write_card_data();
int init_max();
