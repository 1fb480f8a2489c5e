// The fixed screens of cardsel: the status row, the framed templates with
// their labels, the function-key rows and the message row.
#pragma once

#include "console/templated_screen.h"  // set_screen_mode

// Draws the screen of `mode` and shows the pending message.  For the title
// banner (modes 0 and 12) it also waits for a key.
void disp_screen(int mode);

// The templates: rows 2 to 22, written from the cursor, one row per call.
void disp_title();
void disp_user();
void disp_option();
void disp_find();
void disp_log();
void disp_frame();
void disp_frame2();
void disp_frame2C();
void disp_frame3();
