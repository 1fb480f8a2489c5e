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

// ---- The limits -------------------------------------------------------------
// Every limit on records, card numbers and the buffers that hold their texts
// lives here, so that the programs, the tools and the tests cannot drift.

constexpr std::size_t CARD_SIZE = 660;
static_assert(sizeof(card_660) == CARD_SIZE);

// A card number text: seven digits with leading zeros ("%07ld"), in an
// 8-byte field.
constexpr int CARD_NUMBER_DIGITS = 7;
static_assert(sizeof(card_660::CARD_NO) == CARD_NUMBER_DIGITS + 1);
// A number buffer, as `aaa` and the back history keep a number text.
constexpr std::size_t NUMBER_BUFFER_BYTES = 11;
// The highest number seven digits write: no move of the views goes past it,
// and no number field of a description holds more.
constexpr std::int32_t HIGHEST_CARD_NUMBER = 9999999;

// The largest file position a card's record may start at: what a 32-bit
// DOS file position holds.
constexpr std::int64_t LARGEST_RECORD_OFFSET = INT32_MAX;
// The last card whose record a file position reaches: a record beyond it is
// no card for any reader.  (cardview stores any card up to it.)
constexpr long LAST_PLACED_CARD = static_cast<long>(LARGEST_RECORD_OFFSET / CARD_SIZE + 1);
static_assert(LAST_PLACED_CARD == 3253764);

// What cardsel's check lets a store write: no card above the highest, and
// none more than the step beyond the highest card of the file.
constexpr int HIGHEST_STORABLE_CARD = 500;
constexpr int LARGEST_STEP_BEYOND_LAST = 50;

// A title holds 42 bytes of text before its terminator.
constexpr std::size_t TITLE_BYTES = sizeof(card_660::TITLE) - 1;
// A search key, of the title search and of the log search alike: as long as
// a title at most, in a buffer with its terminator.
constexpr int SEARCH_KEY_LENGTH = TITLE_BYTES;
constexpr std::size_t SEARCH_KEY_BYTES = TITLE_BYTES + 1;

// ---- The layout ---------------------------------------------------------------

static_assert(offsetof(card_660, MOD_YMD) == 51);
static_assert(offsetof(card_660, NEXT_CARD1) == 60);
static_assert(offsetof(card_660, TEXT_CARD11) == 100);
static_assert(offsetof(card_660, TEXT_CARD52) == 487);
static_assert(offsetof(card_660, DOC_NAME01) == 530);
static_assert(offsetof(card_660, EXE_NAME01) == 595);
static_assert(offsetof(card_660, EXE_NAME05) == 647);

// One field of the record: its name, where it lies, and its value on a
// blank card.  Every field is a NUL-terminated text within its width.
struct card_field {
    const char* name;
    std::size_t offset;
    std::size_t width;  // bytes, the terminator included
    const char* blank;  // the blank card's text; nullptr for CARD_NO, the card's own number
};

inline constexpr char BLANK_LINE[] = "                                          ";  // 42 blanks
inline constexpr char BLANK_NAME[] = "           ";                                 // 11 blanks
inline constexpr char BLANK_DATE[] = "00/00/00";
inline constexpr char BLANK_NEXT_CARD[] = "0000001";
static_assert(sizeof BLANK_LINE == 43 && sizeof BLANK_NAME == 12);

#define CARD_FIELD(field, blank) card_field{#field, offsetof(card_660, field), sizeof(card_660::field), blank}

// Every field of the record, in the order of the record: the one table of
// the layout, for the store, the tools and the tests alike.
inline constexpr card_field CARD_FIELDS[] = {
    CARD_FIELD(CARD_NO, nullptr),
    CARD_FIELD(TITLE, BLANK_LINE),
    CARD_FIELD(MOD_YMD, BLANK_DATE),
    CARD_FIELD(NEXT_CARD1, BLANK_NEXT_CARD),
    CARD_FIELD(NEXT_CARD2, BLANK_NEXT_CARD),
    CARD_FIELD(NEXT_CARD3, BLANK_NEXT_CARD),
    CARD_FIELD(NEXT_CARD4, BLANK_NEXT_CARD),
    CARD_FIELD(NEXT_CARD5, BLANK_NEXT_CARD),
    CARD_FIELD(TEXT_CARD11, BLANK_LINE),
    CARD_FIELD(TEXT_CARD12, BLANK_LINE),
    CARD_FIELD(TEXT_CARD21, BLANK_LINE),
    CARD_FIELD(TEXT_CARD22, BLANK_LINE),
    CARD_FIELD(TEXT_CARD31, BLANK_LINE),
    CARD_FIELD(TEXT_CARD32, BLANK_LINE),
    CARD_FIELD(TEXT_CARD41, BLANK_LINE),
    CARD_FIELD(TEXT_CARD42, BLANK_LINE),
    CARD_FIELD(TEXT_CARD51, BLANK_LINE),
    CARD_FIELD(TEXT_CARD52, BLANK_LINE),
    CARD_FIELD(DOC_NAME01, BLANK_NAME),
    CARD_FIELD(DOC_NAME02, BLANK_NAME),
    CARD_FIELD(DOC_NAME03, BLANK_NAME),
    CARD_FIELD(DOC_NAME04, BLANK_NAME),
    CARD_FIELD(DOC_NAME05, BLANK_NAME),
    CARD_FIELD(EXE_NAME01, BLANK_NAME),
    CARD_FIELD(EXE_NAME02, BLANK_NAME),
    CARD_FIELD(EXE_NAME03, BLANK_NAME),
    CARD_FIELD(EXE_NAME04, BLANK_NAME),
    CARD_FIELD(EXE_NAME05, BLANK_NAME),
};
#undef CARD_FIELD

