// The message row: the text of MSG_CODE at column 7 of row 21.
#pragma once

#include "cards/msgcode.h"

extern char msg[80];

// The 32-byte text of a message code; blanks for a code without a text.
const char* message_text(int code);

void msg_output();
