// The DOS file services: the path layer, the current directory, opening
// without ever truncating, whole writes, and the clock.
#include "platform/dos.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <string>

#include "platform/command.h"
#include "platform/sjis.h"
#include "support.h"

namespace {

struct HostNameCase {
    const char* dos;
    const char* host;  // UTF-8
};

// "ソ" is 0x83 0x5C and "表" is 0x95 0x5C: their trail byte is the code of
// the backslash and must not become a separator.
TEST(DosHostName, DropsTheDriveTurnsSeparatorsAndConverts)
{
    const HostNameCase cases[] = {
        {"A:\\cards\\demo.kun", "/cards/demo.kun"},
        {"a:demo.kun", "demo.kun"},
        {"z:\\", "/"},
        {"C:", ""},
        {"sub\\dir\\f.txt", "sub/dir/f.txt"},
        {"already/slashed", "already/slashed"},
        {"1:not-a-drive", "1:not-a-drive"},
        {"\x83\x5C\x83\x74\x83\x67.kun", "ソフト.kun"},
        {"\x95\x5C\\\x83\x5C", "表/ソ"},
        {"A:\\\x95\x5C\x5C\x95\x5C", "/表/表"},
        {"\xB6\xB0\xC4\xDE\\x", "ｶｰﾄﾞ/x"},
        {"\x82\xA0\\\\b", "あ//b"},
    };
    for (const HostNameCase& c : cases)
        EXPECT_EQ(dos::host_name(c.dos), c.host) << c.dos;
}

class DosFiles : public MachineTest {};

std::string sjis_dos_path(const std::string& host_path)
{
    std::string path = sjis::from_utf8(host_path.substr(1));
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return "A:\\" + path;
}

TEST_F(DosFiles, CurrentDirectoryIsTheHostPathInDosForm)
{
    std::filesystem::create_directories("表/ソフト");
    std::filesystem::current_path("表/ソフト");
    const std::string here = std::filesystem::current_path();
    const std::string expected = sjis_dos_path(dir_) + "\\\x95\x5C\\\x83\x5C\x83\x74\x83\x67";
    EXPECT_EQ(dos::current_directory(), expected);
    EXPECT_EQ(dos::host_name(dos::current_directory().c_str()), here);

    std::filesystem::current_path("/");
    EXPECT_EQ(dos::current_directory(), "A:\\");
}

// A start-up directory whose name Shift-JIS cannot hold (its characters
// are lost from the text) or that holds a backslash (which reads back as a
// separator): the text still leads back to it and to its files, and "CD "
// with the text makes it current again from anywhere.
TEST_F(DosFiles, TheTextOfADirectoryLeadsBackToItWhateverItsName)
{
    const char* const names[] = {"café", "\xF0\x9F\x83\x8F cards", "back\\slash", "lat\xE9n1", "表\\ソ"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        std::filesystem::current_path(dir_);
        std::filesystem::create_directory(name);
        write_file(std::string(name) + "/deck.kun", "cards");
        std::filesystem::current_path(name);
        const std::string here = std::filesystem::current_path();
        const std::string text = dos::current_directory();
        std::filesystem::current_path("/");
        EXPECT_EQ(dos::host_name(text.c_str()), here);
        EXPECT_EQ(dos::host_name((text + "\\deck.kun").c_str()), here + "/deck.kun");
        EXPECT_EQ(pc::run_command(("CD " + text).c_str()), 0);
        EXPECT_EQ(std::filesystem::current_path(), here);
        EXPECT_EQ(file_bytes("deck.kun"), "cards");
    }
}

// The first directory that gave a text keeps it: the start-up directory
// stays where its text leads even after a directory of a like name, or one
// whose name is the text itself, was current.
TEST_F(DosFiles, TheStartUpDirectoryKeepsItsText)
{
    std::filesystem::create_directories("café");
    std::filesystem::create_directories("cafè");
    std::filesystem::create_directories("caf");
    std::filesystem::current_path("café");
    const std::string start = std::filesystem::current_path();
    const std::string text = dos::current_directory();
    for (const char* other : {"../cafè", "../caf"}) {
        std::filesystem::current_path(other);
        EXPECT_EQ(dos::current_directory(), text);
        EXPECT_EQ(dos::host_name(text.c_str()), start) << other;
        std::filesystem::current_path(start);
    }
}

TEST_F(DosFiles, OpenNeverCreatesAndNeverTruncates)
{
    errno = 0;
    EXPECT_EQ(dos::open_rw("missing.kun"), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(std::filesystem::exists("missing.kun"));

    write_file("kept.kun", "contents");
    const int fd = dos::open_rw("A:kept.kun");
    ASSERT_GE(fd, 0);
    char buf[16] = {};
    EXPECT_EQ(dos::read(fd, buf, sizeof buf), 8);
    EXPECT_EQ(dos::read(fd, buf, sizeof buf), 0);
    EXPECT_EQ(dos::close(fd), 0);
    EXPECT_EQ(file_bytes("kept.kun"), "contents");
}

TEST_F(DosFiles, ADirectoryIsNoFile)
{
    std::filesystem::create_directory("dir.kun");
    EXPECT_EQ(dos::open_rw("dir.kun"), -1);
    EXPECT_NE(errno, ENOENT);
    EXPECT_EQ(dos::create("dir.kun"), -1);
    EXPECT_TRUE(std::filesystem::is_directory("dir.kun"));
}

// A FIFO or a device opens at once and is refused: reading one would wait
// or never end.
TEST_F(DosFiles, OnlyARegularFileOpens)
{
    ASSERT_EQ(mkfifo("fifo.kun", 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", "zero.kun"), 0);
    for (const char* name : {"fifo.kun", "zero.kun"}) {
        errno = 0;
        EXPECT_EQ(dos::open_rw(name), -1) << name;
        EXPECT_EQ(errno, ENODEV) << name;
    }
}

// The length, the cut and the lock that a store works with.
TEST_F(DosFiles, SizeTruncateAndLock)
{
    write_file("f", "0123456789");
    const int fd = dos::open_rw("f");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(dos::file_size(fd), 10);
    EXPECT_EQ(dos::truncate(fd, 4), 0);
    EXPECT_EQ(dos::file_size(fd), 4);
    EXPECT_EQ(dos::lock(fd), 0);
    const int other = ::open("f", O_RDWR);
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), -1) << "the lock is not exclusive";
    EXPECT_EQ(dos::close(fd), 0);
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0) << "the close did not give the lock up";
    ::close(other);
    EXPECT_EQ(file_bytes("f"), "0123");
}

TEST_F(DosFiles, CreateMakesANewFileOnlyAndHonoursTheUmask)
{
    const mode_t old_mask = umask(027);
    const int fd = dos::create("new.kun");
    umask(old_mask);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(dos::write(fd, "abc", 3), 3);
    EXPECT_EQ(dos::close(fd), 0);
    struct stat st;
    ASSERT_EQ(stat("new.kun", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    errno = 0;
    EXPECT_EQ(dos::create("new.kun"), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(file_bytes("new.kun"), "abc");
}

TEST_F(DosFiles, ShiftJisNamesReachTheHostConverted)
{
    const int fd = dos::create("\x83\x5C\x95\x5C.kun");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(dos::close(fd), 0);
    EXPECT_TRUE(std::filesystem::exists("ソ表.kun"));
}

TEST_F(DosFiles, SeekPositionsFromTheStart)
{
    write_file("f", "0123456789");
    const int fd = dos::open_rw("f");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(dos::seek(fd, 6), 6);
    char c[2] = {};
    EXPECT_EQ(dos::read(fd, c, 1), 1);
    EXPECT_EQ(c[0], '6');
    EXPECT_EQ(dos::seek(fd, -1), -1);
    EXPECT_EQ(dos::seek(fd, 1LL << 40), 1LL << 40);  // beyond the end is a position too
    EXPECT_EQ(dos::read(fd, c, 1), 0);
    EXPECT_EQ(dos::commit(fd), 0);
    EXPECT_EQ(dos::close(fd), 0);
    EXPECT_EQ(dos::close(fd), -1);
}

// A file size limit makes the system take only part of a write and then
// refuse the rest with EFBIG, as a disk that fills up does.
TEST_F(DosFiles, AWriteThatCannotBeCompletedFails)
{
    const int fd = dos::create("limited");
    ASSERT_GE(fd, 0);
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lower = saved;
    lower.rlim_cur = 600;
    setrlimit(RLIMIT_FSIZE, &lower);
    const std::string bytes(1000, 'x');
    const int whole = dos::write(fd, bytes.data(), 500);
    const int cut = dos::write(fd, bytes.data(), 500);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_EQ(whole, 500);
    EXPECT_EQ(cut, -1);
    EXPECT_EQ(dos::close(fd), 0);
    EXPECT_EQ(file_bytes("limited").size(), 600u);  // the part the system took
}

TEST_F(DosFiles, PermissionsAreRespected)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root opens any file";
    write_file("ro", "x");
    chmod("ro", 0444);
    EXPECT_EQ(dos::open_rw("ro"), -1);
    EXPECT_EQ(errno, EACCES);
}

TEST_F(DosFiles, TheClockIsTheSystemsUnlessATestSetsIt)
{
    EXPECT_EQ(dos::get_date().year, 2026);  // the fixture's clock
    EXPECT_EQ(dos::get_date().day, 3);
    dos::set_clock([] { return dos::Date{1999, 12, 31}; });
    const dos::Date set = dos::get_date();
    EXPECT_EQ(set.year * 10000 + set.month * 100 + set.day, 19991231);

    dos::set_clock(nullptr);
    auto today = [] {
        const std::time_t now = std::time(nullptr);
        std::tm t{};
        localtime_r(&now, &t);
        return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday;
    };
    const int before = today();
    const dos::Date d = dos::get_date();
    const int after = today();
    const int got = d.year * 10000 + d.month * 100 + d.day;
    EXPECT_TRUE(got == before || got == after) << got;
}

}  // namespace
