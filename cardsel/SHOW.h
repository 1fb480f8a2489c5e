// The standard card view, and what the card screens share: the marked
// choice, the card history and the card painter.
#pragma once

#include <cstddef>

#include "cards/FILE4.h"

extern int NO_5;  // the marked choice, 1 to 5
extern char OLD_NO1[11], OLD_NO2[11], OLD_NO3[11], OLD_NO4[11], OLD_NO5[11];

// Where a field of the card is painted: its place in the record, its width
// in the record (the text is at most width - 1 bytes), and its screen cell.
struct card_cell {
    std::size_t offset;
    int width;
    int x, y;
};
// The cells of paint modes 0 to 27 (28 and up have none).
constexpr int CARD_CELLS = 28;
constexpr int PAINT_DATE = 27;
constexpr int PAINT_WHOLE_CARD = 30;
extern const card_cell card_cells[CARD_CELLS];

char* field_of(c_data* conf, int mode);

int flash_datas(int mode, c_data* conf);
int show_config_data();

// The history: push records the current card; pop goes back to the newest
// entry and loads it.
void history_push();
void history_pop();
