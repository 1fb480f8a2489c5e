/*
 * Runs the shared double-view routines with both cards' choices adjoining.
 */
#include "cardsel/SHOW2C.h"

#include "cardsel/MODES.h"
#include "cardsel/double_view.h"

namespace {

// Five choices from row 10 end at 14, so the second card's start at 15.
const double_layout one_table{MODE_DOUBLE_CHOICES, flash_datas2c, 3, 10, 7, 15};

}  // namespace

int flash_datas2c(int mode, c_data* conf) { return paint_pair(one_table, mode, conf); }
int show_2c_data() { return show_double(one_table); }
