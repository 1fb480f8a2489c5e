// Console output operations.  Every screen of the programs is written
// through these; both consoles (IW98 for the PC-9801, IW31 for the PC/AT)
// provide them under the same names.
#pragma once

// Screen coordinates count from 1: columns 1 to 80, rows 1 to 25.
void iw_gotoxy(int x, int y);
// Formats like printf and writes the result at the cursor in the current
// attribute.  Returns the number of characters produced.
int iw_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void iw_f_key(int mode);    // nonzero: hide the function-key row; 0: show it
void iw_clrscr();
void iw_reverse(int mode);  // nonzero: reverse video from now on; 0: normal
void iw_cursor(int mode);   // nonzero: solid cursor shown; 0: hidden
[[noreturn]] void iw_error_exit(const char* errmsg);
int print_string(int x, int y, const char* print_msg);

// The console library's plain key read: waits for a key and returns its
// character code, without the key table.
int getch();
