// A card file through mkdeck and back: every file that cardsel or cardview
// can write, dumped as a description and built again, is the same file,
// byte for byte and in length, however far its last card lies.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cards/card.h"
#include "tools/deck_dump.h"
#include "tools/deck_parse.h"
#include "tools_support.h"

namespace {

using tools_test::mkdeck;
using tools_test::TempDir;

const card_field& kNumber = CARD_FIELDS[0];
const card_field& kTitle = CARD_FIELDS[1];
const card_field& kDate = CARD_FIELDS[2];
const card_field& kNext1 = next_card_field(1);
const card_field& kLine11 = text_line_field(1, 1);
const card_field& kLine52 = text_line_field(5, 2);
const card_field& kDoc3 = doc_name_field(3);

// A record as the programs store it: the blank card of its number with some
// of its bytes replaced, each at a field's offset and as they stand.
struct Edit {
    const card_field* field;
    std::string bytes;
};

std::string card(long number, const std::vector<Edit>& edits = {})
{
    const c_data blank = blank_card_numbered(number);
    std::string r(reinterpret_cast<const char*>(&blank), CARD_SIZE);
    for (const Edit& e : edits)
        r.replace(e.field->offset, e.bytes.size(), e.bytes);
    return r;
}

// A field's text with NULs to the end of the field.
std::string text(const card_field& f, std::string t)
{
    t.resize(f.width, '\0');
    return t;
}

using Records = std::vector<std::pair<long, std::string>>;

// The blank cards cardsel writes into a gap below a new highest card.
Records with_blanks(Records records, long first, long last)
{
    for (long n = first; n <= last; ++n)
        records.emplace_back(n, card(n));
    return records;
}

// Writes each record at its place; the places between are never written,
// as cardview leaves them, and stay holes of the file.
void write_places(const std::string& path, const Records& records)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    for (const auto& [place, bytes] : records)
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(place - 1) * CARD_SIZE),
                  static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// Whether two files hold the same bytes, reading only where either holds
// data: a hole reads as NUL bytes, so holes of both need no read.
void expect_same_bytes(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    ASSERT_EQ(::stat(a.c_str(), &sa), 0);
    ASSERT_EQ(::stat(b.c_str(), &sb), 0);
    ASSERT_EQ(sa.st_size, sb.st_size);
    const int fa = ::open(a.c_str(), O_RDONLY), fb = ::open(b.c_str(), O_RDONLY);
    const auto next_data = [&](int fd, off_t at) {
        const off_t d = ::lseek(fd, at, SEEK_DATA);
        return d < 0 ? sa.st_size : d;
    };
    std::string ba(1 << 20, '\0'), bb(1 << 20, '\0');
    for (off_t at = 0; at < sa.st_size;) {
        at = std::min(next_data(fa, at), next_data(fb, at));
        if (at >= sa.st_size)
            break;
        const ssize_t na = ::pread(fa, ba.data(), ba.size(), at), nb = ::pread(fb, bb.data(), bb.size(), at);
        ASSERT_EQ(na, nb);
        ASSERT_GT(na, 0);
        ASSERT_EQ(ba.substr(0, na), bb.substr(0, nb)) << "the files differ after byte " << at;
        at += na;
    }
    ::close(fa);
    ::close(fb);
}

TEST(DeckRoundTrip, EveryFileTheProgramsWriteBuildsBackTheSame)
{
    // Bytes the line editors store: any byte from 0x20 to 0xFC, so also DEL,
    // a lone lead byte, codes CP932 has no character for or reads back as
    // another code, PC-98 ruled lines and the user-defined rows; and behind
    // a text made shorter, the rest of the longer text it replaced.
    const Records odd_bytes = {
        {1, card(1, {{&kTitle, "ab" + std::string(1, '\0') + "cdefgh"},
                     {&kDate, "\x7F" "9/\x80/\xA0\xFC"},
                     {&kLine11, text(kLine11, "\x86\xA3\x86\xA5\x87\x54\xEE\xEF\xF0\x40 \x5C\x7E\x81")},
                     {&kLine52, text(kLine52, "\"quoted\" " + std::string(1, '\0') + "   ")},
                     {&kDoc3, text(kDoc3, "")},
                     {&kNext1, text(kNext1, "12x")}})},
        {2, card(2, {{&kNumber, text(kNumber, "0000009")}})},
    };
    const struct Case {
        const char* name;
        Records records;
    } cases[] = {
        {"an empty file", {}},
        {"cardsel's gaps of blank cards up to card 500",
         with_blanks({{1, card(1, {{&kTitle, text(kTitle, "one")}})},
                      {7, card(7, {{&kTitle, text(kTitle, "seven")}})},
                      {500, card(500)}},
                     2, 6)},
        {"blank cards between, and blank cards last", with_blanks({{3, card(3, {{&kTitle, "x"}})}}, 1, 9)},
        {"cardview's unwritten places before a far card",
         {{1, card(1)}, {2, card(2, {{&kTitle, text(kTitle, "two")}})}, {70000, card(70000)}}},
        {"cardview's last card, 3253764, in a sparse file",
         with_blanks({{3253764, card(3253764, {{&kTitle, text(kTitle, "最後のカード")}})}}, 1, 3)},
        {"odd bytes in the fields", odd_bytes},
        {"a record of NUL bytes last", {{1, card(1)}, {4, std::string(CARD_SIZE, '\0')}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = dir / "deck.kun", description = dir / "deck.txt", again = dir / "again.kun";
        write_places(file, c.records);

        const tools_test::Run dumped = mkdeck({"--dump", file});
        ASSERT_EQ(dumped.status, 0) << dumped.err;
        tools_test::write_file(description, dumped.out);
        const tools_test::Run built = mkdeck({description, again});
        ASSERT_EQ(built.status, 0) << built.err << "\n" << dumped.out;
        expect_same_bytes(file, again);

        // A far card's description stays short, and its file takes the disk
        // of the cards it holds, not of the places it leaves unwritten.
        EXPECT_LT(dumped.out.size(), 4096u) << dumped.out;
        struct stat st;
        ASSERT_EQ(::stat(again.c_str(), &st), 0);
        EXPECT_LT(st.st_blocks * 512, 1 << 20);
    }
}

// The unwritten places are named as such, and the gaps of blank cards left
// to the build, which fills them by itself.
TEST(DeckRoundTrip, DumpNamesUnwrittenPlacesAndLeavesBlankGapsOut)
{
    const std::string file = card(1) + std::string(3 * CARD_SIZE, '\0') + card(5) + card(6) +
                             card(7, {{&kTitle, text(kTitle, "seven")}});
    EXPECT_EQ(deck::dump(file), "unwritten 2-4\n\ncard 7\ntitle seven\n");
    const deck::ParseResult back = deck::parse(deck::dump(file));
    ASSERT_FALSE(back.error) << back.error->message;
    EXPECT_EQ(back.bytes(), file);
}

}  // namespace
