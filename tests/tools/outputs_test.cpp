// The files mkdeck writes (a built card file, a text converted to
// Shift-JIS, the map's SVG), when the path given is no plain new file: a
// symlink is written through, a FIFO or a device is refused and left as it
// was, a file of mode 0600 or with a second name keeps both.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tools_support.h"

namespace {

namespace fs = std::filesystem;

class Outputs : public testing::Test {
protected:
    void SetUp() override
    {
        tools_test::write_file(dir_ / "deck.txt", "card 1\ntitle one\n");
        tools_test::write_file(dir_ / "text.txt", "文書\n");
        tools_test::write_file(dir_ / "deck.kun", tools_test::deck_bytes("card 1\ntitle one\n"));
    }

    // The ways mkdeck writes a file at `out`.
    std::vector<std::vector<std::string>> writes(const std::string& out) const
    {
        return {{dir_ / "deck.txt", out}, {"--sjis", dir_ / "text.txt", out},
                {"--map", dir_ / "deck.kun", "--svg", out}};
    }

    tools_test::TempDir dir_;
};

TEST_F(Outputs, AFifoOrADeviceIsRefusedAndLeftAsItWas)
{
    const std::string fifo = dir_ / "fifo", device = dir_ / "null";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // A device of the test's own (a fault here must not replace the
    // machine's /dev/null), where this user may make one.
    const bool has_device = ::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
    fs::create_symlink(fifo, dir_ / "link-to-fifo");
    for (const std::string& out : {fifo, dir_ / "link-to-fifo", has_device ? device : fifo})
        for (const auto& args : writes(out)) {
            SCOPED_TRACE(args[0] + " " + out);
            const tools_test::Run run = tools_test::mkdeck(args);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, "mkdeck: cannot write " + out + ": not a regular file\n");
        }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(!has_device || fs::is_character_file(device));
}

TEST_F(Outputs, AReplacedFileKeepsItsLinksAndMode)
{
    const std::string real = dir_ / "real", linked = dir_ / "linked", hard = dir_ / "hard";
    fs::create_symlink(real, linked);
    const bool needs_dot = tools_test::find_program("dot").empty();
    for (const auto& args : writes(linked)) {
        if (args[0] == "--map" && needs_dot)
            continue;
        SCOPED_TRACE(args[0]);
        tools_test::write_file(real, "old");
        ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
        fs::create_hard_link(real, hard);
        const tools_test::Run run = tools_test::mkdeck(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(fs::is_symlink(linked));
        EXPECT_NE(tools_test::read_file(real), "old");
        EXPECT_EQ(tools_test::read_file(hard), tools_test::read_file(real));
        EXPECT_EQ(fs::status(real).permissions(), fs::perms(0600));
        fs::remove(real);
        fs::remove(hard);
    }
}

}  // namespace
