// The moves of the card views that both programs make the same way, as key
// actions for the views' key tables: each makes its move through the card
// store and the back history of the program it is compiled into, then names
// the mode that comes next.
#pragma once

#include "cards/history.h"
#include "cards/store.h"

// Stores the current card as it stands (the store checks it first).
template <int Mode>
int store_card()
{
    write_card_data();
    return Mode;
}

// Goes back to the newest card of the history.
template <int Mode>
int go_back()
{
    history_pop();
    return Mode;
}

// The digit keys follow a choice's next-card number as it stands.
template <int Mode, int Choice>
int follow_choice()
{
    static_assert(Choice >= 1 && Choice <= 5);
    follow_next_card(Choice);
    return Mode;
}