constexpr bool fields_cover_record()
{
    std::size_t next = 0;
    for (const card_field& f : CARD_FIELDS) {
        if (f.offset != next)
            return false;
        next += f.width;
    }
    return next == CARD_SIZE;
}
static_assert(fields_cover_record(), "the fields follow each other without a gap over 660 bytes");

// The fields of the card itself, and of choice k (1 to 5), looked up by
// their place in the table.
constexpr const card_field& card_no_field() { return CARD_FIELDS[0]; }
constexpr const card_field& title_field() { return CARD_FIELDS[1]; }
constexpr const card_field& date_field() { return CARD_FIELDS[2]; }
constexpr const card_field& next_card_field(int k) { return CARD_FIELDS[3 + (k - 1)]; }
constexpr const card_field& text_line_field(int k, int line) { return CARD_FIELDS[8 + 2 * (k - 1) + (line - 1)]; }
constexpr const card_field& doc_name_field(int k) { return CARD_FIELDS[18 + (k - 1)]; }
constexpr const card_field& exe_name_field(int k) { return CARD_FIELDS[23 + (k - 1)]; }
static_assert(date_field().offset == offsetof(card_660, MOD_YMD));
static_assert(next_card_field(5).offset == offsetof(card_660, NEXT_CARD5));
static_assert(text_line_field(5, 2).offset == offsetof(card_660, TEXT_CARD52));
static_assert(doc_name_field(5).offset == offsetof(card_660, DOC_NAME05));
static_assert(exe_name_field(1).offset == offsetof(card_660, EXE_NAME01));
// The text of a field of `card`: the one way to reach a choice's fields.
inline char* field_at(c_data* card, const card_field& f) { return reinterpret_cast<char*>(card) + f.offset; }

// The number in a card number text: leading blanks, an optional sign and
// digits, as the standard decimal conversion reads them, looking at no more
// than the seven bytes a number field holds.  A text without digits is 0.
std::int32_t card_number(const char* text);

// Writes n as a card number text, seven digits with leading zeros, into a
// buffer of `size` bytes, always terminated and never past the buffer.
void write_card_number(char* text, std::size_t size, long n);

// Whether the card's CARD_NO holds exactly `number`, a number text.  The
// comparison stays within the 8 bytes of the field, so an unterminated
// number read from a file never matches and is never read past.
bool card_has_number(const c_data& card, const char* number);

// A number text as the card store reads it: a text that converts to a card
// number of 1 or more is written again as seven digits, so that "2" or
// "  2" in a next-card field written by hand names card 2 as "0000002"
// does.  Any other text stays as it is.
void read_as_card_number(char* text, std::size_t size);

// A number field as the card editors leave it: its number, 1 where that is
// 0 or below, written back as seven digits.
void normalise_number(char* field);

// Puts the blank value into every field of `card` but CARD_NO.
void blank_card(c_data* card);
// Makes `card` the blank card of a number text, as a read of a card that is
// not registered gives it: the whole CARD_NO field is cleared before the
// text (at most seven bytes) goes in, so the bytes never depend on what the
// card held before.
void blank_card_of(c_data* card, const char* number);
// The blank card numbered n, as the store writes one into a gap.
c_data blank_card_numbered(long n);
// NUL into the last byte of every field.
void terminate_fields(c_data* card);

// A copy of a card number text into a number buffer (NUMBER_BUFFER_BYTES,
// as `aaa` and the back history have them): at most seven bytes, always
// terminated.
void copy_number(char* to, const char* from);

// The back history: the numbers of the cards left, newest first.  A card
// left goes in front and the oldest drops out; going back takes the
// newest out and the others move up, the oldest staying as it was.
constexpr int HISTORY_DEPTH = 5;
void history_shift_in(char* const history[HISTORY_DEPTH], const char* number);
void history_shift_out(char* const history[HISTORY_DEPTH]);
