// The message row: the text of MSG_CODE at column 7 of row 21.
#pragma once

// The message for the next screen; 0 for none.  The card store, the
// validation and the searches set it, the next screen draw shows it.
extern int MSG_CODE;

// The message codes; the next screen shows their texts.
enum : int {
    MSG_NONE = 0,
    MSG_OPEN_ERROR = 1,
    MSG_WRITE_ERROR = 2,
    MSG_READ_ERROR = 3,
    MSG_NOT_REGISTERED = 4,
    MSG_NUMBER_TOO_LARGE = 5,
    MSG_NOTHING_MORE_FOUND = 6,
    MSG_NUMBER_ERROR = 10,
    MSG_FOUND = 12,
};

extern char msg[80];

// The 32-byte text of a message code; blanks for a code without a text.
const char* message_text(int code);

void msg_output();
