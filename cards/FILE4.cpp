// The card store: reads, stores and scans the 660-byte records of the card
// file.  Each operation opens the file, does its work and closes it again.
#include "cards/FILE4.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cards/CHKDATA.h"
#include "cards/cardfile.h"
#include "cardsel/MSGOUT.h"
#include "console/IW.h"
#include "platform/dos.h"
#include "platform/machine.h"

c_data data_x[10];
c_data* CARD = data_x;
char aaa[11];
std::int32_t MAX_CARD_NO = 0;
char max_card_no[8] = "0000000";
char file_name[20];
int MSG_CODE;

namespace {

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
    const int fd = open_card_file(file_name);
    if (fd < 0)
        open_error_exit();
    return fd;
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

// A number whose record lies beyond what a 32-bit file position holds fails
// like a negative one.
int seekpos(int fd)
{
    const std::int64_t offset = record_offset(card_number(aaa));
    if (offset < 0 || dos::seek(fd, offset) < 0) {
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
        got = read_record(fd, CARD);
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

    int fd = open_card_file(file_name);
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

    fd = open_card_file(file_name);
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
    const int fd = open_card_file(file_name);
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

int open_card_file_or_exit() { return open_or_report(); }
