// The card store of cardview: reads and stores the cards of its one card
// file through the current card, with its messages in msg.
//
// Every operation opens the file, does its work and closes it again; no
// handle is kept between operations.  Unlike cardsel's store it keeps no
// highest card number and fills no gaps: a record stored past the end of the
// file leaves the places between unwritten.
#pragma once

#include "cards/card.h"
#include "cards/store.h"

extern c_data data_x[10];  // CARD is data_x[0]
extern char file_name[20];   // always "norvask.kun" in the current directory

// Puts into msg that the card file can be read but not written, when it is
// so; at start-up, so that the user knows before the first store that
// stores write nothing.
void tell_if_read_only();

int seekpos(int fd);
int write_card_data();
