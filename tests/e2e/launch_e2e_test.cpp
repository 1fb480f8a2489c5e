// The launchers and the log search in a real terminal: the document display,
// the command, the DOS prompt and the editor hand the terminal over and take
// it back; the log search walks a small directory and its report becomes the
// choice's document.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cardfile.h"
#include "process.h"
#include "program_fixture.h"
#include "screen.h"
#include "tmux.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const char* const kDeck = R"(card 1
title Launch card
choice 1 -> 1
  text Read the document
  doc  DOC1.TXT
  exec ./cmd.sh
choice 2 -> 1
  text ERR
choice 3 -> 1
  text Interrupt me
  exec ./hang.sh
choice 4 -> 1
  text Ask me
  exec ./ask.sh
card 2
title Second card
)";

// The command of choice 1: output that must stay on the terminal until the
// key, and a trace that it ran in the start-up directory.
const char* const kCommand = "#!/bin/sh\necho COMMAND-OUTPUT-$((6*7))\npwd > ran.txt\ncd /\n";
// What the terminal shows while a key is waited for after a launch.
const char* const kKeyPrompt = "何かキーを押してください / press any key";
// The editor: records its arguments.
const char* const kEditor = "#!/bin/sh\nprintf '[%s]' \"$@\" >> edited.txt\necho EDITOR-RAN\n";

class LaunchE2E : public E2EFixture<::testing::Test> {
protected:
    void SetUp() override
    {
        make_directory("launch-e2e");
        make_deck(kDeck, "deck.kun");
        std::ofstream(dir_ / "DOC1.TXT", std::ios::binary) << "\x95\xb6\x8f\x91 first line\r\nsecond line\r\n";
        script("cmd.sh", kCommand);
        script("ed.sh", kEditor);
        script("hang.sh", "#!/bin/sh\nstty -echo -icanon\necho HANGING\nsleep 30\n");
        script("ask.sh", "#!/bin/sh\necho ASKING\nread answer\necho \"ANSWER-$answer\"\n");
        fs::create_directory(dir_ / "logs");
        std::string log;
        for (int i = 1; i <= 12; ++i)
            log += (i == 6 ? "ERR " : "") + std::string("entry ") + std::to_string(i) + "\n";
        std::ofstream(dir_ / "logs" / "app.log") << log;
        std::ofstream(dir_ / "logs" / "notes.bin") << log;
    }

    void script(const char* name, const char* text)
    {
        std::ofstream(dir_ / name) << text;
        fs::permissions(dir_ / name, fs::perms::owner_all);
    }

    // Banner, the name "deck", the editor setting, card 1.
    // `env` goes on top of SHELL=/bin/sh.
    Screen to_card_one(const std::string& editor = "", std::vector<std::string> env = {})
    {
        env.push_back("SHELL=/bin/sh");
        start("exec " + quoted(CARDSEL_BINARY), 80, 25, env);
        pass_cardsel_start_up("deck", editor);
        return wait_for_card();
    }

    // The document of choice 1, forty lines: longer than a screen.
    void write_long_document()
    {
        std::string long_text;
        for (int i = 1; i <= 40; ++i)
            long_text += "long line " + std::to_string(i) + "\r\n";
        std::ofstream(dir_ / "DOC1.TXT", std::ios::binary) << long_text;
    }

    // cardsel started by an interactive shell with job control, on card 1.
    void to_card_one_under_a_shell()
    {
        start("PS1='$ ' exec sh -i", 80, 25, {"SHELL=/bin/sh"});
        tmux_->wait_for_text("$");
        tmux_->type(quoted(CARDSEL_BINARY));
        tmux_->keys({"Enter"});
        pass_cardsel_start_up("deck");
        wait_for_card();
    }

    // The shell has the terminal again, in its own modes, and cardsel is
    // a stopped job; fg brings it back.
    void expect_stopped_and_continue()
    {
        Screen stopped = tmux_->wait_for("the shell after the stop", [](const Screen& s) {
            const int row = s.find_row("Stopped");
            return row > 0 && row < s.rows() && s.row(row + 1).rfind("$ ", 0) == 0;
        });
        EXPECT_EQ(tmux_->line_modes(), "icanon echo") << stopped.dump();
        tmux_->type("fg");
        tmux_->keys({"Enter"});
    }

    // The key wait after a launched program: its prompt in reverse video
    // on the terminal's last row.
    Screen wait_for_key_prompt()
    {
        return tmux_->wait_for("the key prompt", [](const Screen& s) {
            return s.row(s.rows()).rfind(kKeyPrompt, 0) == 0 && s.reverse(s.rows(), 1);
        });
    }

    Screen wait_for_card(const std::string& title = "Launch card")
    {
        return tmux_->wait_for("the card screen", [&](const Screen& s) {
            return s.contains(title) && s.contains("LAST NO") && !s.contains("command =");
        });
    }

    std::string file(const char* name) const { return read_file(dir_ / name); }
};

