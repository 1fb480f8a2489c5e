// Mode 3, the title list: fifteen cards from the current one, paged by
// fifteen, and where the title search shows what it found.
#pragma once

#include "cards/card.h"

// The list's rows on the screen: the frame draws them, the painter fills
// them.
constexpr int LIST_FIRST_ROW = 5;
constexpr int LIST_ROWS = 15;

// Paints the page when `mode` is 30; the page top is current again after.
int flash_datasl(int mode, c_data* conf);
int show_l_data();
