// The check a card must pass before it is stored.
#pragma once

constexpr int HIGHEST_STORABLE_CARD = 500;
constexpr int LARGEST_STEP_BEYOND_LAST = 50;

// 0 when the card in CARD may be stored; 1 when it is refused, with the
// reason in MSG_CODE.
int chk_input_data();
