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
char aaa[11];
char file_name[20] = "norvask.kun";

namespace {

// The open error shows on the screen until a key is pressed, then ends the
// program.
[[noreturn]] void open_error_exit(int err)
{
    iw_printf("オープンエラー (%s) ", file_name);
    getch();
    end_on_open_failure(file_name, err);
}

// A store that cannot even open the card file ends the program at once.
[[noreturn]] void store_open_exit(int err) { end_on_open_failure(file_name, err); }

}  // namespace

// The record's offset is computed in 64 bits from the full number, so that
// no number wraps around onto another card's record: one beyond what a
// 32-bit file position holds fails like a negative one.
int seekpos(int fd)
{
    const std::int64_t offset = record_offset(card_number(aaa));
    if (offset < 0 || dos::seek(fd, offset) < 0) {
        set_msg(MSG_NUMBER_TOO_LARGE);
        return -1;
    }
    return 0;
}

int read_card_data()
{
    set_msg(MSG_BLANK);
    const int fd = open_card_file(file_name);
    if (fd < 0)
        open_error_exit(errno);
    // A record cut short by the end of the file comes back as zero bytes,
    // which no number matches.
    if (seekpos(fd) == 0 && read_record(fd, CARD) <= 0)
        set_msg(MSG_READ_ERROR);
    if (!card_has_number(*CARD, aaa)) {
        set_msg(MSG_NOT_REGISTERED);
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
        store_open_exit(errno);
    std::snprintf(aaa, sizeof aaa, "%.7s", CARD->CARD_NO);
    if (seekpos(fd) != 0) {
        dos::close(fd);
        return 0;
    }
    const bool stored = put_record(fd, CARD);
    if (dos::close(fd) != 0 || !stored)
        set_msg(MSG_WRITE_ERROR);
    return 0;
}
