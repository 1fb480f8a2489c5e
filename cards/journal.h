// The card file's rollback journal.
//
// A record of 660 bytes straddles the disk's sectors and pages, so a power
// cut in the middle of a store can leave some of its sectors new and some
// old: a card that mixes two texts.  Before a store changes a byte of the
// card file, the bytes it will change go to a journal beside the card file
// (its name with JOURNAL_SUFFIX), together with their offset and the file's
// length, under a checksum over the whole; the journal is on the disk, its
// name too, before the card file is touched, and it is removed only once
// the card file is.  Whoever opens the card file and finds a journal that no
// store holds (the store's lock) puts those bytes back: the card file is
// then as it was before the store that was cut.  A journal whose checksum
// fails was itself cut short, before the card file was touched, and is
// removed.
//
// A journal names the card file it belongs to by the file's serial number:
// one left beside a card file that was since removed and made anew (a deck
// built again) belongs to no card there and is removed, not rolled back.
//
// The layout, all numbers little-endian: the 8 bytes JOURNAL_MAGIC, the
// card file's serial number (8 bytes), the offset (8), the file's old
// length (8), the count of old bytes (8), the old bytes, and the CRC-32 of
// everything before it (4).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What a change of the card file may alter: its length, and its bytes from
// `offset` on as far as they existed.  Kept before the first write, so that
// a store that fails half-way, or is cut by a power loss, can be undone
// whole.
struct store_undo {
    std::uint64_t file = 0;  // the card file's serial number (dos::file_serial)
    std::int64_t size = -1;
    std::int64_t offset = 0;
    std::string bytes;
};

constexpr char JOURNAL_SUFFIX[] = ".jnl";
constexpr std::string_view JOURNAL_MAGIC{"KUNJRNL\1", 8};

// The journal's name for the card file `card_file`.
std::string journal_name(const char* card_file);

// The journal's bytes for `undo`, and the undo a journal holds: false when
// the bytes are no whole journal (cut short, or not one at all).
std::string journal_bytes(const store_undo& undo);
bool parse_journal(std::string_view bytes, store_undo* undo);

// The disk under the card file: every call of the card file's layer that
// changes what is on the disk goes through here, so that a test can record
// the writes, syncs, truncates and removals of a store and replay any
// prefix of them, as a power cut would leave the disk.  Handles and names
// are those of the DOS services.
struct card_disk {
    int (*create)(const char* path);
    int (*write)(int handle, const void* buf, unsigned n);
    int (*commit)(int handle);
    int (*truncate)(int handle, std::int64_t size);
    int (*remove)(const char* path);
    int (*commit_directory)(const char* path);
};
const card_disk& disk();
// nullptr puts the DOS services back.
void use_disk(const card_disk* replacement);

// Writes the journal of `undo` for the card file and puts it, and its name,
// on the disk.  On a failure nothing of it stays; errno tells why.
bool write_journal(const char* card_file, const store_undo& undo);

// Removes the journal and puts its directory on the disk: only then does a
// store count as done.  errno tells why on a failure.
bool remove_journal(const char* card_file);

// Puts the kept bytes back at their offset, cuts the file to its old length
// and puts it on the disk.  errno is left as it was.
bool roll_back(int handle, const store_undo& undo);

// What an open found beside the card file.
enum class journal_found {
    none,          // no journal
    rolled_back,   // a store cut short was undone and its journal removed
    discarded,     // a journal cut short itself, or another file's, was removed
    kept,          // a whole journal on a card file that may not be written
    left,          // a journal that could not be settled (no lock, a failed write)
};

// Settles what a cut store left: when a journal lies beside the card file,
// waits for the store's lock on `handle` (so that a journal another program
// is still writing is never taken for a crash's), then rolls the card file
// back or removes a journal cut short.  A read-only handle (`writable`
// false) keeps a whole journal where it is.  The handle keeps the lock when
// it took it; its close gives it up.
journal_found settle_journal(int handle, const char* card_file, bool writable);

// Whether a whole journal lies beside the card file.
bool has_whole_journal(const char* card_file);
