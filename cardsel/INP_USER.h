// The user setup: the registered name, which selects the card file, and the
// editor start command.
#pragma once

extern char editer_name[15];

int input_user(int sw);
