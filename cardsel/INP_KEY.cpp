#include "cardsel/INP_KEY.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cards/FILE4.h"
#include "cards/cardfile.h"
#include "cardsel/INIT.h"
#include "cardsel/MODES.h"
#include "cardsel/MSGOUT.h"
#include "cardsel/title_match.h"
#include "console/ED.h"
#include "console/IW.h"
#include "platform/dos.h"

namespace {

constexpr int KEY_COLUMN = 23, FIRST_KEY_ROW = 7;

void empty_keys()
{
    for (char* key : {find_key_1, find_key_2, find_key_3})
        key[0] = '\0';
}

// The card file is read in blocks of whole records into a page-aligned
// buffer: a large read into an unaligned buffer costs several times more.
constexpr std::size_t BLOCK_RECORDS = 1024;
constexpr std::size_t BLOCK_BYTES = BLOCK_RECORDS * CARD_SIZE;
alignas(4096) char block[BLOCK_BYTES];

static_assert(offsetof(c_data, TITLE) + title_keys::PREFILTER_BYTES <= CARD_SIZE);

struct block_read {
    std::size_t bytes;
    bool failed;
};

// Fills the block; fewer bytes only at the end of the file or on an error.
block_read read_block(int fd)
{
    block_read r{0, false};
    while (r.bytes < BLOCK_BYTES) {
        const int n = dos::read(fd, block + r.bytes, static_cast<unsigned>(BLOCK_BYTES - r.bytes));
        if (n < 0)
            r.failed = true;
        if (n <= 0)
            break;
        r.bytes += static_cast<std::size_t>(n);
    }
    return r;
}

enum class scan_end { hit, end_of_file, read_error };

// The record as a read of it into CARD leaves it: its title at most
// TITLE_BYTES.
void take_record(const char* record)
{
    std::memcpy(CARD, record, CARD_SIZE);
    CARD->TITLE[TITLE_BYTES] = '\0';
}

// Examines the records from the handle's position on, `records` of them at
// most, as one read of 660 bytes after another would: CARD holds the card
// found, or else the last whole record examined.  A record cut short is the
// end of the file.  Without a hit, `records` is left counting the records
// not examined.
scan_end scan_titles(int fd, const title_keys& keys, long& records)
{
    for (;;) {
        const block_read got = read_block(fd);
        const std::size_t whole = std::min(got.bytes / CARD_SIZE, static_cast<std::size_t>(records));
        records -= static_cast<long>(whole);
        for (std::size_t r = 0; r < whole; ++r) {
            const char* record = block + r * CARD_SIZE;
            const char* title = record + offsetof(c_data, TITLE);
            if (keys.may_match(title) && keys.match(title)) {
                take_record(record);
                return scan_end::hit;
            }
        }
        if (whole > 0)
            take_record(block + (whole - 1) * CARD_SIZE);
        if (got.failed)
            return scan_end::read_error;
        if (got.bytes < BLOCK_BYTES || records == 0)
            return scan_end::end_of_file;
    }
}

// A start whose record lies beyond every file position is past the end of
// any card file.
bool beyond_every_file()
{
    const long start = card_number(aaa);
    return start > 0 && record_offset(start) < 0;
}

void nothing_more()
{
    empty_keys();
    MSG_CODE = MSG_NOTHING_MORE_FOUND;
}

// The last place a scan without a hit examined may hold no card that a read
// reaches (a place never written: its number is NUL bytes).  The views then
// stand on that place's card, as a read of it gives it, rather than on card
// 0, which the list and its f6 would ask the card file for.
void settle_on_place(long place)
{
    const long n = card_number(CARD->CARD_NO);
    if (n >= 1 && record_offset(n) >= 0)
        return;
    write_card_number(aaa, sizeof aaa, place);
    blank_card_of(CARD, aaa);
}

}  // namespace

int find_proc()
{
    const int fd = open_card_file_or_exit();
    if (beyond_every_file()) {
        dos::close(fd);
        nothing_more();
        return MODE_TITLE_LIST;
    }
    if (seekpos(fd) != 0) {
        dos::close(fd);
        return MODE_TITLE_LIST;
    }
    const title_keys keys(find_key_1, find_key_2, find_key_3);
    const long start = std::max<long>(card_number(aaa), 1);
    // A record beyond the last placed card is no card for any reader, so
    // the scan ends there as at the end of the file.
    const long places = LAST_PLACED_CARD - start + 1;
    long left = places;
    const scan_end end = scan_titles(fd, keys, left);
    dos::close(fd);
    switch (end) {
    case scan_end::hit:
        MSG_CODE = MSG_FOUND;
        copy_number(aaa, CARD->CARD_NO);
        break;
    case scan_end::end_of_file:
        nothing_more();
        if (left < places)
            settle_on_place(start + (places - left) - 1);
        break;
    case scan_end::read_error:
        empty_keys();
        read_card_data();
        MSG_CODE = MSG_NONE;
        break;
    }
    return MODE_TITLE_LIST;
}

// The fields are taken in order, each once; f6 in any of them leaves for the
// list without a search and without keys, so that the next "F" on the list
// asks again rather than going on with what was half typed.  The message
// left by the screen before (a neighbour not registered, from the list)
// belongs to that screen: the dialog starts on an empty row.
int input_key()
{
    MSG_CODE = MSG_NONE;
    msg_output();
    empty_keys();
    char* keys[] = {find_key_1, find_key_2, find_key_3};
    for (int k = 0; k < 3; ++k) {
        const int row = FIRST_KEY_ROW + k;
        if (ln_ed(KEY_COLUMN, row, SEARCH_KEY_LENGTH, SEARCH_KEY_LENGTH, keys[k]) == ED98_EXIT) {
            empty_keys();
            return MODE_TITLE_LIST;
        }
        print_string(KEY_COLUMN, row, keys[k]);
    }
    for (char* key : keys)
        cut_at_first_word(key, BLANK_KEY);
    std::strcpy(aaa, "0000001");
    find_proc();
    return MODE_TITLE_LIST;
}
