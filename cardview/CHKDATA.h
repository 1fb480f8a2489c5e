// The check a card must pass before cardview stores it.
#pragma once

// 0 when the card in CARD may be stored; 1 when it is refused, with the
// reason in msg.
int chk_input_data();
