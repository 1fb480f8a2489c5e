// The standard view, the hub of the program: the current card in the card
// frame, a star on the marked choice, and one key per move.
#include "cardsel/SHOW.h"

#include <cstdio>
#include <cstring>

#include "console/CGETCH.h"
#include "console/IW.h"
#include "console/key_loop.h"
#include "cards/view_moves.h"
#include "cardsel/MODES.h"

int NO_5 = 1;

namespace {

// Text up to its terminator, and never past its field.
void paint(const card_cell& cell, const char* text)
{
    iw_gotoxy(cell.x, cell.y);
    iw_printf("%.*s", cell.width - 1, text);
}

// The star stands on the second row of its choice.
void star(int choice, bool on)
{
    if (choice >= 1 && choice <= 5)
        print_string(3, first_row_of_choice(choice) + 1, on ? "☆" : "  ");
}

}  // namespace

char* field_of(c_data* conf, int mode) { return field_in(conf, card_cells[mode]); }

void flash_cell_at(int mode, const c_data* conf, int y)
{
    const card_cell& cell = card_cells[mode];
    paint(card_cell{cell.offset, cell.width, cell.x, y}, field_of(const_cast<c_data*>(conf), mode));
}

int flash_datas(int mode, c_data* conf)
{
    if (mode >= 0 && mode < CARD_CELLS) {
        paint(card_cells[mode], field_of(conf, mode));
    } else if (mode == PAINT_WHOLE_CARD) {
        flash_datas(CELL_CARD_NO, conf);
        flash_datas(CELL_TITLE, conf);
        flash_datas(CELL_DATE, conf);
        print_string(70, 4, max_card_no);
        for (int m = CELL_TEXT11; m <= CELL_NEXT5; ++m)
            flash_datas(m, conf);
    }
    return 0;
}

namespace {

int mark_previous()
{
    star(NO_5, false);
    NO_5 = NO_5 - 1 == 0 ? 5 : NO_5 - 1;
    star(NO_5, true);
    return STAY;
}

int mark_next()
{
    star(NO_5, false);
    NO_5 = NO_5 + 1 == 6 ? 1 : NO_5 + 1;
    star(NO_5, true);
    return STAY;
}

// Paging records the card even when it does not move.
int page_up()
{
    history_push();
    const long n = card_number(CARD->CARD_NO);
    if (n != 0) {
        write_card_number(aaa, sizeof aaa, n + 1);
        read_card_data();
    }
    return MODE_STANDARD;
}

int page_down()
{
    history_push();
    const long n = card_number(CARD->CARD_NO);
    if (n > 1) {
        write_card_number(aaa, sizeof aaa, n - 1);
        read_card_data();
    }
    return MODE_STANDARD;
}

const key_action actions[] = {
    {KEY_UP, mark_previous},
    {KEY_DOWN, mark_next},
    {KEY_ROLL_UP, page_up},
    {KEY_ROLL_DOWN, page_down},
    {KEY_F1, go_to<MODE_MENU>},
    {KEY_F2, store_card<MODE_STANDARD>},
    {KEY_F3, go_to<MODE_CARD_EDIT>},
    {KEY_F4, go_to<MODE_TYPE>},
    {KEY_F5, go_to<MODE_EXEC>},
    {KEY_F6, go_to<MODE_EXIT>},
    {KEY_F7, go_back<MODE_STANDARD>},
    {'1', follow_choice<MODE_STANDARD, 1>},
    {'2', follow_choice<MODE_STANDARD, 2>},
    {'3', follow_choice<MODE_STANDARD, 3>},
    {'4', follow_choice<MODE_STANDARD, 4>},
    {'5', follow_choice<MODE_STANDARD, 5>},
    {'C', go_to<MODE_DOUBLE_CHOICES>},
    {'D', go_to<MODE_DOUBLE>},
    {'E', go_to<MODE_EDITOR>},
    {'F', go_to<MODE_TITLE_SEARCH>},
    {'L', go_to<MODE_TITLE_LIST>},
    {'N', go_to<MODE_STANDARD>},
    {'S', go_to<MODE_LOG_SEARCH>},
    {'X', go_to<MODE_DOS>},
};

}  // namespace

int show_config_data()
{
    iw_cursor(0);
    flash_datas(PAINT_WHOLE_CARD, CARD);
    star(NO_5, true);
    return run_key_loop(actions);
}
