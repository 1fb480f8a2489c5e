// The card store of cardview on the card file's shared primitives.
#include "cardview/FILE4.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cards/cardfile.h"
#include "cardview/CHKDATA.h"
#include "cardview/MSG.h"
#include "console/IW.h"
#include "platform/dos.h"

c_data data_x[10];
c_data* CARD = data_x;
char aaa[NUMBER_BUFFER_BYTES];
char file_name[20] = "norvask.kun";

namespace {

// The open error on this program's console.
[[noreturn]] void open_failed(int err) { open_error_exit(file_name, err, {iw_printf, getch}); }

// A store that failed, with errno telling why, leaves the card in CARD as
// it was edited; the next screen tells of the failure and the user may try
// again.  The handle of the card file, when there is one, is closed.
int store_failed(int fd)
{
    const int err = errno;
    if (fd >= 0)
        dos::close(fd);
    set_msg(WRITE_ERROR_TEXT);
    note_write_failure(file_name, err);
    return 0;
}

// A store on a card file that may be read but not written: nothing is
// written and CARD keeps the card as edited.  It is no write error, so
// nothing waits for standard error at the end.
int store_refused_read_only()
{
    set_msg(STORE_READ_ONLY_TEXT);
    return 0;
}

}  // namespace

// The record's offset is computed in 64 bits from the full number, so that
// no number wraps around onto another card's record: one beyond what a
// 32-bit file position holds fails like a negative one.
int seekpos(int fd)
{
    const std::int64_t offset = record_offset(card_number(aaa));
    if (offset < 0 || dos::seek(fd, offset) < 0) {
        set_msg(NUMBER_TOO_LARGE_TEXT);
        return -1;
    }
    return 0;
}

// The number is read as the card it converts to, whatever its form, so
// that a card registered under it is found; nothing is written for it.
int read_card_data()
{
    set_msg(BLANK_TEXT);
    read_as_card_number(aaa, sizeof aaa);
    const int fd = open_card_file_to_read(file_name);
    if (fd < 0)
        open_failed(errno);
    // A record cut short by the end of the file comes back as zero bytes,
    // which no number matches.
    if (seekpos(fd) == 0 && read_record(fd, CARD) <= 0)
        set_msg(READ_ERROR_TEXT);
    if (!card_has_number(*CARD, aaa)) {
        set_msg(NOT_REGISTERED_TEXT);
        blank_card_of(CARD, aaa);
    }
    terminate_fields(CARD);
    dos::close(fd);
    return 0;
}

// The card is not read back: CARD already holds what was stored.  The
// record is put under the file's lock and is on the disk whole, or the file
// is left as it was.
int write_card_data()
{
    if (chk_input_data() != 0)
        return 1;
    const int fd = open_card_file(file_name);
    if (fd < 0)
        return read_only_refusal(file_name, errno) ? store_refused_read_only() : store_failed(-1);
    copy_number(aaa, CARD->CARD_NO);
    if (seekpos(fd) != 0) {
        dos::close(fd);
        return 0;
    }
    if (!put_record(fd, file_name, CARD))
        return store_failed(fd);
    if (dos::close(fd) != 0)
        return store_failed(-1);
    return 0;
}

// A journal beside a card file that may not be written cannot be rolled
// back: the cards are shown as they are, and the message says that a store
// was cut short in them.
void tell_if_read_only()
{
    if (card_file_is_read_only(file_name))
        set_msg(has_whole_journal(file_name) ? READ_ONLY_JOURNAL_TEXT : READ_ONLY_TEXT);
}
