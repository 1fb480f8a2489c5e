// A Shift-JIS document in an editor that reads and writes UTF-8, as a user
// meets it: the editor sees the text in UTF-8, and the document on disk
// holds the edit in Shift-JIS; an edit that Shift-JIS cannot hold leaves the
// document alone and the user's text beside it, with a message on the
// terminal before the key wait.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cardfile.h"
#include "program_fixture.h"
#include "screen.h"
#include "tmux.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const char* const kDeck = R"(card 1
title Editor card
choice 1 -> 1
  text Edit the document
  doc  DOC1.TXT
choice 2 -> 1
  text Write a new one
  doc  NEW.TXT
choice 3 -> 1
  text A FIFO
  doc  FIFO.TXT
)";

// 文書 first line / second line in Shift-JIS.
const std::string kDocument = "\x95\xb6\x8f\x91 first line\r\nsecond line\r\n";

// The editors: each says whether it was given UTF-8 and edits with sed,
// bytes in, bytes out, as an editor in a UTF-8 terminal writes them.
const char* const kEditor =
    "#!/bin/sh\n"
    "grep -q '文書' \"$1\" && echo EDITOR-SAW-UTF8\n"
    "[ -f \"$1\" ] || printf '新しい文書\\n' > \"$1\"\n"
    "sed -i 's/first/最初の/' \"$1\"\n"
    "echo EDITOR-RAN\n";
const char* const kEmojiEditor = "#!/bin/sh\nsed -i 's/first/😀/' \"$1\"\necho EDITOR-RAN\n";
// An editor that, when its terminal goes away, saves what it had in a
// process that outlives the rest of its process group: the save begins
// once the shell that started the editor has ended and been waited for,
// and takes a while before its file is there.
const char* const kHangUpEditor =
    "#!/bin/sh\n"
    "leader=$(cut -d' ' -f5 /proc/$$/stat)\n"
    "( trap '' HUP; while kill -0 $leader 2>/dev/null; do :; done; seq 300000 | sort -n > \"$1.save\" ) &\n"
    "echo EDITOR-WAITS\n"
    "read line\n";

class EditorEncodingE2E : public E2EFixture<::testing::Test> {
protected:
    void SetUp() override
    {
        make_directory("editor-encoding-e2e");
        make_deck(kDeck, "deck.kun");
        std::ofstream(dir_ / "DOC1.TXT", std::ios::binary) << kDocument;
        script("ed.sh", kEditor);
        script("emoji.sh", kEmojiEditor);
        script("hup.sh", kHangUpEditor);
        ASSERT_EQ(::mkfifo((dir_ / "FIFO.TXT").c_str(), 0644), 0);
    }

    void script(const char* name, const char* text)
    {
        std::ofstream(dir_ / name) << text;
        fs::permissions(dir_ / name, fs::perms::owner_all);
    }

    // cardsel with `editor` set up, on card 1.
    void to_card_one(const std::string& editor)
    {
        start("exec " + quoted(CARDSEL_BINARY), 80, 25, {"SHELL=/bin/sh"});
        pass_cardsel_start_up("deck", editor);
        wait_for_card();
    }

    Screen wait_for_card()
    {
        return tmux_->wait_for("the card screen", [](const Screen& s) {
            return s.contains("Editor card") && s.contains("LAST NO") && !s.contains("command =");
        });
    }

    std::string file(const char* name) const { return read_file(dir_ / name); }
};

TEST_F(EditorEncodingE2E, TheEditorSeesUtf8AndTheDocumentKeepsTheEditInShiftJis)
{
    to_card_one("./ed.sh");
    tmux_->keys({"F4"});
    Screen s = tmux_->wait_for_text("EDITOR-RAN");
    EXPECT_EQ(s.row(1).substr(0, 30), "command =./ed.sh 'DOC1.TXT'   ") << s.dump();
    EXPECT_TRUE(s.contains("EDITOR-SAW-UTF8")) << s.dump();
    tmux_->keys({"Space"});
    wait_for_card();
    EXPECT_EQ(file("DOC1.TXT"), "\x95\xb6\x8f\x91 \x8d\xc5\x8f\x89\x82\xcc line\r\nsecond line\r\n");
    EXPECT_FALSE(fs::exists(dir_ / "DOC1.TXT.utf8"));

    // A document that is not there yet is made in Shift-JIS.
    tmux_->keys({"Down", "F4"});
    tmux_->wait_for_text("EDITOR-RAN");
    tmux_->keys({"Space"});
    wait_for_card();
    EXPECT_EQ(file("NEW.TXT"), "\x90\x56\x82\xb5\x82\xa2\x95\xb6\x8f\x91\n");
}

