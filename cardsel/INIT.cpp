// Mode 0 after the title banner: where the run starts from, and the buffers
// the searches keep their keys in for the rest of the run.
#include "cardsel/INIT.h"

#include <cstdio>
#include <cstdlib>

#include "cards/card.h"
#include "console/IW.h"
#include "cardsel/SCREEN.h"
#include "cardsel/MODES.h"
#include "platform/dos.h"

char in_path[80];
char ot_path[PATH_BYTES];
char* find_key_1;
char* find_key_2;
char* find_key_3;
char* log_key_1;
char* log_key_2;

namespace {

char* new_key()
{
    char* key = static_cast<char*>(std::malloc(SEARCH_KEY_BYTES));
    if (key == nullptr)
        iw_error_exit("Memory allocation error occured in _input_user (INIT)!");
    key[0] = '\0';
    return key;
}

}  // namespace

char* current_directory(char* path)
{
    std::snprintf(path, PATH_BYTES, "%s", dos::current_directory().c_str());
    return path;
}

int init_first()
{
    set_screen_mode(1);
    std::snprintf(in_path, sizeof in_path, "%s", "a:\\kelmo\\log");
    char here[PATH_BYTES];
    current_directory(here);
    std::snprintf(ot_path, sizeof ot_path, "%s", here);
    for (char** key : {&find_key_1, &find_key_2, &find_key_3, &log_key_1, &log_key_2})
        *key = new_key();
    return MODE_USER_SETUP;
}
