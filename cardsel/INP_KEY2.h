// Mode 7: the log search dialog of the marked choice.
#pragma once

// Asks for the two keys, the directory and the report name, runs the walk
// and gives the choice the report and the keys where it had none; always 2.
int input_key2();

// Ends a key at its first word: at the first delimiter (ASCII or full-width
// space) that follows another character.  Delimiters before the first word
// stay.  Returns whether the text holds anything but delimiters.
bool cut_first_word(char* text);

// Whether a field holds nothing but delimiters.
bool is_blank_field(const char* text);