TEST_F(LaunchE2E, F4ShowsTheDocumentUntilAKeyIsPressed)
{
    to_card_one();
    tmux_->keys({"F4"});
    Screen s = wait_for_key_prompt();
    EXPECT_EQ(s.row(1).substr(0, 30), "command =type DOC1.TXT | more ");
    EXPECT_NE(s.row(2).find("文書 first line"), std::string::npos) << s.dump();
    EXPECT_EQ(s.row(3).substr(0, 11), "second line") << s.dump();
    EXPECT_FALSE(s.contains("LAST NO"));
    tmux_->keys({"Space"});
    wait_for_card();
}

// A document longer than a screen: its first screenful leaves the echo of
// the command line on the top row, so nothing scrolls away unseen.
TEST_F(LaunchE2E, ALongDocumentPausesBeforeTheEchoScrollsAway)
{
    write_long_document();
    to_card_one();
    tmux_->keys({"F4"});
    Screen s = tmux_->wait_for_text("続く");
    EXPECT_EQ(s.row(1).substr(0, 30), "command =type DOC1.TXT | more ") << s.dump();
    EXPECT_EQ(s.row(2).substr(0, 12), "long line 1 ") << s.dump();
    EXPECT_FALSE(s.contains("long line 24")) << s.dump();
    // The key after "q" comes at once: it is the key the program waits for.
    tmux_->keys({"q", "Space"});
    wait_for_card();
}

// Keys typed ahead of the document display reach its prompt, and the key
// after them the program's own wait, in the order they were typed.
TEST_F(LaunchE2E, KeysTypedAheadOfTheDocumentReachEachReaderInOrder)
{
    write_long_document();
    to_card_one();
    tmux_->keys({"F4", "Space", "Space"});
    wait_for_card();
    tmux_->keys({"F4", "q", "Space"});
    wait_for_card();
}

// Keys typed ahead of a launched program, in the same burst as the key
// that launches it, are the program's: a line for the command that reads
// one, a command line for the DOS prompt's shell.
TEST_F(LaunchE2E, KeysTypedWithTheLaunchingKeyReachTheLaunchedProgram)
{
    to_card_one();
    tmux_->keys({"Down", "Down", "Down", "F5", "yes", "Enter"});
    Screen s = wait_for_key_prompt();
    EXPECT_TRUE(s.contains("ANSWER-yes")) << s.dump();
    tmux_->keys({"Space"});
    wait_for_card();

    tmux_->keys({"X", "echo TYPED-$((6*7))", "Enter"});
    tmux_->wait_for_text("TYPED-42");
    tmux_->type("exit\n");
    wait_for_card();
}

TEST_F(LaunchE2E, F5RunsTheCommandAndTheStartUpDirectoryIsCurrentAgain)
{
    to_card_one();
    tmux_->keys({"F5"});
    Screen s = wait_for_key_prompt();
    EXPECT_EQ(s.find_row("COMMAND-OUTPUT-42"), 1) << s.dump();
    tmux_->keys({"Space"});
    wait_for_card();
    EXPECT_EQ(file("ran.txt"), dir_.string() + "\n");
    // The card file is found again where it was: the next card is read.
    tmux_->keys({"PPage"});
    wait_for_card("Second card");
}

// The key wait's prompt belongs to the wait: once the key is read it is
// gone, and the shell's screen after the end of the program keeps the
// command's output without it.
TEST_F(LaunchE2E, TheKeyPromptGoesWithTheKeyThatEndsTheWait)
{
    to_card_one_under_a_shell();
    tmux_->keys({"F5"});
    wait_for_key_prompt();
    tmux_->keys({"Space"});
    wait_for_card();
    tmux_->keys({"F6"});
    tmux_->wait_for("the end banner", [](const Screen& s) { return s.contains("ＱＵＩＬＶＡＲ") && !s.contains("LAST NO"); });
    tmux_->keys({"Space"});
    const Screen after = tmux_->wait_for("the shell", [](const Screen& s) {
        return !s.contains("ＱＵＩＬＶＡＲ") && s.row(s.find_row("COMMAND-OUTPUT-42") + 1).find("$") != std::string::npos;
    });
    EXPECT_FALSE(after.contains(kKeyPrompt)) << after.dump();
}

// Ctrl+C ends the launched program, not cardsel, and the modes the program
// left behind do not stay.
TEST_F(LaunchE2E, AnInterruptedCommandGivesTheTerminalBack)
{
    to_card_one();
    tmux_->keys({"Down", "Down", "F5"});
    // Ctrl+C goes once the command has set up its terminal and runs.
    tmux_->wait_for_text("HANGING");
    tmux_->keys({"C-c"});
    tmux_->wait_for_text("(シグナル 2");
    tmux_->keys({"Space"});
    wait_for_card();
    tmux_->keys({"PPage"});
    wait_for_card("Second card");
}

