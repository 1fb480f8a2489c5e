// The launchers: the lines each hands to the command interpreter, the echo
// on the screen, the return to the start-up directory and the key waits.
#include <cstring>
#include <string>
#include <vector>

#include "cards/FILE4.h"
#include "cardsel/EXECCOM.h"
#include "cardsel/INIT.h"
#include "cardsel/INP_USER.h"
#include "cardsel/SHOW.h"
#include "cards_fixture.h"
#include "platform/command.h"
#include "support.h"

namespace {

class Launch : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        std::snprintf(ot_path, PATH_BYTES, "%s", "A:\\home\\kun");
        std::snprintf(editer_name, sizeof editer_name, "%s", "TYPE");
        std::memset(data_x, 0, sizeof data_x);
        CARD = data_x;
        *CARD = blank_record(12);
        SET(*CARD, DOC_NAME02, "MANUAL.DOC");
        SET(*CARD, EXE_NAME02, "ls -l | wc");
        NO_5 = 2;
        // The lines as the card names the documents: the copies lent to
        // editors in UTF-8 have tests of their own.
        ::setenv("CARDSEL_EDITOR_ENCODING", "sjis", 1);
        pc::set_command_stand_in([this](std::string_view line) {
            lines_.emplace_back(line);
            return 0;
        });
    }

    void TearDown() override
    {
        pc::set_command_stand_in(nullptr);
        ::unsetenv("CARDSEL_EDITOR_ENCODING");
        MachineTest::TearDown();
    }

    std::vector<std::string> lines_;
};

const std::string kHome = "CD A:\\home\\kun";

TEST_F(Launch, TheLinesOfEachLauncher)
{
    const struct {
        const char* what;
        int (*handler)();
        const char* editor;
        int keys;  // the key wait
        std::vector<std::string> lines;
        const char* echo;
    } cases[] = {
        {"f4, no editor", type_doc, "TYPE", 1, {"type MANUAL.DOC | more", kHome}, "command =type MANUAL.DOC | more"},
        {"f4, no editor in lower case", type_doc, "type", 1, {"type MANUAL.DOC | more", kHome}, nullptr},
        {"f4, an editor", type_doc, "vi", 1, {"vi 'MANUAL.DOC'", kHome}, "command =vi 'MANUAL.DOC'"},
        {"f5", exec_command, "TYPE", 1, {"ls -l | wc", kHome}, ""},
        {"X", dos_mode, "TYPE", 0, {"command.com", kHome}, ""},
        {"E, no editor", edit_doc, "Type", 0, {}, nullptr},
        {"E, an editor", edit_doc, "emacs -nw", 0, {"emacs -nw", kHome}, "command =emacs -nw"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        lines_.clear();
        pc::kb_flush();
        pc::text_screen().clear();
        std::snprintf(editer_name, sizeof editer_name, "%s", c.editor);
        for (int i = 0; i < c.keys; ++i)
            press({' '});
        press({'Z'});  // the next key after the handler
        EXPECT_EQ(c.handler(), 2);
        EXPECT_EQ(lines_, c.lines);
        EXPECT_EQ(pc::kb_read().code, 'Z');
        if (c.echo) {
            EXPECT_EQ(screen_row(1), padded(c.echo));
        }
        EXPECT_FALSE(pc::text_screen().function_row_shown());
    }
}

// The document display and the command wait for a key after the line has
// run; the DOS prompt and the editor do not.
TEST_F(Launch, OnlyTheDocumentAndTheCommandWaitForAKey)
{
    EXPECT_THROW(type_doc(), KeysRanOut);
    EXPECT_THROW(exec_command(), KeysRanOut);
    std::snprintf(editer_name, sizeof editer_name, "%s", "vi");
    EXPECT_NO_THROW(dos_mode());
    EXPECT_NO_THROW(edit_doc());
}

// A document name from the card reaches the editor's shell as one quoted
// word, whatever it holds; a blank name, as a blank card has it, is no
// argument at all.
TEST_F(Launch, DocumentNamesReachTheEditorQuotedAndABlankNameNotAtAll)
{
    std::snprintf(editer_name, sizeof editer_name, "%s", "vi");
    const struct {
        const char* doc;
        const char* line;
    } cases[] = {
        {"a;rm -rf x", "vi 'a;rm -rf x'"},
        {"$(id)`id`", "vi '$(id)`id`'"},
        {"it's", "vi 'it'\\''s'"},
        {"           ", "vi"},
        {"", "vi"},
        {" a b ", "vi ' a b '"},
        {"\x83\x5c\x83\x74\x83\x67", "vi '\x83\x5c\x83\x74\x83\x67'"},
    };
    for (const auto& c : cases) {
        lines_.clear();
        SET(*CARD, DOC_NAME02, c.doc);
        press({' '});
        type_doc();
        ASSERT_EQ(lines_.size(), 2u);
        EXPECT_EQ(lines_[0], c.line);
    }
}

TEST_F(Launch, TheMarkedChoiceIsTheOneLaunched)
{
    SET(*CARD, DOC_NAME05, "FIVE.TXT");
    SET(*CARD, EXE_NAME05, "echo 5");
    NO_5 = 5;
    press({' ', ' '});
    type_doc();
    exec_command();
    EXPECT_EQ(lines_, (std::vector<std::string>{"type FIVE.TXT | more", kHome, "echo 5", kHome}));
}

}  // namespace
