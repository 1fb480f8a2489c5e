// The card store of cardsel: reads, stores and scans the cards of the card
// file through the current card, with its messages in MSG_CODE.
//
// Every operation opens the file, does its work and closes it again; no
// handle is kept between operations.
#pragma once

#include <cstdint>

#include "cards/card.h"
#include "cards/store.h"

// The state of the card store, shared by every card screen.
extern c_data data_x[10];  // CARD is data_x[0]
extern std::int32_t MAX_CARD_NO;  // highest card number in the file
extern char max_card_no[sizeof(c_data::CARD_NO)];  // the same as seven digits
extern char file_name[20];      // the card file

// Opens the card file as every read does: created when missing, and the
// program ends with the open error when no handle can be had.
int open_card_file_or_exit();

// Sets MSG_CODE to tell that the card file can be read but not written,
// when it is so; at start-up, so that the user knows before the first store
// that stores write nothing.
void tell_if_read_only();

int seekpos(int fd);
int write_card_data();
int init_max();
