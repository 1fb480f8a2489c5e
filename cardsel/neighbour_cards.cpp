#include "cardsel/neighbour_cards.h"

#include "cards/FILE4.h"
#include "cards/cardfile.h"
#include "cardsel/MSGOUT.h"

void load_card(long n)
{
    write_card_number(aaa, sizeof aaa, n);
    read_card_data();
}

void load_neighbour(long n)
{
    if (n <= 0 || record_offset(n) >= 0) {
        load_card(n);
        return;
    }
    write_card_number(aaa, sizeof aaa, n);
    blank_card_of(CARD, aaa);
    MSG_CODE = MSG_NOT_REGISTERED;
}

saved_card save_current() { return saved_card{*CARD, card_number(CARD->CARD_NO)}; }

// The card is read once more for its message; what the screen showed stays
// current even when the file changed or went away in the meantime.
void restore_current(const saved_card& saved)
{
    load_neighbour(saved.number);
    *CARD = saved.card;
}
