// The check a card must pass before it is stored.
#pragma once

#include "cards/card.h"  // HIGHEST_STORABLE_CARD, LARGEST_STEP_BEYOND_LAST

// 0 when the card in CARD may be stored; 1 when it is refused, with the
// reason in MSG_CODE.
int chk_input_data();
