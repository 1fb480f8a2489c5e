/*
 * Moves between cards by putting a number in `aaa` and calling read_card_data, while five shifting
 * buffers keep the numbers to go back to.
 */
#include "cards/history.h"

#include <initializer_list>

#include "cards/card.h"
#include "cards/store.h"

char OLD_NO1[NUMBER_BUFFER_BYTES], OLD_NO2[NUMBER_BUFFER_BYTES], OLD_NO3[NUMBER_BUFFER_BYTES],
    OLD_NO4[NUMBER_BUFFER_BYTES], OLD_NO5[NUMBER_BUFFER_BYTES];

namespace {

char* const history[HISTORY_DEPTH] = {OLD_NO1, OLD_NO2, OLD_NO3, OLD_NO4, OLD_NO5};

}  // namespace

void start_on_first_card()
{
    for (char* number : {aaa, OLD_NO1, OLD_NO2, OLD_NO3, OLD_NO4, OLD_NO5})
        copy_number(number, "0000001");
}

void history_push() { history_shift_in(history, CARD->CARD_NO); }

void history_pop()
{
    // OLD_NO1 must be copied before the shift below overwrites it with the next older number.
    copy_number(aaa, OLD_NO1);
    read_card_data();
    history_shift_out(history);
}

void load_next_card_of(int choice)
{
    copy_number(aaa, field_at(CARD, next_card_field(choice)));
    read_card_data();
}

void follow_next_card(int choice)
{
    // Must precede the load, which replaces the CARD->CARD_NO that the push records.
    history_push();
    load_next_card_of(choice);
}
