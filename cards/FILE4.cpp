// The card store: reads, stores and scans the 660-byte records of the card
// file.  Each operation opens the file, does its work and closes it again.
#include "FILE4.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "CHKDATA.h"
#include "IW.h"
#include "dos.h"
#include "machine.h"

c_data data_x[10];
c_data* CARD = data_x;
char aaa[11];
std::int32_t MAX_CARD_NO = 0;
char max_card_no[8] = "0000000";
char file_name[20];
int MSG_CODE;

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

// The card file, opened for reading and writing.  Only a file that does not
// exist yet is created: anything else that stops the open (a directory, a
// file without permission) is reported to the caller instead of being
// replaced by a new, empty card file.  -1 when no handle can be had.
int open_card_file()
{
    const int fd = dos::open_rw(file_name);
    if (fd >= 0 || errno != ENOENT)
        return fd;
    const int created = dos::create(file_name);
    if (created < 0 || dos::close(created) != 0)
        return -1;
    return dos::open_rw(file_name);
}

// The message stays on the user's terminal after the program has given it
// back, so the reason for the end is not lost with the screen.
void leave_open_error()
{
    char text[64];
    std::snprintf(text, sizeof text, "オープンエラー (%s) ", file_name);
    pc::leave_message(text);
}

[[noreturn]] void open_error_exit()
{
    iw_printf("オープンエラー (%s) ", file_name);
    getch();
    leave_open_error();
    pc::terminate(1);
}

// A store that cannot even open the card file ends the program at once.
[[noreturn]] void store_open_exit()
{
    leave_open_error();
    pc::terminate(1);
}

int open_or_report()
{
    const int fd = open_card_file();
    if (fd < 0)
        open_error_exit();
    return fd;
}

// A store is the writing program's only copy of the card, so it counts only
// once every byte is on the disk.
bool put_record(int fd, const c_data* card)
{
    return dos::write(fd, card, CARD_SIZE) == static_cast<int>(CARD_SIZE) && dos::commit(fd) == 0;
}

// Whether CARD_NO holds exactly the text in `aaa`.  The comparison stays
// within the 8 bytes of the field, so an unterminated number read from the
// file never matches and is never read past.
bool card_holds_aaa()
{
    return strnlen(aaa, sizeof aaa) < sizeof CARD->CARD_NO &&
           std::strncmp(CARD->CARD_NO, aaa, sizeof CARD->CARD_NO) == 0;
}

// Writes blank cards into the places from `first` up to `last`, in
// ascending order.  False when a write failed; the filling ends there.
bool fill_places(int fd, std::int32_t first, std::int32_t last)
{
    blank_card(CARD);
    for (std::int32_t i = first; i <= last; ++i) {
        write_card_number(CARD->CARD_NO, sizeof CARD->CARD_NO, i);
        std::snprintf(aaa, sizeof aaa, "%s", CARD->CARD_NO);
        if (seekpos(fd) != 0) {
            iw_printf("seek err!");
            getch();
            continue;
        }
        if (!put_record(fd, CARD)) {
            getch();
            return false;
        }
    }
    return true;
}

// The block size of the scan: a whole number of records, so that records
// never straddle two blocks, and large enough that the scan costs little
// more than copying the file.
constexpr std::size_t SCAN_RECORDS = 200;
constexpr std::size_t SCAN_BYTES = SCAN_RECORDS * CARD_SIZE;

