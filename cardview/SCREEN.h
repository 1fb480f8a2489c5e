// The fixed screens of cardview: the status row, the heavy-ruled card
// frame, the function-key rows.
#pragma once

#include "console/templated_screen.h"  // set_screen_mode

// Clears the screen and draws the template of `mode`; a mode without one
// leaves the screen clear.
void disp_screen(int mode);

// The card frame, rows 2 to 22, written from the cursor.
void disp_frame();
