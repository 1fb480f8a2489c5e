// Mode 8: who is using the program.  The registered name picks the card
// file; the card file is then scanned and card 1 read for the first view,
// whose message row tells of a card file that can only be read: its cards
// are shown as ever, but no store can write them.
#include "cardsel/INP_USER.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/ED.h"
#include "cards/FILE4.h"
#include "console/IW.h"
#include "cardsel/SELMAIN.h"

char editer_name[15];

namespace {

constexpr int NAME_BYTES = 15;

}  // namespace

int input_user(int /*sw*/)
{
    char* name = static_cast<char*>(std::malloc(NAME_BYTES));
    if (name == nullptr)
        iw_error_exit("Memory allocation error occured in _input_user (INP_USER)!");
    name[0] = '\0';

    do {
        name[0] = '\0';
        if (ln_ed(21, 11, 8, 8, name) == ED98_EXIT) {
            std::free(name);
            return MODE_EXIT;
        }
        print_string(21, 11, name);
    } while (name[0] == '\0');
    std::snprintf(file_name, sizeof file_name, "%s.kun", name);
    std::free(name);

    std::snprintf(editer_name, sizeof editer_name, "%s", "TYPE");
    do {
        if (ln_ed(21, 14, 14, 14, editer_name) == ED98_EXIT)
            return MODE_EXIT;
        print_string(21, 14, editer_name);
    } while (editer_name[0] == '\0');

    std::strcpy(aaa, "0000001");
    std::strcpy(max_card_no, "0000000");
    init_max();
    std::strcpy(aaa, "0000001");
    read_card_data();
    tell_if_read_only();
    current_mode = MODE_STANDARD;
    return MODE_STANDARD;
}
