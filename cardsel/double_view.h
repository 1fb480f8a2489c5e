// The two double views, one algorithm: the current card N above, card N+1
// below, paged by two cards, with the digit keys following the choices of
// either card.  The views differ only in where the two cards stand.
#pragma once

#include "cards/card.h"

struct double_layout {
    int mode;  // the view's own mode, returned after every move
    int (*paint)(int mode, c_data* conf);  // the view's painter, which calls paint_pair
    int upper_header, upper_choices;  // rows of the header and of choice 1
    int lower_header, lower_choices;
};

// Paints the pair when `mode` is 30 and nothing otherwise; the current card
// is the same before and after.  The views' own painters are this with
// their layouts.
int paint_pair(const double_layout& layout, int mode, c_data* conf);
int show_double(const double_layout& layout);
