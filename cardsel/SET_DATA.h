// The card editor: the current card edited field by field, then stored or
// abandoned.
#pragma once

#include "cards/FILE4.h"

extern int status;  // 2 after a store, 12 after an abandon

int set_config_data();
c_data* get_net_config_data();
