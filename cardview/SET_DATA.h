// The card editor of cardview: the current card edited field by field, the
// date among them, then stored or abandoned.
#pragma once

#include "cardview/FILE4.h"

// The outcome of the last editing.
extern int status;
constexpr int EDIT_STORED = 2;
constexpr int EDIT_ABANDONED = 10;

int set_config_data();
c_data* get_net_config_data();
