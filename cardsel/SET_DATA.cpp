// The card editor works on CARD in place.  Every field is written back when
// it is left, so an abandoned edit stays in the buffer, unstored, until
// another card is loaded.
#include "cardsel/SET_DATA.h"

#include <cstdio>
#include <cstring>

#include "console/ED.h"
#include "cardsel/MODES.h"
#include "cardsel/SHOW.h"
#include "platform/dos.h"

int status;

namespace {

constexpr int FIELDS = 27;

// Field order is the order of UP, DOWN and Enter; `tab` is where TAB goes:
// the next field to the right, and from the right end of a choice to the
// first line of the next one.
struct Field {
    bool number;
    int tab;
};

const Field fields[FIELDS] = {
    {true, 1},                                             // 0 card number
    {false, 2},                                            // 1 title
    {false, 12}, {false, 13}, {false, 14}, {false, 15},    // 2-11 text lines
    {false, 16}, {false, 17}, {false, 18}, {false, 19},
    {false, 20}, {false, 21},
    {false, 22}, {false, 22}, {false, 23}, {false, 23},    // 12-21 names
    {false, 24}, {false, 24}, {false, 25}, {false, 25},
    {false, 26}, {false, 26},
    {true, 4}, {true, 6}, {true, 8}, {true, 10}, {true, 0}, // 22-26 next cards
};

// A number field always leaves the editor as seven digits of at least 1.
void normalise_number(char* field)
{
    long n = card_number(field);
    if (n <= 0)
        n = 1;
    write_card_number(field, sizeof(c_data::CARD_NO), n);
}

void stamp_date()
{
    const dos::Date today = dos::get_date();
    char work[24];
    std::snprintf(work, sizeof work, "%02d/%02d/%02d", (today.year % 100 + 100) % 100, today.month % 100,
                  today.day % 100);
    std::snprintf(CARD->MOD_YMD, sizeof CARD->MOD_YMD, "%.8s", work);
}

void store()
{
    stamp_date();
    flash_datas(PAINT_DATE, CARD);
    write_card_data();
}

}  // namespace

c_data* get_net_config_data()
{
    flash_datas(PAINT_WHOLE_CARD, CARD);
    int field = 0;
    for (;;) {
        const card_cell& cell = card_cells[field];
        const int length = cell.width - 1;
        char* text = field_of(CARD, field);
        const int result = ln_ed(cell.x, cell.y, length, length, text);
        if (fields[field].number)
            normalise_number(text);
        flash_datas(field, CARD);

        switch (result) {
        case ED98_PREVIOUS:
            field = field == 0 ? FIELDS - 1 : field - 1;
            break;
        case ED98_NEXT:
            field = field == FIELDS - 1 ? 0 : field + 1;
            break;
        case ED98_JUMP:
            field = fields[field].tab;
            break;
        case ED98_EXIT:
            status = MODE_EXIT;
            return CARD;
        case ED98_STORE:
            store();
            status = MODE_STANDARD;
            return CARD;
        default:
            break;
        }
    }
}

int set_config_data()
{
    CARD = get_net_config_data();
    return MODE_STANDARD;
}
