// Card files for tests, built record by record.
#pragma once

#include <cstdio>
#include <cstring>

#include "card_records.h"
#include "cards/FILE4.h"
#include "cardsel/MSGOUT.h"

// Points the card store at `name` in the current directory, as the user
// setup does, with the store's state as at start.
inline void use_card_file(const char* name)
{
    std::snprintf(file_name, sizeof file_name, "%s", name);
    std::memset(data_x, 0, sizeof data_x);
    CARD = data_x;
    MAX_CARD_NO = 0;
    std::strcpy(max_card_no, "0000000");
    std::strcpy(aaa, "0000001");
    MSG_CODE = 0;
}
