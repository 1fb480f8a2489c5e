/*
 * Gives the shared double-view routines a stacked layout.
 */
#include "cardsel/SHOW2.h"

#include "cardsel/MODES.h"
#include "cardsel/double_view.h"

namespace {

// Rows must match double_frame: headers 3 and 12, choices from 6 and 15.
const double_layout two_blocks{MODE_DOUBLE, flash_datas2, 3, 6, 12, 15};

}  // namespace

int flash_datas2(int mode, c_data* conf) { return paint_pair(two_blocks, mode, conf); }
int show_2_data() { return show_double(two_blocks); }
