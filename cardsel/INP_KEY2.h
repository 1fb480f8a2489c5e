// Mode 7: the log search dialog of the marked choice.
#pragma once

// Asks for the two keys, the directory and the report name, runs the walk
// and gives the choice the report and the keys where it had none; always 2.
int input_key2();
