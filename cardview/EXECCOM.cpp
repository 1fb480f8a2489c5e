// The launchers ask for the choice on the message row and read the answer
// with the operating system's console input (no echo, no key table), so a
// function key reads as the character 0 and, like every other key but "1"
// to "5", goes back to the card.  After the launched program the current
// directory stays wherever it left it.
#include "cardview/EXECCOM.h"

#include <cstdio>

#include "cardview/MODES.h"
#include "cardview/MSG.h"
#include "cardview/SCREEN.h"
#include "cardview/SHOW.h"
#include "console/IW.h"
#include "platform/command.h"

namespace {

// Each prompt is padded with 17 blanks to 49 bytes; the blanks that follow
// it clear the row under the prompt again.
constexpr char EXEC_PROMPT[] = "実行する番号を入力してください。                 ";
constexpr char TYPE_PROMPT[] = "参照する番号を入力してください。                 ";
constexpr char PROMPT_CLEARED[] = "                                                 ";
static_assert(sizeof EXEC_PROMPT == 50 && sizeof TYPE_PROMPT == 50 && sizeof PROMPT_CLEARED == 50);

// The choice the user names, 1 to 5; 0 for any other key.
int ask_choice(const char* prompt)
{
    set_msg(prompt);
    flash_datas(PAINT_WHOLE_CARD, CARD);
    set_msg(PROMPT_CLEARED);
    const int c = getch();
    return c >= '1' && c <= '5' ? c - '0' : 0;
}

// The key wait comes while the launched program's output is still shown.
int launch(const char* line)
{
    iw_clrscr();
    pc::run_command(line);
    iw_printf("\n");
    set_screen_mode(1);
    getch();
    pc::take_terminal_back();
    return MODE_STANDARD;
}

}  // namespace

int exec_command()
{
    const int choice = ask_choice(EXEC_PROMPT);
    if (choice == 0)
        return MODE_STANDARD;
    char line[80];
    std::snprintf(line, sizeof line, "%.12s", field_at(CARD, exe_name_field(choice)));
    return launch(line);
}

int type_doc()
{
    const int choice = ask_choice(TYPE_PROMPT);
    if (choice == 0)
        return MODE_STANDARD;
    char line[80];
    std::snprintf(line, sizeof line, "type %.12s | more", field_at(CARD, doc_name_field(choice)));
    return launch(line);
}
