// A card file kept in git, set up as the README shows: its changes show as
// the lines of its description.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools_support.h"

namespace {

using tools_test::TempDir;

// Git runs the textconv command on both sides before it compares them, so the second build stays
// uncommitted: the index holds the old deck and the working tree the new one.
TEST(DeckInGit, DiffShowsTheChangedTitleAsText)
{
    const std::string git = tools_test::find_program("git");
    if (git.empty())
        GTEST_SKIP() << "git is not installed";
    TempDir dir;
    const std::string repo = dir.path().string();
    // The user's own git settings stay out of the test.
    const std::vector<std::string> env = {"HOME=" + repo, "GIT_CONFIG_NOSYSTEM=1", "LC_ALL=C.UTF-8",
                                          "PATH=/usr/bin:/bin"};
    const auto in_repo = [&](std::vector<std::string> args) {
        // HOME is the fresh repository, which has no .gitconfig, so a commit would find no author;
        // the -c options supply one for each call.
        args.insert(args.begin(), {git, "-C", repo, "-c", "user.name=t", "-c", "user.email=t@example.org"});
        const tools_test::Run r = tools_test::run(args, &env);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    };
    const auto build = [&](const std::string& description) {
        tools_test::write_file(dir / "deck.txt", description);
        // ASSERT_EQ may only stand in a function that returns void, which is why this lambda
        // returns nothing.
        ASSERT_EQ(tools_test::mkdeck({dir / "deck.txt", dir / "notes.kun"}).status, 0);
    };

    in_repo({"init", "-q"});
    tools_test::write_file(dir / ".gitattributes", "*.kun diff=kun\n");
    // The attribute only names the driver "kun"; this setting gives it its command, to which git
    // appends the path of the file to convert.
    in_repo({"config", "diff.kun.textconv", std::string(MKDECK_BINARY) + " --dump"});
    build("card 1\ntitle はじめに\nchoice 1 -> 2\n  text 次へ\ncard 2\ntitle 二枚目\n");
    in_repo({"add", ".gitattributes", "notes.kun"});
    in_repo({"commit", "-q", "-m", "deck"});
    build("card 1\ntitle はじめに\nchoice 1 -> 2\n  text 次へ\ncard 2\ntitle 二枚目の新しい題\n");

    const std::string diff = in_repo({"diff", "notes.kun"});
    // The new title begins with the old one, so the line end in the search text is what tells the
    // whole old title from a mere prefix.
    EXPECT_NE(diff.find("-title 二枚目\n"), std::string::npos) << diff;
    EXPECT_NE(diff.find("+title 二枚目の新しい題\n"), std::string::npos) << diff;
    EXPECT_EQ(diff.find("Binary files"), std::string::npos) << diff;
}

}  // namespace
