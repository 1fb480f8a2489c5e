// What the end-to-end tests of both programs share: a directory of their
// own with a deck built by mkdeck, one tmux session at a time, the wrapper
// that reports how a program left the terminal, cardsel's start-up road, and
// comparisons by columns that hold on narrow and wide terminals alike.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "process.h"
#include "screen.h"
#include "tmux.h"

namespace e2e {

// Starts the program after printing BEFORE on the terminal's normal screen,
// and afterwards prints its exit status and the terminal modes it left, then
// keeps the pane open.
inline constexpr const char* kWrapper = R"sh(echo BEFORE
"$@"
echo "STATUS=$?"
echo "MODES=$(stty -a | tr ' ;' '\n\n' | grep -x -e icanon -e -icanon -e echo -e -echo | tr '\n' ' ')"
exec sleep 1000
)sh";

inline std::string quoted(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline std::string repeat(std::string_view s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// A rule of cardsel's card table, from the left corner to the right one.
inline std::string table_rule(std::string_view left, std::string_view cross, std::string_view right)
{
    return std::string(left) + repeat("─", 24) + std::string(cross) + repeat("─", 7) + std::string(cross) +
           repeat("─", 5) + std::string(right);
}

// The base of the end-to-end fixtures: `Test` is ::testing::Test for the
// tests on a narrow terminal only, ::testing::TestWithParam<Widths> for those
// that run on both kinds of terminal.
template <class Test>
class E2EFixture : public Test {
protected:
    // A fresh directory named after `prefix`, with the wrapper in it as
    // run.sh.
    void make_directory(const char* prefix)
    {
        std::string templ = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir_ = templ;
        std::ofstream(dir_ / "run.sh") << kWrapper;
    }

    // The deck of `description` (mkdeck's text) built into the directory as
    // `file_name`.
    void make_deck(const std::string& description, const char* file_name)
    {
        std::ofstream(dir_ / "deck.txt") << description;
        const ProcessResult made =
            run_process({MKDECK_BINARY, (dir_ / "deck.txt").string(), (dir_ / file_name).string()},
                        environment_with({}));
        ASSERT_EQ(made.status, 0) << made.output;
    }

    // Everything here rests on tmux drawing an ambiguous character in as many
    // columns as the session's kind says; checked once per kind and process.
    void check_terminal_kind()
    {
        static bool checked[2] = {};
        bool& done = checked[widths() == Widths::wide ? 1 : 0];
        if (done)
            return;
        Tmux probe(SessionOptions{widths(), 80, 25, dir_, "printf '─x'; exec sleep 1000", {}});
        probe.wait_for("the probe text", [](const Screen& s) { return s.contains("x"); });
        ASSERT_EQ(probe.cursor_column(), widths() == Widths::wide ? 4 : 3)
            << "tmux does not draw ─ as a " << to_string(widths()) << " character";
        done = true;
    }

    // The screen of the first mismatch is shown once, after all the
    // mismatches, rather than with each of them.
    void TearDown() override
    {
        if (!failed_screen_.empty())
            ADD_FAILURE() << "the screen of the first mismatch (" << to_string(widths()) << " terminal):\n"
                          << failed_screen_;
        tmux_.reset();
        std::filesystem::remove_all(dir_);
    }

    Widths widths() const
    {
        if constexpr (std::is_base_of_v<::testing::WithParamInterface<Widths>, Test>)
            return this->GetParam();
        else
            return Widths::narrow;
    }

    Tmux& start(std::string command, int cols = 80, int rows = 25, std::vector<std::string> env = {})
    {
        tmux_ = std::make_unique<Tmux>(SessionOptions{widths(), cols, rows, dir_, std::move(command), std::move(env)});
        return *tmux_;
    }

    // `binary` through the wrapper script; `prefix` goes before it on the
    // command line (for example "env TERM=linux").
    Tmux& start_through_wrapper(const std::string& binary, const std::string& prefix = "", int cols = 80,
                                int rows = 25)
    {
        return start("exec sh ./run.sh " + prefix + " " + quoted(binary), cols, rows);
    }

    // cardsel's start-up road: the banner, a key, the registered name
    // `name`, then the editor command, kept as it is where `editor` is
    // empty.
    void pass_cardsel_start_up(const std::string& name, const std::string& editor = "")
    {
        tmux_->wait_for_text("ＱＵＩＬＶＡＲ");
        tmux_->keys({"Space"});
        tmux_->wait_for("the name field", [](const Screen& s) { return s.reverse(11, 21); });
        tmux_->type(name);
        tmux_->keys({"Enter"});
        tmux_->wait_for("the editor field",
                        [](const Screen& s) { return s.text(14, 21, 4) == "TYPE" && s.reverse(14, 21); });
        if (!editor.empty())
            tmux_->type(editor);
        tmux_->keys({"Enter"});
    }

    // `text` of the program stands at (col, row) as this terminal draws it.
    ::testing::AssertionResult at(const Screen& s, int row, int col, std::string_view text) const
    {
        std::string want = drawn(text, widths());
        std::string got = s.text(row, col, program_cells(text));
        if (got == want)
            return ::testing::AssertionSuccess();
        noted(s);
        return ::testing::AssertionFailure() << "row " << row << " column " << col << ": want [" << want
                                             << "], got [" << got << "]";
    }

    // Keeps the screen of a failed expectation for TearDown; streamed into a
    // failure message, it is only evaluated when the expectation fails.
    std::string noted(const Screen& s) const
    {
        if (failed_screen_.empty())
            failed_screen_ = s.dump();
        return "";
    }

    bool shows(const Screen& s, int row, int col, std::string_view text) const
    {
        return s.text(row, col, program_cells(text)) == drawn(text, widths());
    }

    ::testing::AssertionResult row_is(const Screen& s, int row, std::string_view text) const
    {
        return at(s, row, 1, text);
    }

    // A field of the line editor is active at (col, row): its guide is reverse.
    Screen wait_for_field(int row, int col)
    {
        return tmux_->wait_for(
            "the field at row " + std::to_string(row) + " column " + std::to_string(col),
            [&](const Screen& s) { return s.reverse(row, col) && !s.reverse(row, col - 1); });
    }

    // The card editor from the card screen, opened with `key` (f3, or
    // cardview's "+"): the number field is left as it is and `title` is
    // typed over the start of the title.
    void type_title_in_the_editor(const std::string& key, const std::string& title)
    {
        if (key.size() == 1)
            tmux_->type(key);
        else
            tmux_->keys({key});
        wait_for_field(3, 7);
        tmux_->keys({"Enter"});
        wait_for_field(3, 25);
        tmux_->type(title);
    }

    // cardsel's log search from the card screen: the starred choice's keys
    // as they are, `dir` typed over the old directory (blanks wipe the rest
    // of it), the report field as it is.  The walk starts with the last
    // Enter.
    void search_the_logs_in(const std::string& dir = "logs")
    {
        tmux_->type("S");
        tmux_->wait_for("the key field", [](const Screen& s) { return s.contains("ＬＯＧ") && s.reverse(7, 23); });
        tmux_->keys({"Enter", "Enter"});
        tmux_->wait_for("the directory field", [](const Screen& s) { return s.reverse(11, 25); });
        tmux_->type(dir + "        ");
        tmux_->keys({"Enter", "Enter"});
    }

    // What the wrapper printed after the program ended.
    Screen wait_for_wrapper_end()
    {
        return tmux_->wait_for("the wrapper's report", [](const Screen& s) {
            return s.contains("STATUS=") && s.contains("MODES=");
        });
    }

    static int reported_status(const Screen& s)
    {
        std::string row = s.row(s.find_row("STATUS="));
        return std::stoi(row.substr(row.find("STATUS=") + 7));
    }

    // The terminal is as it was before the program: its normal screen with
    // BEFORE on top, canonical input and echo on, and nothing of the
    // program's screens left.
    void expect_terminal_restored(const Screen& s)
    {
        EXPECT_EQ(s.row(1).substr(0, 7), "BEFORE ") << noted(s);
        EXPECT_TRUE(s.contains("MODES=icanon echo")) << noted(s);
        EXPECT_FALSE(s.contains("ＱＵＩＬＶＡＲ")) << noted(s);
    }

    // The program ended regularly (status 1) on a terminal without an
    // alternate screen, and nothing it showed is left there.
    void expect_ended_and_cleared(const Screen& after, std::initializer_list<const char*> leftovers)
    {
        EXPECT_EQ(reported_status(after), 1) << noted(after);
        EXPECT_TRUE(after.contains("MODES=icanon echo")) << noted(after);
        for (const char* left : leftovers)
            EXPECT_FALSE(after.contains(left)) << left << noted(after);
    }

    // The program refused a terminal smaller than 80 x 24 with a message
    // that names it, and left the terminal as it was.
    void expect_refused_as_too_small(const char* program)
    {
        Screen refused = wait_for_wrapper_end();
        EXPECT_NE(reported_status(refused), 0) << noted(refused);
        EXPECT_TRUE(refused.contains(std::string(program) + ": ")) << noted(refused);
        EXPECT_TRUE(refused.contains("80x24")) << noted(refused);
        expect_terminal_restored(refused);
    }

    // `sig` sent to the running `binary` ends it with the terminal given back.
    void expect_signal_ends_cleanly(int sig, const std::filesystem::path& binary)
    {
        const int program = tmux_->program_pid(binary);
        ASSERT_NE(program, 0);
        ASSERT_EQ(kill(program, sig), 0);
        Screen after = wait_for_wrapper_end();
        EXPECT_NE(reported_status(after), 0) << noted(after);
        expect_terminal_restored(after);
    }

    std::filesystem::path dir_;
    mutable std::string failed_screen_;
    std::unique_ptr<Tmux> tmux_;
};

using ProgramE2E = E2EFixture<::testing::TestWithParam<Widths>>;

}  // namespace e2e
