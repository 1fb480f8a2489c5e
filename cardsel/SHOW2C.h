// Mode 5, the double view with choices: both headers at the top and the ten
// choices of the two cards in one table.
#pragma once

#include "cards/card.h"

int flash_datas2c(int mode, c_data* conf);
int show_2c_data();
