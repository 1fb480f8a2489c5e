// The card file's primitives, the same for both programs.
#pragma once

#include "cards/card.h"

// Opens the card file for reading and writing, creating it only when it
// does not exist; -1 when no handle can be had.
int open_card_file(const char* file_name);

// Writes the 660 bytes of `card` at the handle's position; true only when
// every byte is on the disk.
bool put_record(int fd, const c_data* card);
