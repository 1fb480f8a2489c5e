// Whole files: what a replacement does to the file it replaces (its mode,
// owner, links), what it refuses, what a failed write leaves, and what a
// read takes without waiting.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/whole_file.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

struct stat status_of(const char* path)
{
    struct stat st{};
    ::stat(path, &st);
    return st;
}

// Names in the directory: a replacement leaves no temporary file behind.
long entries() { return std::distance(fs::directory_iterator("."), fs::directory_iterator()); }

class WholeFile : public MachineTest {};

// The file replaced keeps what made it the user's: its mode, its owner, the
// links to it; a symlink is written through.
TEST_F(WholeFile, AReplacedFileKeepsItsModeOwnerAndLinks)
{
    const struct {
        const char* what;
        void (*make)();
        const char* written;  // the file that must hold the new bytes
        long names;           // in the directory afterwards
    } cases[] = {
        {"mode 0600", [] { write_file("out", "old"); ::chmod("out", 0600); }, "out", 1},
        {"a symlink",
         [] {
             write_file("real", "old");
             fs::create_symlink("real", "out");
         },
         "real", 2},
        {"a hard link",
         [] {
             write_file("real", "old");
             fs::create_hard_link("real", "out");
         },
         "real", 2},
        {"a new file", [] {}, "out", 1},
    };
    const mode_t mask = ::umask(022);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const bool was_there = fs::exists("out");
        const struct stat before = status_of("out");
        if (::geteuid() == 0 && was_there) {
            ASSERT_EQ(::chown(c.written, 1234, 5678), 0);
        }
        ASSERT_EQ(pc::replace_file("out", "new"), 0);
        EXPECT_EQ(file_bytes(c.written), "new");
        EXPECT_EQ(file_bytes("out"), "new");
        const struct stat after = status_of(c.written);
        EXPECT_EQ(after.st_mode & 07777, was_there ? before.st_mode & 07777 : 0644u);
        if (::geteuid() == 0 && was_there) {
            EXPECT_EQ(after.st_uid, 1234u);
            EXPECT_EQ(after.st_gid, 5678u);
        }
        if (std::string(c.what) == "a symlink") {
            EXPECT_TRUE(fs::is_symlink("out"));
        }
        if (std::string(c.what) == "a hard link") {
            EXPECT_EQ(status_of("out").st_ino, status_of("real").st_ino);
        }
        EXPECT_EQ(entries(), c.names);
        fs::remove("out");
        fs::remove("real");
    }
    ::umask(mask);
}

// A FIFO, a device, a directory or a link that leads nowhere is no file to
// replace: it stays as it was.
TEST_F(WholeFile, WhatIsNoRegularFileIsNotReplaced)
{
    ASSERT_EQ(::mkfifo("fifo", 0644), 0);
    fs::create_directory("dir");
    // A device of the test's own, reached through a link (a fault here must
    // not replace the machine's /dev/null); a FIFO in its place where this
    // user may not make devices.
    if (::mknod("null", S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
        ASSERT_EQ(::mkfifo("null", 0644), 0);
    }
    fs::create_symlink("null", "device");
    fs::create_symlink("nowhere", "dangling");
    const struct {
        const char* path;
        int error;
    } cases[] = {{"fifo", ENODEV}, {"device", ENODEV}, {"dir", EISDIR}, {"dangling", ENOENT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(pc::replace_file(c.path, "new"), c.error);
    }
    EXPECT_TRUE(fs::is_fifo("fifo"));
    EXPECT_FALSE(fs::is_regular_file("null"));
    EXPECT_FALSE(fs::exists("nowhere"));
    EXPECT_EQ(entries(), 5);
    EXPECT_EQ(pc::error_text(ENODEV), "not a regular file");
}

// A write that does not fit (a file size limit stands for a full disk)
// leaves the old file whole and nothing beside it, also for a file written
// in place to keep its link.
TEST_F(WholeFile, AWriteThatDoesNotFitLeavesTheOldFile)
{
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "hard-linked" : "alone");
        write_file("out", "old");
        if (linked)
            fs::create_hard_link("out", "link");
        {
            const FileSizeLimit limit(4096);
            EXPECT_EQ(pc::replace_file("out", std::string(8192, 'x')), EFBIG);
        }
        EXPECT_EQ(file_bytes("out"), "old");
        EXPECT_EQ(entries(), linked ? 2 : 1);
        fs::remove("out");
        fs::remove("link");
    }
}

// Only a new file is made where one is asked for: a file that has come
// meanwhile stays.
TEST_F(WholeFile, ANewFileNeverReplacesOneThatCameMeanwhile)
{
    pc::FileReplacement file("out", pc::FileReplacement::Existing::keep);
    ASSERT_EQ(file.error(), 0);
    ASSERT_EQ(file.write("mine"), 0);
    write_file("out", "theirs");
    EXPECT_EQ(file.commit(), EEXIST);
    EXPECT_EQ(file_bytes("out"), "theirs");
    EXPECT_EQ(entries(), 1);
}

// A read never waits on a FIFO nobody writes, and never takes a device,
// which may not end; a stream is read where the caller takes one.
TEST_F(WholeFile, AReadTakesOnlyWhatEnds)
{
    ASSERT_EQ(::mkfifo("fifo", 0644), 0);
    std::string bytes;
    EXPECT_EQ(pc::read_whole_file("fifo", &bytes), ENODEV);
    EXPECT_EQ(pc::read_whole_file("/dev/zero", &bytes, pc::Source::stream), ENODEV);
    EXPECT_EQ(pc::read_whole_file(".", &bytes), EISDIR);

    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    ASSERT_EQ(pc::write_all(pipe_ends[1], "piped"), 0);
    ::close(pipe_ends[1]);
    EXPECT_EQ(pc::read_whole_file("/dev/fd/" + std::to_string(pipe_ends[0]), &bytes, pc::Source::stream), 0);
    EXPECT_EQ(bytes, "piped");
    ::close(pipe_ends[0]);
}

}  // namespace