// Fills `buf` with up to `size` bytes; fewer only at the end of the file or
// on an error, so that only the file's last record can come up short.
std::size_t read_block(int fd, char* buf, std::size_t size)
{
    std::size_t got = 0;
    while (got < size) {
        const int n = dos::read(fd, buf + got, static_cast<unsigned>(size - got));
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

// The highest card number in the file from the handle's position on.  CARD
// is left as a read of one record after another into it would leave it: the
// last record read, and for a short last record its bytes over the record
// before it.
std::int32_t scan_highest(int fd)
{
    static char block[SCAN_BYTES];
    std::int32_t highest = MAX_CARD_NO;
    for (;;) {
        const std::size_t got = read_block(fd, block, SCAN_BYTES);
        const std::size_t whole = got / CARD_SIZE;
        for (std::size_t r = 0; r < whole; ++r) {
            const std::int32_t n = card_number(block + r * CARD_SIZE);
            if (n > highest)
                highest = n;
        }
        if (whole > 0)
            std::memcpy(CARD, block + (whole - 1) * CARD_SIZE, CARD_SIZE);
        const std::size_t rest = got - whole * CARD_SIZE;
        if (rest > 0) {
            std::memcpy(CARD, block + whole * CARD_SIZE, rest);
            const std::int32_t n = card_number(CARD->CARD_NO);
            if (n > highest)
                highest = n;
        }
        if (got < SCAN_BYTES)
            return highest;
    }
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

// The offset is computed in 64 bits: a number whose record would lie beyond
// what a 32-bit file position holds fails like a negative one, instead of
// wrapping around onto another card's record.
int seekpos(int fd)
{
    constexpr std::int64_t LARGEST_OFFSET = INT32_MAX;
    const std::int64_t n = card_number(aaa);
    const std::int64_t offset = (n - 1) * static_cast<std::int64_t>(CARD_SIZE);
    if (n <= 0 || offset > LARGEST_OFFSET || dos::seek(fd, offset) < 0) {
        MSG_CODE = MSG_NUMBER_TOO_LARGE;
        iw_printf("SEEK err!!=%s=", aaa);
        getch();
        return -1;
    }
    MSG_CODE = MSG_NONE;
    return 0;
}

int read_card_data()
{
    const int fd = open_or_report();
    int got = -1;
    if (seekpos(fd) == 0) {
        got = dos::read(fd, CARD, CARD_SIZE);
        MSG_CODE = got <= 0 ? MSG_READ_ERROR : MSG_NONE;
    } else {
        MSG_CODE = MSG_READ_ERROR;
    }
    if (!card_holds_aaa()) {
        MSG_CODE = MSG_NOT_REGISTERED;
        // The whole field is cleared first, so that a blank card's bytes
        // are the same whatever record the read left in the buffer.
        std::memset(CARD->CARD_NO, 0, sizeof CARD->CARD_NO);
        std::memcpy(CARD->CARD_NO, aaa, strnlen(aaa, sizeof CARD->CARD_NO - 1));
        blank_card(CARD);
    }
    terminate_fields(CARD);
    dos::close(fd);
    return got;
}

int write_card_data()
{
    if (chk_input_data() != 0)
        return 1;

    int fd = open_card_file();
    if (fd < 0)
        store_open_exit();
    std::snprintf(aaa, sizeof aaa, "%.7s", CARD->CARD_NO);
    if (seekpos(fd) != 0) {
        dos::close(fd);
        return 0;
    }
    const bool stored = put_record(fd, CARD);
    if (dos::close(fd) != 0 || !stored) {
        MSG_CODE = MSG_WRITE_ERROR;
        return 0;
    }

    const std::int32_t v = card_number(CARD->CARD_NO);
    if (v <= MAX_CARD_NO)
        return 0;

    fd = open_card_file();
    if (fd < 0)
        store_open_exit();
    bool filled = fill_places(fd, MAX_CARD_NO + 1, v - 1);
    if (dos::close(fd) != 0)
        filled = false;
    MAX_CARD_NO = v;
    write_card_number(max_card_no, sizeof max_card_no, v);
    write_card_number(aaa, sizeof aaa, v);
    read_card_data();
    if (!filled)
        MSG_CODE = MSG_WRITE_ERROR;
    return 0;
}

int init_max()
{
    const int fd = open_card_file();
    if (fd < 0) {
        MSG_CODE = MSG_OPEN_ERROR;
        open_error_exit();
    }
    if (seekpos(fd) != 0) {
        dos::close(fd);
        return 0;
    }
    const std::int32_t highest = scan_highest(fd);
    if (highest > MAX_CARD_NO) {
        MAX_CARD_NO = highest;
        write_card_number(max_card_no, sizeof max_card_no, highest);
    }
    dos::close(fd);
    return 0;
}
