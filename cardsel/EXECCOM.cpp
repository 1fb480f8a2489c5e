// The launchers.  A document is shown with "type" piped into "more" when no
// editor is configured (the editor setting "TYPE"), else opened with the
// editor.  The lines are built from the marked choice of the current card.
#include "cardsel/EXECCOM.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "cards/FILE4.h"
#include "cardsel/INIT.h"
#include "cardsel/INP_USER.h"
#include "cardsel/MODES.h"
#include "cardsel/SCREEN.h"
#include "cardsel/SHOW.h"
#include "console/IW.h"
#include "platform/command.h"
#include "platform/condrv.h"
#include "platform/doc_copy.h"
#include "platform/sjis.h"

namespace {

// The line break after a launched program, written as DOS's standard output
// writes one: to the first column of the next row.
void line_break() { pc::con_write("\r\n"); }

bool no_editor() { return ::strcasecmp(editer_name, "TYPE") == 0; }

// The field of the marked choice among the five of a kind.
const char* marked(const card_field& (*field)(int choice))
{
    const int n = NO_5 >= 1 && NO_5 <= 5 ? NO_5 : 1;
    return field_at(CARD, field(n));
}

// Makes the start-up directory current again, whatever the launched program
// did, and puts the console back into the program's own state.
void back_from_launch()
{
    const std::string comline = std::string("CD ") + ot_path;
    pc::run_command(comline.c_str());
    set_screen_mode(1);
}

bool blank(const char* text) { return text[std::strspn(text, " ")] == '\0'; }

// The document line.  The type command reads its name itself, so the name
// stands as it is; an editor is started by the shell, which gets the name
// as one quoted argument: bytes from the card file never reach a shell
// unquoted.  A blank name (the blank card holds eleven blanks) is no
// argument at all, as the command interpreter's own splitting would have
// made it: the editor starts without a file rather than with one named
// with blanks.
std::string document_line(const char* doc)
{
    if (no_editor())
        return std::string("type ") + doc + " | more";
    if (blank(doc))
        return editer_name;
    return std::string(editer_name) + " " + pc::shell_quoted(doc);
}

// Runs the document line.  An editor is lent a Shift-JIS document as a UTF-8
// copy, the encoding of the user's terminal, and the document gets the
// user's edit back afterwards; the echo keeps the document's own name.  The
// name is the one the editor's shell would open, the card's bytes in UTF-8.
void run_document_line(const char* doc, const std::string& comline)
{
    if (no_editor() || blank(doc) || !pc::editors_read_utf8()) {
        pc::run_command(comline.c_str());
        return;
    }
    pc::EditorCopy copy(sjis::to_utf8(doc));
    if (!copy.refusal().empty()) {
        line_break();  // below the echo of the line that is not run
        pc::tell_user(copy.refusal());
        return;
    }
    const std::string line = copy.lent() ? document_line(sjis::from_utf8(copy.path()).c_str()) : comline;
    pc::tell_user(copy.write_back(pc::run_command(line.c_str())));
}

}  // namespace

int type_doc()
{
    const char* doc = marked(doc_name_field);
    const std::string comline = document_line(doc);
    iw_clrscr();
    iw_printf("command =%s", comline.c_str());
    run_document_line(doc, comline);
    line_break();
    back_from_launch();
    getch();
    pc::take_terminal_back();
    return MODE_STANDARD;
}

// The choice's command is the user's own command line and runs as written.
int exec_command()
{
    const std::string comline = marked(exe_name_field);
    iw_clrscr();
    pc::run_command(comline.c_str());
    line_break();
    back_from_launch();
    getch();
    pc::take_terminal_back();
    return MODE_STANDARD;
}

int dos_mode()
{
    iw_clrscr();
    pc::run_command("command.com");
    line_break();
    set_screen_mode(1);
    const std::string comline = std::string("CD ") + ot_path;
    pc::run_command(comline.c_str());
    pc::take_terminal_back();
    return MODE_STANDARD;
}

int edit_doc()
{
    if (no_editor()) {
        set_screen_mode(1);
        return MODE_STANDARD;
    }
    iw_clrscr();
    iw_printf("command =%s", editer_name);
    pc::run_command(editer_name);
    line_break();
    back_from_launch();
    pc::take_terminal_back();
    return MODE_STANDARD;
}
