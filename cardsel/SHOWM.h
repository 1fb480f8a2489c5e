// Mode 17, the function key menu: one key picks the next screen, always on
// the current card.
#pragma once

int show_m_data();
