// The message state of the card store: the card store, the validation and
// the searches set a code, and the next screen draw of the program shows its
// text.  The texts belong to each program's message row; only the codes are
// shared, so that the store need not know how a program shows them.
#pragma once

// The message for the next screen; 0 for none.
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
    MSG_READ_ONLY = 7,        // the card file chosen can be read but not written
    MSG_STORE_READ_ONLY = 8,  // a store on such a file wrote nothing
    MSG_READ_ONLY_JOURNAL = 9,  // such a file, shown with a store cut short in it
    MSG_NUMBER_ERROR = 10,
    MSG_FOUND = 12,
    MSG_SEARCHED = 13,       // the log search wrote blocks: its counts go with the text
    MSG_NOTHING_FOUND = 14,  // the log search found nothing
};
