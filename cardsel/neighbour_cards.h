// Stepping through card numbers: the views that show several cards load
// their neighbours into the current card and give the current card back as
// it was when they are done.
#pragma once

#include <cstdint>

#include "cards/card.h"

// `aaa` takes n as seven digits and the card store loads it.
void load_card(long n);

// As load_card, for a card shown beside the current one.  A card whose
// record lies beyond any file position cannot be stored, so it is the blank
// card of its number without a trip to the card file (and without the
// positioning error, which would stop the painting once per row).
void load_neighbour(long n);

// The current card saved on entry to a painter, and put back byte for byte
// when it is done: `aaa` names it again, and the message is the one that
// reading it leaves.
struct saved_card {
    c_data card;
    long number;
};
saved_card save_current();
void restore_current(const saved_card& saved);
