// The card store: reads, stores and scans the 660-byte records of the card
// file.  Each operation opens the file, does its work and closes it again.
#include "cards/FILE4.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cards/CHKDATA.h"
#include "cards/cardfile.h"
#include "cards/msgcode.h"
#include "console/IW.h"
#include "platform/dos.h"
#include "platform/machine.h"

c_data data_x[10];
c_data* CARD = data_x;
char aaa[NUMBER_BUFFER_BYTES];
std::int32_t MAX_CARD_NO = 0;
char max_card_no[sizeof(c_data::CARD_NO)] = "0000000";
char file_name[20];
int MSG_CODE;

namespace {

// The open error on this program's console.
[[noreturn]] void open_failed(int err) { open_error_exit(file_name, err, {iw_printf, getch}); }

int open_or_report()
{
    const int fd = open_card_file_to_read(file_name);
    if (fd < 0)
        open_failed(errno);
    return fd;
}

// A store that failed, with errno telling why, leaves the card in CARD as
// it was edited; the next screen tells of the failure and the user may try
// again.  The handle of the card file, when there is one, is closed.
int store_failed(int fd)
{
    const int err = errno;
    if (fd >= 0)
        dos::close(fd);
    MSG_CODE = MSG_WRITE_ERROR;
    note_write_failure(file_name, err);
    return 0;
}

// A store on a card file that may be read but not written: nothing is
// written and CARD keeps the card as edited.  It is no write error, so
// nothing waits for standard error at the end.
int store_refused_read_only()
{
    MSG_CODE = MSG_STORE_READ_ONLY;
    return 0;
}

bool seek_place(int fd, std::int64_t number)
{
    const std::int64_t offset = record_offset(number);
    return offset >= 0 && dos::seek(fd, offset) == offset;
}

// Writes blank cards into the places from `first` up to `last`, in
// ascending order; the change they are part of puts them on the disk.
// False when a write failed.
bool fill_places(int fd, std::int64_t first, std::int64_t last)
{
    for (std::int64_t i = first; i <= last; ++i) {
        const c_data filler = blank_card_numbered(static_cast<long>(i));
        if (!seek_place(fd, i) || !write_record(fd, &filler))
            return false;
    }
    return true;
}

// Stores CARD as card `v`; the caller holds the file's lock.  The places
// from the first that holds no whole record up to v - 1 get blank cards
// first, then the card itself is written; the end of the file is measured
// under the lock, so that the cards another program has stored meanwhile
// are never taken for gaps.  The change goes through the card file's
// journal, so that a failure anywhere, even a power cut, leaves the file as
// it was; errno tells why.
bool store_card(int fd, std::int64_t v)
{
    const std::int64_t whole = whole_records(fd);
    if (whole < 0)
        return false;
    const std::int64_t first = std::min(whole + 1, v);
    store_undo undo;
    if (!begin_change(fd, file_name, record_offset(first),
                      (v - first + 1) * static_cast<std::int64_t>(CARD_SIZE), &undo))
        return false;
    if (fill_places(fd, first, v - 1) && seek_place(fd, v) && write_record(fd, CARD))
        return finish_change(fd, file_name, undo);
    undo_change(fd, file_name, undo);
    return false;
}

// Another program on the same card file may have stored cards beyond the
// highest this one knows; a file written by either has a whole record at
// every place up to its highest card, so under the store's lock the file's
// length tells the highest card the limit is measured from.
void catch_up_with_file(int fd)
{
    const std::int64_t whole = std::min<std::int64_t>(whole_records(fd), INT32_MAX);
    if (whole <= MAX_CARD_NO)
        return;
    MAX_CARD_NO = static_cast<std::int32_t>(whole);
    write_card_number(max_card_no, sizeof max_card_no, MAX_CARD_NO);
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
// is left holding the last whole record, as a read of one record after
// another into it would leave it.  A record cut short at the end of the
// file is no card and counts for nothing.  Between two blocks the scan lets
// the machine act on an ending signal, so that even a huge file can be
// left.
std::int32_t scan_highest(int fd)
{
    static char block[SCAN_BYTES];
    std::int32_t highest = 0;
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
        if (got < SCAN_BYTES)
            return highest;
        pc::act_on_signals();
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

// The number is read as the card it converts to, whatever its form, so
// that a card registered under it is found; nothing is written for it.
int read_card_data()
{
    read_as_card_number(aaa, sizeof aaa);
    const int fd = open_or_report();
    int got = -1;
    if (seekpos(fd) == 0) {
        got = read_record(fd, CARD);
        MSG_CODE = got <= 0 ? MSG_READ_ERROR : MSG_NONE;
    } else {
        MSG_CODE = MSG_READ_ERROR;
    }
    if (!card_has_number(*CARD, aaa)) {
        MSG_CODE = MSG_NOT_REGISTERED;
        blank_card_of(CARD, aaa);
    }
    terminate_fields(CARD);
    dos::close(fd);
    return got;
}

// The check runs under the store's lock, on the highest card of the file as
// it is then.  Without a card file, or on one that may not be written, there
// is nothing to measure beyond what the program knows: the check then
// decides first, so that a refused card leaves no new, empty file behind,
// nor another message in place of its refusal.
int write_card_data()
{
    int fd = dos::open_rw(file_name);
    if (fd < 0) {
        const int err = errno;
        if (chk_input_data() != 0)
            return 1;
        if (read_only_refusal(file_name, err))
            return store_refused_read_only();
        fd = open_card_file(file_name);
    }
    if (fd < 0)
        return store_failed(-1);
    if (!lock_card_file(fd))
        return store_failed(fd);
    settle_journal(fd, file_name, true);
    catch_up_with_file(fd);
    if (chk_input_data() != 0) {
        dos::close(fd);
        return 1;
    }
    copy_number(aaa, CARD->CARD_NO);
    if (seekpos(fd) != 0) {
        dos::close(fd);
        return 0;
    }
    const std::int32_t v = card_number(CARD->CARD_NO);
    if (!store_card(fd, v))
        return store_failed(fd);
    if (dos::close(fd) != 0)
        return store_failed(-1);
    if (v <= MAX_CARD_NO)
        return 0;

    MAX_CARD_NO = v;
    write_card_number(max_card_no, sizeof max_card_no, v);
    write_card_number(aaa, sizeof aaa, v);
    read_card_data();
    return 0;
}

// Every scan starts from nothing: a card file chosen after another must not
// keep the other's highest number, nor its last card in CARD.
int init_max()
{
    MAX_CARD_NO = 0;
    write_card_number(max_card_no, sizeof max_card_no, 0);
    std::memset(CARD, 0, sizeof *CARD);
    const int fd = open_card_file_to_read(file_name);
    if (fd < 0) {
        const int err = errno;
        MSG_CODE = MSG_OPEN_ERROR;
        open_failed(err);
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

// A journal beside a card file that may not be written cannot be rolled
// back: the cards are shown as they are, and the message says that a store
// was cut short in them.
void tell_if_read_only()
{
    if (card_file_is_read_only(file_name))
        MSG_CODE = has_whole_journal(file_name) ? MSG_READ_ONLY_JOURNAL : MSG_READ_ONLY;
}
