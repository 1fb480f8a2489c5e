// The back history of both programs: the numbers of the last five cards
// left, newest first, and the two moves on it.  Its source is compiled into
// each program, since going back reads through that program's own store.
#pragma once

extern char OLD_NO1[11], OLD_NO2[11], OLD_NO3[11], OLD_NO4[11], OLD_NO5[11];

// Both programs start on card 0000001, and every entry of the history is
// that card: `aaa` and the five entries become "0000001".
void start_on_first_card();

// Records the current card as the newest entry; the oldest drops out.
void history_push();
// Goes back to the newest entry: loads that card, and the entry leaves the
// history (the oldest entry stays where it was, now twice).
void history_pop();
