// The card file's primitives, the same for both programs.
#pragma once

#include <cstdint>

#include "cards/card.h"

// The largest file position a card's record may start at: what a 32-bit
// DOS file position holds.
constexpr std::int64_t LARGEST_RECORD_OFFSET = INT32_MAX;

// Where the record of card `number` begins, computed in 64 bits; -1 for a
// number below 1 or a record beyond LARGEST_RECORD_OFFSET, which would
// otherwise wrap around onto another card's record.
std::int64_t record_offset(std::int64_t number);

// Reads one record at the handle's position into `card`: the byte count of
// the read, 0 at the end of the file, -1 on an error.
int read_record(int fd, c_data* card);

// Opens the card file for reading and writing, creating it only when it
// does not exist; -1 when no handle can be had.
int open_card_file(const char* file_name);

// Writes the 660 bytes of `card` at the handle's position; true only when
// every byte is on the disk.
bool put_record(int fd, const c_data* card);
