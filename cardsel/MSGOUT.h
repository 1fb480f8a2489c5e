// The message row: the text of MSG_CODE at column 7 of row 21.
#pragma once

#include "cards/msgcode.h"

extern char msg[80];

// The 32-byte text of a message code; blanks for a code without a text.
const char* message_text(int code);

// Sets the message that tells what the log search did: the files it
// searched and the blocks it wrote, or that it found nothing.  The counts
// are kept for the text of the next screen.
void tell_search_result(long files, long blocks);

void msg_output();
