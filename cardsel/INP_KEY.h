// The title search: the dialog of mode 6 and the scan of the card file for
// the next card whose title holds one of the three keys.
#pragma once

// Mode 6: asks for the three keys and searches from card 1.  Always 3, the
// title list, which shows the card found on its top row.
int input_key();

// Scans the card file from the card in `aaa` on.  On a hit the card found
// is in CARD and `aaa`, with message 12.  At the end of the file the keys
// are emptied with message 6, and CARD holds the last card examined; on a
// read error the keys are emptied and the card in `aaa` is read again.
// A record cut short at the end of the file is no card: the end of the
// file.  Always 3.
int find_proc();
