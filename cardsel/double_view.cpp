#include "cardsel/double_view.h"

#include <initializer_list>

#include "cards/FILE4.h"
#include "cards/view_moves.h"
#include "console/key_loop.h"
#include "cardsel/MODES.h"
#include "cardsel/SHOW.h"
#include "cardsel/neighbour_cards.h"
#include "console/CGETCH.h"
#include "console/IW.h"

namespace {

// Of each choice a double view shows the first line, the document and the
// next card.
void paint_card(const c_data* card, int header, int choices)
{
    for (int mode : {CELL_CARD_NO, CELL_TITLE, CELL_DATE})
        flash_cell_at(mode, card, header);
    for (int k = 1; k <= 5; ++k) {
        const int y = choices + k - 1;
        for (int mode : {cell_text(k, 1), cell_doc(k), cell_next(k)})
            flash_cell_at(mode, card, y);
    }
}

const double_layout* shown;  // the view whose keys are being read

long current_number() { return card_number(CARD->CARD_NO); }

// Paging records the card even when it does not move.  A page that would
// pass the highest card number leaves the pair where it is.
int page_up()
{
    history_push();
    const long n = current_number();
    if (n != 0 && n + 2 <= HIGHEST_CARD_NUMBER)
        load_card(n + 2);
    return shown->mode;
}

int page_down()
{
    history_push();
    const long n = current_number();
    if (n > 1)
        load_card(n == 2 ? 1 : n - 2);
    return shown->mode;
}

int go_back()
{
    history_pop();
    return shown->mode;
}

template <int K>
int follow_upper()
{
    follow_next_card(K);
    return shown->mode;
}

// The lower card is read again for its choice; there is none past the
// highest card number, and the key does nothing there.
template <int K>
int follow_lower()
{
    const long n = current_number();
    if (n + 1 > HIGHEST_CARD_NUMBER)
        return STAY;
    history_push();
    load_neighbour(n + 1);
    load_next_card_of(K);
    return shown->mode;
}

int show_pair()
{
    shown->paint(PAINT_WHOLE_CARD, CARD);
    return STAY;
}

const key_action actions[] = {
    {KEY_ROLL_UP, page_up},
    {KEY_ROLL_DOWN, page_down},
    {KEY_F1, go_to<MODE_MENU>},
    {KEY_F2, store_card<MODE_STANDARD>},
    {KEY_F3, go_to<MODE_CARD_EDIT>},
    {KEY_F4, go_to<MODE_TYPE>},
    {KEY_F6, go_to<MODE_EXIT>},
    {KEY_F7, go_back},
    {'1', follow_upper<1>},
    {'2', follow_upper<2>},
    {'3', follow_upper<3>},
    {'4', follow_upper<4>},
    {'5', follow_upper<5>},
    {'6', follow_lower<1>},
    {'7', follow_lower<2>},
    {'8', follow_lower<3>},
    {'9', follow_lower<4>},
    {'0', follow_lower<5>},
    {'N', go_to<MODE_STANDARD>},
    {'D', go_to<MODE_DOUBLE>},
    {'C', go_to<MODE_DOUBLE_CHOICES>},
    {'L', go_to<MODE_TITLE_LIST>},
    {'F', go_to<MODE_TITLE_SEARCH>},
};

}  // namespace

// Past the highest card number there is no lower card: its rows stay as the
// frame has them.
int paint_pair(const double_layout& layout, int mode, c_data* conf)
{
    if (mode != PAINT_WHOLE_CARD)
        return 0;
    paint_card(conf, layout.upper_header, layout.upper_choices);
    const saved_card upper = save_current();
    if (upper.number + 1 <= HIGHEST_CARD_NUMBER) {
        load_neighbour(upper.number + 1);
        paint_card(CARD, layout.lower_header, layout.lower_choices);
        restore_current(upper);
    }
    return 0;
}

int show_double(const double_layout& layout)
{
    shown = &layout;
    iw_cursor(0);
    show_pair();
    return run_key_loop(actions);
}