// Ctrl+Z in a launched program stops it and cardsel with it: the shell
// that started cardsel has the terminal; fg continues both, and the keys
// typed then reach the program and, after its end, cardsel.
TEST_F(LaunchE2E, CtrlZInALaunchedProgramStopsTheJobAndFgContinuesIt)
{
    to_card_one_under_a_shell();
    tmux_->keys({"Down", "Down", "Down", "F5"});
    tmux_->wait_for_text("ASKING");
    tmux_->keys({"C-z"});
    expect_stopped_and_continue();
    tmux_->keys({"y", "e", "s", "Enter", "Space"});
    wait_for_card();
    tmux_->keys({"PPage"});
    wait_for_card("Second card");
}

// A stop sent to cardsel while a launched program runs stops both; fg
// gives the program its own terminal modes back.
TEST_F(LaunchE2E, AStopSentWhileAProgramRunsStopsBoth)
{
    to_card_one_under_a_shell();
    tmux_->keys({"Down", "Down", "F5"});
    tmux_->wait_for_text("HANGING");
    const int program = tmux_->program_pid(CARDSEL_BINARY);
    ASSERT_NE(program, 0);
    ASSERT_EQ(kill(program, SIGTSTP), 0);
    expect_stopped_and_continue();
    tmux_->wait_for("the program's modes", [this](const Screen&) { return tmux_->line_modes() == "-icanon -echo"; });
    tmux_->keys({"C-c"});
    tmux_->wait_for_text("(シグナル 2");
    tmux_->keys({"Space"});
    wait_for_card();
}

// The DOS prompt's shell ignores a stop, as interactive shells do: it is
// stopped all the same, and both go on after fg.
TEST_F(LaunchE2E, AStopSentWhileTheDosPromptRunsStopsBoth)
{
    to_card_one_under_a_shell();
    tmux_->type("X");
    tmux_->wait_for("the shell's prompt", [](const Screen& s) { return !s.contains("LAST NO"); });
    const int program = tmux_->program_pid(CARDSEL_BINARY);
    ASSERT_NE(program, 0);
    ASSERT_EQ(kill(program, SIGTSTP), 0);
    expect_stopped_and_continue();
    tmux_->type("pwd > where.txt; exit\n");
    wait_for_card();
    EXPECT_EQ(file("where.txt"), dir_.string() + "\n");
}

TEST_F(LaunchE2E, XGivesAShellThatComesBackAtExit)
{
    to_card_one();
    tmux_->type("X");
    tmux_->wait_for("the shell's prompt", [](const Screen& s) { return !s.contains("LAST NO"); });
    tmux_->type("pwd > where.txt; exit\n");
    wait_for_card();
    EXPECT_EQ(file("where.txt"), dir_.string() + "\n");
}

// The editor as it is set up to read Shift-JIS itself, so that it gets the
// document and not a copy in UTF-8.
TEST_F(LaunchE2E, TheEditorGetsTheDocumentAsOneArgument)
{
    to_card_one("./ed.sh", {"CARDSEL_EDITOR_ENCODING=sjis"});
    tmux_->type("E");
    // "E" comes back without a key wait: the editor's trace shows that it
    // ran and the card that it is back.
    tmux_->wait_for("the editor without a document", [this](const Screen& s) {
        return file("edited.txt") == "[]" && s.contains("LAST NO");
    });
    tmux_->keys({"F4"});
    Screen s = tmux_->wait_for_text("EDITOR-RAN");
    EXPECT_EQ(s.row(1).substr(0, 30), "command =./ed.sh 'DOC1.TXT'   ");
    tmux_->keys({"Space"});
    wait_for_card();
    EXPECT_EQ(file("edited.txt"), "[][DOC1.TXT]");
}

TEST_F(LaunchE2E, TheLogSearchWritesTheReportAndNamesItAsTheDocument)
{
    to_card_one();
    tmux_->keys({"Down"});
    search_the_logs_in("logs");
    wait_for_card();

    const std::string name = "A:" + dir_.string() + "/logs/app.log";
    std::string dos_name = name;
    for (char& c : dos_name)
        if (c == '/')
            c = '\\';
    std::string context;
    for (int i = 2; i <= 11; ++i)
        context += (i == 6 ? "ERR " : "") + std::string("entry ") + std::to_string(i) + "\n";
    EXPECT_EQ(file("b000001.doc"), "***\x81\x40logfile = " + dos_name + " ************************* \n" + context);
    const FieldTexts fields = field_texts(record_at(file("deck.kun"), 1));
    for (const auto& [field, text] : fields)
        if (field == "DOC_NAME02") {
            EXPECT_EQ(text, "b000001.doc");
        }

    // f4 on the choice now shows the report.
    tmux_->keys({"F4"});
    Screen s = tmux_->wait_for_text("entry 11");
    EXPECT_EQ(s.row(1).substr(0, 33), "command =type b000001.doc | more ");
    tmux_->keys({"Space"});
    wait_for_card();
}

}  // namespace
}  // namespace e2e
