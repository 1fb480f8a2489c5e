// The back history of both programs: the numbers of the last five cards
// left, newest first, the two moves on it, and the move along a choice that
// records in it.  Its source is compiled into
// each program, since going back reads through that program's own store.
#pragma once

#include "cards/card.h"

extern char OLD_NO1[NUMBER_BUFFER_BYTES], OLD_NO2[NUMBER_BUFFER_BYTES], OLD_NO3[NUMBER_BUFFER_BYTES],
    OLD_NO4[NUMBER_BUFFER_BYTES], OLD_NO5[NUMBER_BUFFER_BYTES];

// Both programs start on card 0000001, and every entry of the history is
// that card: `aaa` and the five entries become "0000001".
void start_on_first_card();

// Records the current card as the newest entry; the oldest drops out.
void history_push();
// Goes back to the newest entry: loads that card, and the entry leaves the
// history (the oldest entry stays where it was, now twice).
void history_pop();

// Loads the card that choice k (1 to 5) of the current card names, its
// next-card number as it stands.
void load_next_card_of(int choice);
// The digit keys of the views: the current card goes into the history, then
// the card its choice names is loaded.
void follow_next_card(int choice);
