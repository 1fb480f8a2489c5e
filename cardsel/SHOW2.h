// Mode 4, the double view: the current card and the next one, each a block
// of its header and five choices.
#pragma once

#include "cards/card.h"

int flash_datas2(int mode, c_data* conf);
int show_2_data();
