#include "cardsel/SHOWL.h"

#include <initializer_list>

#include "cards/FILE4.h"
#include "cardsel/INIT.h"
#include "cardsel/INP_KEY.h"
#include "console/key_loop.h"
#include "cardsel/MODES.h"
#include "cardsel/SHOW.h"
#include "cardsel/neighbour_cards.h"
#include "console/CGETCH.h"
#include "console/IW.h"

namespace {

void paint_row(const c_data* card, int y)
{
    for (int mode : {CELL_CARD_NO, CELL_TITLE, CELL_DATE})
        flash_cell_at(mode, card, y);
}

long page_top() { return card_number(CARD->CARD_NO); }

// A page that would pass the highest card number stays where it is.
int page_up()
{
    history_push();
    const long p = page_top();
    if (p != 0 && p + LIST_ROWS <= HIGHEST_CARD_NUMBER)
        load_card(p + LIST_ROWS);
    return MODE_TITLE_LIST;
}

int page_down()
{
    history_push();
    const long p = page_top();
    load_card(p <= LIST_ROWS + 1 ? 1 : p - LIST_ROWS);
    return MODE_TITLE_LIST;
}

int leave_for_standard_view()
{
    read_card_data();
    for (char* key : {find_key_1, find_key_2, find_key_3})
        key[0] = '\0';
    return MODE_STANDARD;
}

// Without keys the dialog asks for them; with keys the search goes on from
// the card after the page top and the list shows what it found.
int search_on()
{
    if (find_key_1[0] == '\0')
        return MODE_TITLE_SEARCH;
    write_card_number(aaa, sizeof aaa, page_top() + 1);
    return find_proc() + CURSOR_STAYS_HIDDEN;
}

const key_action actions[] = {
    {KEY_ROLL_UP, page_up},
    {KEY_ROLL_DOWN, page_down},
    {KEY_F1, go_to<MODE_MENU>},
    {KEY_F3, go_to<MODE_CARD_EDIT>},
    {KEY_F6, leave_for_standard_view},
    {'C', go_to<MODE_DOUBLE_CHOICES>},
    {'D', go_to<MODE_DOUBLE>},
    {'F', search_on},
    {'L', go_to<MODE_TITLE_LIST>},
    {'N', go_to<MODE_STANDARD>},
};

}  // namespace

// Rows past the highest card number stay empty.
int flash_datasl(int mode, c_data* conf)
{
    if (mode != PAINT_WHOLE_CARD)
        return 0;
    const saved_card top = save_current();
    paint_row(conf, LIST_FIRST_ROW);
    for (int row = 1; row < LIST_ROWS && top.number + row <= HIGHEST_CARD_NUMBER; ++row) {
        load_neighbour(top.number + row);
        paint_row(CARD, LIST_FIRST_ROW + row);
    }
    restore_current(top);
    return 0;
}

int show_l_data()
{
    iw_cursor(0);
    flash_datasl(PAINT_WHOLE_CARD, CARD);
    return run_key_loop(actions);
}
