// The document display on narrow and wide terminals: a Shift-JIS document
// with ambiguous-width characters (①, ☆, box drawing) lines up the way the
// card screens draw them, every double-byte character over two columns.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "process.h"
#include "program_fixture.h"
#include "screen.h"
#include "tmux.h"

namespace e2e {
namespace {

const char* const kDeck = R"(card 1
title Pager card
choice 1 -> 1
  text Read the document
  doc  AMB.TXT
)";

// Each row ends in a marker whose column tells whether everything before
// it took its columns.
const char* const kRows[] = {
    "①☆ end",
    "┌──┐ box",
    "│①│ in",
    "└──┘ out",
    "α─β mixed",
};

class PagerE2E : public ProgramE2E {
protected:
    void SetUp() override
    {
        make_directory("pager-e2e");
        make_deck(kDeck, "deck.kun");
        std::string text;
        for (const char* row : kRows)
            text += std::string(row) + "\r\n";
        std::ofstream(dir_ / "amb-utf8.txt", std::ios::binary) << text;
        const ProcessResult converted = run_process(
            {MKDECK_BINARY, "--sjis", (dir_ / "amb-utf8.txt").string(), (dir_ / "AMB.TXT").string()},
            environment_with({}));
        ASSERT_EQ(converted.status, 0) << converted.output;
        check_terminal_kind();
    }
};

TEST_P(PagerE2E, AmbiguousCharactersTakeTheColumnsOfTheCardScreens)
{
    start("exec " + quoted(CARDSEL_BINARY), 80, 25, {"SHELL=/bin/sh"});
    pass_cardsel_start_up("deck");
    tmux_->wait_for("the card screen", [](const Screen& s) { return s.contains("Pager card"); });
    tmux_->keys({"F4"});
    Screen s = tmux_->wait_for_text("press any key");
    EXPECT_EQ(s.row(1).substr(0, 30), "command =type AMB.TXT | more  ") << noted(s);
    for (int i = 0; i < static_cast<int>(std::size(kRows)); ++i)
        EXPECT_TRUE(at(s, i + 2, 1, kRows[i]));
    tmux_->keys({"Space"});
    tmux_->wait_for("the card screen", [](const Screen& s) { return s.contains("LAST NO"); });
}

INSTANTIATE_TEST_SUITE_P(Terminals, PagerE2E, ::testing::Values(Widths::narrow, Widths::wide),
                         [](const ::testing::TestParamInfo<Widths>& info) {
                             return std::string(to_string(info.param));
                         });

}  // namespace
}  // namespace e2e
