// What each program's card store offers under the same names: the current
// card, the number text of the card to address, the read that loads it and
// the write that stores it.
// cardsel's store (cards/FILE4) and cardview's (cardview/FILE4) both define
// them, so a source that needs no more than these is compiled into both
// programs and reaches the store of the program it is in.
#pragma once

#include "cards/card.h"

extern c_data* CARD;  // the current card
extern char aaa[NUMBER_BUFFER_BYTES];  // number text of the card to address
int read_card_data();
int write_card_data();  // stores the current card
