// A file seen through a map: its bytes in place, the fall back to reading
// where there is nothing to map, and a file that shrinks or grows under the
// map without ending the program.
#include "platform/filemap.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "support.h"

namespace {

class FileMapTest : public MachineTest {
protected:
    int open_with(const std::string& bytes)
    {
        write_file("in.log", bytes);
        fd_ = ::open("in.log", O_RDWR);
        return fd_;
    }
    void TearDown() override
    {
        if (fd_ >= 0)
            ::close(fd_);
        MachineTest::TearDown();
    }

    int fd_ = -1;
};

TEST_F(FileMapTest, TheViewIsTheFileAndManyMapsCanBeOpen)
{
    const std::string text = "first line\r\nsecond line\r\n";
    pc::FileMap map(open_with(text));
    EXPECT_EQ(map.bytes(), text);
    EXPECT_TRUE(map.holds(text.size()));
    EXPECT_FALSE(map.holds(text.size() + 1));

    // Past the maps the handler keeps, the caller reads instead.
    const int other = ::open("in.log", O_RDONLY);
    std::vector<std::unique_ptr<pc::FileMap>> more;
    for (int i = 0; i < 100; ++i)
        more.push_back(std::make_unique<pc::FileMap>(other));
    EXPECT_EQ(more[10]->bytes(), text);
    EXPECT_TRUE(more.back()->bytes().empty());
    EXPECT_FALSE(more.back()->holds(0));
    more.clear();
    EXPECT_EQ(pc::FileMap(other).bytes(), text) << "closed maps give their places back";
    ::close(other);
}

TEST_F(FileMapTest, NothingIsMappedWhereThereIsNothingToMap)
{
    EXPECT_TRUE(pc::FileMap(open_with("")).bytes().empty());
    const int dir = ::open(".", O_RDONLY | O_DIRECTORY);
    EXPECT_TRUE(pc::FileMap(dir).bytes().empty());
    ::close(dir);
    EXPECT_TRUE(pc::FileMap(-1).bytes().empty());
}

// Pages past a shrunk file's new end read as zeros; the map no longer holds.
TEST_F(FileMapTest, AFileThatShrinksUnderTheMapDoesNotEndTheProgram)
{
    const long page = ::sysconf(_SC_PAGESIZE);
    const std::string text(static_cast<std::size_t>(4 * page), 'x');
    pc::FileMap map(open_with(text));
    ASSERT_EQ(map.bytes().size(), text.size());
    ASSERT_EQ(::ftruncate(fd_, page), 0);

    const std::string_view bytes = map.bytes();
    EXPECT_EQ(bytes[static_cast<std::size_t>(page) - 1], 'x');
    EXPECT_EQ(bytes[static_cast<std::size_t>(2 * page) + 5], '\0');
    EXPECT_EQ(bytes.back(), '\0');
    EXPECT_FALSE(map.holds(static_cast<std::size_t>(page)))
        << "a vanished page makes every byte of the map doubtful";
}

TEST_F(FileMapTest, AFileThatGrowsStillHoldsWhatWasMapped)
{
    pc::FileMap map(open_with("start\n"));
    ASSERT_EQ(::pwrite(fd_, "more\n", 5, 6), 5);
    EXPECT_EQ(map.bytes(), "start\n");
    EXPECT_TRUE(map.holds(6));
}

// Once the map is gone, a bus error is the program's own again.
TEST_F(FileMapTest, OtherBusErrorsAreLeftAlone)
{
    {
        pc::FileMap map(open_with("abc"));
    }
    const int fd = ::open("in.log", O_RDWR);
    EXPECT_DEATH(
        {
            void* p = ::mmap(nullptr, 8192, PROT_READ, MAP_PRIVATE, fd, 0);
            ::ftruncate(fd, 0);
            volatile char c = static_cast<const char*>(p)[4096];
            (void)c;
        },
        "");
    ::close(fd);
}

}  // namespace
