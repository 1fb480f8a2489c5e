// The card file's primitives, the same for both programs.
//
// A card file only ever holds whole records: a store either puts its whole
// record on the disk or leaves the file as it was, byte for byte and in
// length, also when the power fails half-way (its journal puts the old
// bytes back at the next open), and a record cut short at the end of the
// file (a file damaged elsewhere) is no card.  Stores hold the file's exclusive lock, so that two
// programs on one card file never write over each other's cards.
#pragma once

#include <cstdint>
#include <string>

#include "cards/card.h"
#include "cards/journal.h"

// Where the record of card `number` begins, computed in 64 bits; -1 for a
// number below 1 or a record beyond LARGEST_RECORD_OFFSET, which would
// otherwise wrap around onto another card's record.
std::int64_t record_offset(std::int64_t number);

// Reads one record at the handle's position into `card`: the byte count of
// the read, 0 at the end of the file, -1 on an error.  A record cut short by
// the end of the file is no card: `card` is then all zero bytes, so that no
// number matches it, and the count is that of the bytes there were.
int read_record(int fd, c_data* card);

// Opens the card file for reading and writing, creating it only when it
// does not exist; -1 when no handle can be had, with errno telling why.
// Only a regular file is a card file.  A new card file is followed by a
// sync of its directory, and a journal beside the file that no store holds
// is settled first (settle_journal), so that every read sees whole cards.
int open_card_file(const char* file_name);

// Opens the card file for a read: as open_card_file, and when the file may
// no longer be written (made read-only, on a read-only mount) for reading
// only, so that the cards can still be shown; a whole journal beside such a
// file stays where it is (has_whole_journal tells).  -1 with errno as there.
int open_card_file_to_read(const char* file_name);

// A card file that may be read but not written: a read-only mount, a file
// without write permission for this user, an immutable file.  Its cards are
// shown as ever, and a store writes nothing and says the file is read-only,
// which is no write error.
//
// True when an open for writing failed with errno `err` because the card
// file may not be written while it can still be read.  errno is left as
// `err`.
bool read_only_refusal(const char* file_name, int err);
// True when the card file can be opened for reading but not for writing;
// false for a writable file and for one that cannot be opened at all.
bool card_file_is_read_only(const char* file_name);

// Why the card file could not be opened or written, from the errno of the
// failed call, for the user once the terminal is restored.
std::string open_failure_reason(int err);

// Ends the program over a card file that cannot be opened.  The message
// "オープンエラー (NAME) : reason" stays on the user's terminal after the
// program has given it back, so the reason for the end is not lost with the
// screen.
[[noreturn]] void end_on_open_failure(const char* file_name, int err);

// How a program's console shows the open error before the end: the text at
// the cursor, then a wait for a key.  Each program hands over its own
// console's calls, so that the card file's primitives need no console.
struct open_error_screen {
    int (*print)(const char* format, ...);
    int (*wait_key)();
};

// The open error of a read: "オープンエラー (NAME) " on the screen until a
// key is pressed, then the end with its reason (end_on_open_failure).
[[noreturn]] void open_error_exit(const char* file_name, int err, const open_error_screen& screen);

// A store that failed (the card file could not be opened, locked or
// written) is told on the message row and the program goes on; its reason,
// "書き込みエラー (NAME) : reason", is kept for standard error at the end,
// where the user can still read it.
void note_write_failure(const char* file_name, int err);

// Waits for the card file's exclusive lock; a store holds it for its whole
// work, from measuring the file's end to the last record written, and the
// close of the handle gives it up.  False when the file system has no locks.
bool lock_card_file(int fd);

// The number of whole records in the file: the place of the last record
// that is a card.  -1 when the file cannot be measured.
std::int64_t whole_records(int fd);

// Writes the 660 bytes of `card` at the handle's position under the file's
// lock, through the journal; true only when every byte is on the disk.  On
// a failure the file is put back as it was.  A record beyond the end of the
// file extends it.
bool put_record(int fd, const char* file_name, const c_data* card);

// A change of several records, which the store of cardsel makes: the
// file's length and its bytes from `offset` on, up to `length` bytes, go to
// the journal (cards/journal.h), which is on the disk before the first
// write.  The caller holds the file's lock.  False, with errno telling why,
// when the journal could not be written: nothing has changed then.
bool begin_change(int fd, const char* file_name, std::int64_t offset, std::int64_t length, store_undo* undo);
// Writes the 660 bytes of `card` at the handle's position, inside a change.
bool write_record(int fd, const c_data* card);
// Puts the change on the disk and removes its journal: only then is it
// done.  A failure undoes the change and is false, with errno telling why.
bool finish_change(int fd, const char* file_name, const store_undo& undo);
// Puts the kept bytes back, cuts the file to its former length and removes
// the journal; errno is left as the failed store set it.  A journal that
// could not be removed is rolled back by the next open.
void undo_change(int fd, const char* file_name, const store_undo& undo);
