// The deck description of the deck builder: what it writes into each record,
// what it refuses, and that a dump builds the same file again.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tools/deck_codec.h"
#include "tools/deck_dump.h"
#include "tools/deck_parse.h"

namespace {

// A record as a string, so whole records compare and print readably.
std::string bytes_of(const deck::Record& r) { return std::string(r.data(), r.size()); }

std::string file_of(const deck::ParseResult& result) { return result.bytes(); }

// The blank card written out field by field from the record layout: number,
// title, date, five next cards, ten text lines, five documents, five commands.
std::string blank_card(const std::string& number)
{
    std::string r;
    const auto field = [&r](std::string text, std::size_t width) {
        text.resize(width, '\0');
        r += text;
    };
    field(number, 8);
    field(std::string(42, ' '), 43);
    field("00/00/00", 9);
    for (int i = 0; i < 5; ++i)
        field("0000001", 8);
    for (int i = 0; i < 10; ++i)
        field(std::string(42, ' '), 43);
    for (int i = 0; i < 10; ++i)
        field(std::string(11, ' '), 13);
    return r;
}

// Puts a field's text at its offset, NULs after it to the end of the field.
void set_field(std::string& record, std::size_t offset, std::size_t width, std::string text)
{
    text.resize(width, '\0');
    record.replace(offset, width, text);
}

deck::ParseResult parse_ok(std::string_view description)
{
    deck::ParseResult result = deck::parse(description);
    EXPECT_FALSE(result.error) << "line " << result.error->line << ": " << result.error->message;
    return result;
}

TEST(DeckBlankCard, MatchesTheRecordLayout)
{
    EXPECT_EQ(bytes_of(deck::blank_record(12)), blank_card("0000012"));
    EXPECT_EQ(blank_card("0000012").size(), 660u);
}

TEST(DeckParse, PutsEveryFieldAtItsOffsetInShiftJis)
{
    const deck::ParseResult result = parse_ok(
        "# a comment\n"
        "card 1\n"
        "title ようこそ\n"
        "date 96/12/20\n"
        "choice 2 -> 40\n"
        "  text 一行目\n"
        "  text \"  two  \"\n"
        "  doc  guide.txt\n"
        "  exec ls -l\n"
        "choice 5 -> 0\n"
        "  exec dir a:\\kelmo\n");
    ASSERT_EQ(result.places, 1);

    std::string expected = blank_card("0000001");
    set_field(expected, 8, 43, "\x82\xE6\x82\xA4\x82\xB1\x82\xBB");
    set_field(expected, 51, 9, "96/12/20");
    set_field(expected, 68, 8, "0000040");
    set_field(expected, 186, 43, "\x88\xEA\x8D\x73\x96\xDA");
    set_field(expected, 229, 43, "  two  ");
    set_field(expected, 543, 13, "guide.txt");
    set_field(expected, 608, 13, "ls -l");
    set_field(expected, 92, 8, "0000000");
    set_field(expected, 647, 13, "dir a:\\kelmo");
    EXPECT_EQ(bytes_of(result.record_at(1)), expected);
}

TEST(DeckParse, FillsTheGapsWithBlankCardsOfTheirOwnNumbers)
{
    const deck::ParseResult result = parse_ok("card 4\ntitle four\ncard 2\n");
    std::string four = blank_card("0000004");
    set_field(four, 8, 43, "four");
    EXPECT_EQ(file_of(result), blank_card("0000001") + blank_card("0000002") +
                                   blank_card("0000003") + four);
}

TEST(DeckParse, EmptyDescriptionGivesEmptyFile)
{
    EXPECT_EQ(parse_ok("# nothing yet\n\n").places, 0);
}

TEST(DeckParse, KeepsFieldsWithinTheirWidths)
{
    std::string full21, full22;
    for (int i = 0; i < 21; ++i)
        full21 += "あ";
    full22 = full21 + "あ";
    struct Case {
        std::string line;
        bool fits;
    } cases[] = {
        {"title " + std::string(42, 'x'), true},
        {"title " + std::string(43, 'x'), false},
        {"title " + full21, true},
        {"title " + full21 + "x", false},
        {"choice 1\ntext " + full21, true},
        {"choice 1\ntext " + full22, false},
        {"choice 1\ndoc " + std::string(12, 'd'), true},
        {"choice 1\ndoc " + std::string(13, 'd'), false},
        {"choice 1\nexec " + std::string(13, 'e'), false},
        {"date 96/12/201", false},
        {"choice 1 -> 9999999", true},
        {"choice 1 -> 10000000", false},
    };
    for (const Case& c : cases) {
        const deck::ParseResult result = deck::parse("card 1\n" + c.line + "\n");
        EXPECT_EQ(!result.error, c.fits) << c.line;
    }
}

TEST(DeckParse, RefusesMistakesNamingTheLine)
{
    struct Case {
        std::string description;
        int line;
        const char* says;
    } cases[] = {
        {"card 0\n", 1, "1 to 3253764"},
        {"card 3253765\n", 1, "1 to 3253764"},
        {"card x\n", 1, "1 to 3253764"},
        {"card 3\n\ncard 3\n", 3, "card 3 is described twice (first on line 1)"},
        {"title alone\n", 1, "\"card N\""},
        {"card 1\ntext where\n", 2, "\"choice K\""},
        {"card 1\nchoice 6\n", 2, "1 to 5"},
        {"card 1\nchoice 2\nchoice 2\n", 3, "given twice (first on line 2)"},
        {"card 1\ntitle a\ntitle b\n", 3, "given twice"},
        {"card 1\nchoice 1\ntext a\ntext b\ntext c\n", 5, "only two text lines"},
        {"card 1\nchoice 1 -> next\n", 2, "must be a number"},
        {"card 1\ntitle 😀\n", 2, "U+1F600"},
        {"card 1\ntitle tab\there\n", 2, "U+0009"},
        {"card 1\ntitle \xFF\n", 2, "UTF-8"},
        {"card 1\ntitle \"open\n", 2, "must end with"},
        {"card 1\ntitle 100¥\n", 2, "\"\\\" (U+005C) from Shift-JIS (CP932): write \"￥\" (U+FFE5, full-width)"},
        {"card 1\ntitle x\\x00" + std::string(41, 'y') + "\n", 2, "at most 42 fit"},
        {"card 1\nunwritten 1-3\n", 2, "card 1 is described (line 1)"},
        {"unwritten 2-4\ncard 3\n", 2, "card 3 is unwritten (line 1)"},
        {"unwritten 5-9\nunwritten 9\n", 2, "meet the unwritten places on line 1"},
        {"unwritten 4-2\n", 1, "run upwards"},
        {"unwritten 2-3253765\n", 1, "1 to 3253764"},
        {"card 1\nunwritten 2\ntitle x\n", 3, "\"card N\""},
        {"card 1\nheading x\n", 2, "unknown keyword"},
    };
    for (const Case& c : cases) {
        const deck::ParseResult result = deck::parse(c.description);
        ASSERT_TRUE(result.error) << c.description;
        EXPECT_EQ(result.error->line, c.line) << c.description;
        EXPECT_NE(result.error->message.find(c.says), std::string::npos)
            << c.description << " gave: " << result.error->message;
    }
}

// Texts that are easy to lose on the way out and back: PC-98 ruled lines and
// NEC's duplicate of ① that CP932 maps elsewhere, backslashes, blanks at the
// ends, an empty line, a second line without a first, a damaged number, and
// a blank last card that keeps the file's length.
TEST(DeckDump, BuildsTheSameFileAgain)
{
    const deck::ParseResult first = parse_ok(
        "card 2\n"
        "number \"00x2\"\n"
        "title \\x86\\xA3罫線\\x86\\xA5 ｶﾅ\n"
        "choice 1 -> 7\n"
        "  text \"  blanks  \"\n"
        "  text\n"
        "  exec dir a:\\kelmo\n"
        "choice 3 -> \"abc\"\n"
        "  doc \"\"quoted\"\n"
        "card 4\n"
        "choice 2 -> 1\n"
        "  text \"" + std::string(42, ' ') + "\"\n"
        "  text second only\n"
        "card 6\n");
    const std::string file = file_of(first);
    ASSERT_EQ(file.size(), 6u * 660);

    const std::string description = deck::dump(file);
    const deck::ParseResult again = parse_ok(description);
    EXPECT_EQ(file_of(again), file) << description;
    EXPECT_NE(description.find("title \\x86\\xA3罫線\\x86\\xA5 ｶﾅ"), std::string::npos)
        << description;
    EXPECT_EQ(description.find("card 3"), std::string::npos) << "filler cards are left out";
}

// A file the program might meet: a title that fills its field to the last
// byte, bytes that are no Shift-JIS, and a record cut short at the end.
TEST(DeckDump, ShowsForeignBytesAsTheProgramReadsThem)
{
    std::string record = blank_card("0000001");
    record.replace(8, 43, std::string(43, 'T'));
    set_field(record, 100, 43, "a\x80z\x81");
    const std::string file = record + blank_card("0000002").substr(0, 100);

    const std::string description = deck::dump(file);
    EXPECT_NE(description.find("title " + std::string(42, 'T') + "\n"), std::string::npos)
        << description;
    EXPECT_NE(description.find("text a\\x80z\\x81\n"), std::string::npos) << description;
    EXPECT_NE(description.find("card 2\n# the file ends inside this card"), std::string::npos)
        << description;
}

TEST(DeckToShiftJis, ConvertsWholeTextsAndNamesTheBadLine)
{
    const deck::ConvertResult ok = deck::to_shift_jis("表\tｱ\r\nend\n");
    ASSERT_FALSE(ok.error);
    EXPECT_EQ(ok.bytes, "\x95\x5C\t\xB1\r\nend\n");

    const deck::ConvertResult bad = deck::to_shift_jis("one\ntwo\nthree 😀\n");
    ASSERT_TRUE(bad.error);
    EXPECT_EQ(bad.error->line, 3);

    // The yen sign would be stored as a backslash, as a description refuses it.
    const deck::ConvertResult yen = deck::to_shift_jis("price\n100¥\n");
    ASSERT_TRUE(yen.error);
    EXPECT_EQ(yen.error->line, 2);
    EXPECT_NE(yen.error->message.find("￥"), std::string::npos) << yen.error->message;
}

}  // namespace