TEST_F(EditorEncodingE2E, AnEditShiftJisCannotHoldIsLeftBesideTheDocument)
{
    to_card_one("./emoji.sh");
    tmux_->keys({"F4"});
    Screen s = tmux_->wait_for_text("DOC1.TXT.utf8");
    EXPECT_TRUE(s.contains("EDITOR-RAN")) << s.dump();
    EXPECT_FALSE(s.contains("LAST NO")) << "the message is gone before the key: " << s.dump();
    tmux_->keys({"Space"});
    wait_for_card();
    EXPECT_EQ(file("DOC1.TXT"), kDocument);
    EXPECT_EQ(file("DOC1.TXT.utf8"), "文書 😀 line\r\nsecond line\r\n");
}

// A FIFO is no document: refused with a message, no editor started, and
// the program goes on.
TEST_F(EditorEncodingE2E, AFifoIsRefusedWithAMessage)
{
    to_card_one("./ed.sh");
    tmux_->keys({"Down", "Down", "F4"});
    Screen s = tmux_->wait_for_text("エディタに渡しません");
    EXPECT_TRUE(s.contains("FIFO.TXT: 通常のファイルではない")) << s.dump();
    EXPECT_FALSE(s.contains("EDITOR-RAN")) << s.dump();
    tmux_->keys({"Space"});
    wait_for_card();
    EXPECT_TRUE(fs::is_fifo(dir_ / "FIFO.TXT"));
}

// The terminal closes while the editor has the copy: the program waits
// for what the editor saves on its way out and keeps it, beside the
// document.
TEST_F(EditorEncodingE2E, AHangUpKeepsWhatTheEditorSaved)
{
    to_card_one("./hup.sh");
    tmux_->keys({"F4"});
    tmux_->wait_for_text("EDITOR-WAITS");
    const int program = tmux_->program_pid(CARDSEL_BINARY);
    ASSERT_NE(program, 0);
    tmux_.reset();
    for (int i = 0; i < 10000 && ::kill(program, 0) == 0; ++i)
        ::usleep(1000);
    ASSERT_NE(::kill(program, 0), 0) << "cardsel is still running";
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(dir_))
        if (entry.path().filename().string().rfind("DOC1.TXT.edit-", 0) == 0)
            kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u);
    const std::string saved = read_file(kept[0] / "DOC1.TXT.save");
    EXPECT_EQ(saved.substr(saved.size() - 14), "299999\n300000\n");
    EXPECT_EQ(file("DOC1.TXT"), kDocument);
}

// An editor that reads Shift-JIS itself gets the document as it is.
TEST_F(EditorEncodingE2E, CardselEditorEncodingSjisGivesTheDocumentAsItIs)
{
    start("exec " + quoted(CARDSEL_BINARY), 80, 25, {"SHELL=/bin/sh", "CARDSEL_EDITOR_ENCODING=sjis"});
    pass_cardsel_start_up("deck", "./ed.sh");
    wait_for_card();
    tmux_->keys({"F4"});
    Screen s = tmux_->wait_for_text("EDITOR-RAN");
    EXPECT_FALSE(s.contains("EDITOR-SAW-UTF8")) << s.dump();
    tmux_->keys({"Space"});
    wait_for_card();
    EXPECT_EQ(file("DOC1.TXT"), "\x95\xb6\x8f\x91 \xe6\x9c\x80\xe5\x88\x9d\xe3\x81\xae line\r\nsecond line\r\n");
}

}  // namespace
}  // namespace e2e
