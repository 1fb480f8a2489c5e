// The check of a card file: one small deck per kind of finding, built from
// a description and damaged byte by byte where the programs could never
// have written it, and the findings it must give, line by line.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "cards/journal.h"
#include "tools/deck.h"
#include "tools/deck_check.h"
#include "tools/deck_read.h"
#include "tools_support.h"

namespace {

using tools_test::deck_bytes;
using tools_test::patch;
using tools_test::set_field;

// These are references into the table, not copies, so the cases take offset and width from the
// same entries that CARD_FIELDS holds.
const card_field& kNumber = CARD_FIELDS[0];
const card_field& kTitle = CARD_FIELDS[1];

// Two cards that lead to each other: clean.
const std::string kPair =
    "card 1\ntitle start\nchoice 1 -> 2\n  text on\n"
    "card 2\ntitle second\nchoice 1 -> 1\n  text back\n";

std::vector<std::string> lines_of(const deck::CardFile& deck, const std::string& documents)
{
    std::string error;
    const auto docs = deck::Documents::open(documents, error);
    EXPECT_TRUE(docs) << error;
    std::vector<std::string> lines;
    for (const deck::Finding& f : deck::check(deck, *docs))
        lines.push_back(deck::finding_line(f));
    return lines;
}

std::vector<std::string> lines_of(const std::string& file, const std::string& documents)
{
    return lines_of(*deck::CardFile::from_bytes(file), documents);
}

// The bytes come from a function that runs inside the test, so setting up the static table builds
// no deck.
struct Case {
    const char* name;
    std::function<std::string()> file;
    std::vector<std::string> findings;  // "DOCS" stands for the documents' directory
};

const Case kCases[] = {
    {"clean pair", [] { return deck_bytes(kPair); }, {}},
    {"empty file", [] { return std::string(); }, {}},
    {"blank filler card and never-written place are no card",
     [] {
         std::string f = deck_bytes(kPair + "choice 2 -> 5\n  text far\ncard 5\ntitle five\n");
         patch(f, 3, 0, std::string(CARD_SIZE, '\0'));  // place 4 stays the blank filler
         return f;
     },
     {}},
    {"damaged number",
     [] {
         std::string f = deck_bytes(kPair);
         set_field(f, 2, kNumber, "00x0002");
         return f;
     },
     {"card 0000001: dangling: choice 1 -> 0000002: no card is stored there",
      "card 0000002: damaged: the number 00x0002 is not seven digits"}},
    {"number of another place",
     [] {
         std::string f = deck_bytes(kPair);
         set_field(f, 2, kNumber, "0000009");
         return f;
     },
     {"card 0000001: dangling: choice 1 -> 0000002: no card is stored there",
      "card 0000002: misplaced: the record holds card 0000009"}},
    {"field without its NUL",
     [] {
         std::string f = deck_bytes(kPair);
         patch(f, 1, kTitle.offset, std::string(kTitle.width, 'T'));
         patch(f, 2, exe_name_field(3).offset, std::string(13, 'x'));
         return f;
     },
     {"card 0000001: unterminated: TITLE has no NUL within its 43 bytes",
      "card 0000002: unterminated: EXE_NAME03 has no NUL within its 13 bytes"}},
    {"bytes that are no Shift-JIS",
     [] {
         std::string f = deck_bytes(kPair);
         set_field(f, 1, kTitle, "ab\x80z");                     // no character at all
         set_field(f, 1, text_line_field(1, 2), "\x85\x40");      // an unassigned code
         set_field(f, 2, kTitle, std::string(41, 'a') + "\x82");  // a lead byte cut off
         set_field(f, 2, doc_name_field(4), "tab\there");         // a control character
         return f;
     },
     {"card 0000001: encoding: TITLE is not Shift-JIS from byte 2 (\\x80\\x7A)",
      "card 0000001: encoding: TEXT_CARD12 is not Shift-JIS from byte 0 (\\x85\\x40)",
      "card 0000002: encoding: TITLE is not Shift-JIS from byte 41 (\\x82)",
      "card 0000002: encoding: DOC_NAME04 is not Shift-JIS from byte 3 (\\x09\\x68)"}},
    {"valid Shift-JIS of every width passes",
     [] {
         std::string f = deck_bytes(kPair);
         // Kanji, half-width katakana and a PC-98 ruled line.
         set_field(f, 1, kTitle, "\x8A\xBF\x8E\x9A \xB6\xC5 \x86\xA3");
         return f;
     },
     {}},
    {"record cut short at the end",
     [] { return deck_bytes(kPair) + deck_bytes("card 1\n").substr(0, 100); },
     {"card 0000003: tail: the file ends 100 bytes into this record, short of its 660"}},
    {"links that lead nowhere",
     [] {
         return deck_bytes(kPair +
                           "choice 2 -> 7\n  text to seven\n"
                           "choice 3 -> 9\n"  // no text: no link, wherever it leads
                           "choice 4 -> \"abc\"\n  text\n  text to text\n"
                           "choice 5 -> 3\n  text to a blank card\n"
                           "card 4\ntitle four\nchoice 1 -> 1\n  text home\n") ;
     },
     {"card 0000002: dangling: choice 2 -> 0000007: no card is stored there",
      "card 0000002: dangling: choice 4 -> abc: not a card number",
      "card 0000002: dangling: choice 5 -> 0000003: a blank card",
      "card 0000004: unreachable: \"four\" cannot be reached from card 0000001"}},
    {"cards that nothing reached from card 1 leads to",
     [] {
         return deck_bytes(kPair +
                           "card 3\ntitle three\nchoice 1 -> 4\n  text on\n"
                           "card 4\ntitle four\nchoice 1 -> 3\n  text back\n  text and forth\n"
                           "choice 2 -> 1\n  text home\n");
     },
     {"card 0000003: unreachable: \"three\" cannot be reached from card 0000001",
      "card 0000004: unreachable: \"four\" cannot be reached from card 0000001"}},
    {"no card 1: nothing is reached",
     [] {
         std::string f = deck_bytes(kPair);
         patch(f, 1, 0, std::string(CARD_SIZE, '\0'));
         return f;
     },
     {"card 0000002: dangling: choice 1 -> 0000001: no card is stored there",
      "card 0000002: unreachable: \"second\" cannot be reached from card 0000001"}},
    {"documents that are not there",
     [] {
         return deck_bytes(kPair +
                           "choice 2 -> 1\n  text here\n  doc here.txt\n"
                           "choice 3 -> 1\n  text gone\n  doc \" gone.txt \"\n"
                           "choice 4 -> 1\n  doc gone.txt\n"  // no text: no link
                           "choice 5 -> 1\n  text a directory\n  doc sub\n");
     },
     {"card 0000002: document: choice 3: gone.txt is not in DOCS",
      "card 0000002: document: choice 5: sub is no regular file in DOCS"}},
    // DOCS holds the links inner -> here.txt, up -> ../s.txt and r -> /, and
    // a FIFO; s.txt lies beside DOCS.
    {"documents that lie outside their directory, however named",
     [] {
         return deck_bytes(kPair +
                           "choice 2 -> 1\n  text link inside\n  doc inner\n"
                           "choice 3 -> 1\n  text link out\n  doc up\n"
                           "choice 4 -> 1\n  text through a link\n  doc r/etc/hosts\n"
                           "choice 5 -> 1\n  text climbing\n  doc ../s.txt\n"
                           "card 3\ntitle three\nchoice 1 -> 1\n  text back\n"
                           "choice 2 -> 1\n  text absolute\n  doc /etc/hosts\n"
                           "choice 3 -> 1\n  text a FIFO\n  doc fifo\n");
     },
     {"card 0000002: document: choice 3: up lies outside DOCS",
      "card 0000002: document: choice 4: r/etc/hosts lies outside DOCS",
      "card 0000002: document: choice 5: ../s.txt lies outside DOCS",
      "card 0000003: document: choice 2: /etc/hosts lies outside DOCS",
      "card 0000003: document: choice 3: fifo is no regular file in DOCS",
      "card 0000003: unreachable: \"three\" cannot be reached from card 0000001"}},
    // A received deck must not reach the terminal that shows its check.
    {"control bytes are written out",
     [] {
         std::string f = deck_bytes(kPair + "card 3\ntitle x\n");
         set_field(f, 3, kTitle, "\x1B]0;owned\x07\x1B[2J");
         set_field(f, 2, kNumber, "\x1B[31m");
         return f;
     },
     {"card 0000001: dangling: choice 1 -> 0000002: no card is stored there",
      "card 0000002: damaged: the number \\x1B[31m is not seven digits",
      "card 0000003: encoding: TITLE is not Shift-JIS from byte 0 (\\x1B\\x5D)",
      "card 0000003: unreachable: \"\\x1B]0;owned\\x07\\x1B[2J\" cannot be reached from card 0000001"}},
};

class CheckCase : public testing::TestWithParam<Case> {};

TEST_P(CheckCase, GivesItsFindings)
{
    tools_test::TempDir dir;
    const std::filesystem::path docs = dir.path() / "docs";
    std::filesystem::create_directories(docs / "sub");
    tools_test::write_file(docs / "here.txt", "a document\n");
    tools_test::write_file(dir / "s.txt", "not to be published\n");
    std::filesystem::create_symlink("here.txt", docs / "inner");
    std::filesystem::create_symlink("../s.txt", docs / "up");
    std::filesystem::create_symlink("/", docs / "r");
    ASSERT_EQ(::mkfifo((docs / "fifo").c_str(), 0600), 0);
    std::vector<std::string> expected;
    for (std::string line : GetParam().findings) {
        if (const auto at = line.find("DOCS"); at != std::string::npos)
            line.replace(at, 4, docs.string());
        expected.push_back(line);
    }
    EXPECT_EQ(lines_of(GetParam().file(), docs.string()), expected);
}

INSTANTIATE_TEST_SUITE_P(Decks, CheckCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string name;
                             // GoogleTest accepts only letters, digits and underscores here and
                             // needs distinct names, so two cases may not differ in punctuation
                             // alone. The cast is needed because isalnum is undefined for negative
                             // char values.
                             for (const char c : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// The command itself: its exit status, its summary, and the findings for
// scripts as JSON, with the quotes and backslashes of a title escaped and
// the targets numbers, as the cards are.
TEST(CheckCommand, ExitStatusSummaryAndJson)
{
    tools_test::TempDir dir;
    tools_test::write_file(dir / "clean.kun", deck_bytes(kPair));
    std::string odd = deck_bytes(kPair + "choice 2 -> 8\n  text nowhere\n  doc nothing.txt\n"
                                         "choice 3 -> \"abc\"\n  text no number\n"
                                         "card 3\ntitle say \"hi\" \\\\ \\x81\\x60 end\n");
    odd += odd.substr(0, 5);
    tools_test::write_file(dir / "odd.kun", odd);

    const tools_test::Run clean = tools_test::mkdeck({"--check", dir / "clean.kun"});
    EXPECT_EQ(clean.status, 0) << clean.err;
    EXPECT_EQ(clean.out, "2 cards, 0 findings\n");

    const std::string docs = dir.path().string();
    const tools_test::Run text = tools_test::mkdeck({"--check", dir / "odd.kun", "--documents", docs});
    EXPECT_EQ(text.status, 1) << text.err;
    EXPECT_EQ(text.out,
              "card 0000002: dangling: choice 2 -> 0000008: no card is stored there\n"
              "card 0000002: document: choice 2: nothing.txt is not in " + docs + "\n"
              "card 0000002: dangling: choice 3 -> abc: not a card number\n"
              "card 0000003: unreachable: \"say \"hi\" \\ ～ end\" cannot be reached from card 0000001\n"
              "card 0000004: tail: the file ends 5 bytes into this record, short of its 660\n"
              "3 cards, 5 findings\n");

    const tools_test::Run json = tools_test::mkdeck({"--check", "--json", dir / "odd.kun", "--documents", docs});
    EXPECT_EQ(json.status, 1) << json.err;
    EXPECT_EQ(json.out,
              R"({"card":2,"kind":"dangling","detail":"choice 2 -> 0000008: no card is stored there","choice":2,"target":8})" "\n"
              R"({"card":2,"kind":"document","detail":"choice 2: nothing.txt is not in )" + docs + R"(","choice":2,"target":8})" "\n"
              R"({"card":2,"kind":"dangling","detail":"choice 3 -> abc: not a card number","choice":3})" "\n"
              R"({"card":3,"kind":"unreachable","detail":"\"say \"hi\" \\ ～ end\" cannot be reached from card 0000001"})" "\n"
              R"({"card":4,"kind":"tail","detail":"the file ends 5 bytes into this record, short of its 660"})" "\n");
}

// What cannot be checked ends with 2 and a reason, and prints no finding:
// a card file that is not there, a documents' directory that is not there
// (which would make every document "missing"), and a wrong call.
TEST(CheckCommand, RefusesWhatItCannotCheck)
{
    tools_test::TempDir dir;
    tools_test::write_file(dir / "clean.kun", deck_bytes(kPair));
    const std::string deck = dir / "clean.kun";
    const struct {
        std::vector<std::string> args;
        const char* says;
    } kCalls[] = {
        {{"--check", dir / "absent.kun"}, "cannot read"},
        {{"--check", dir.path().string()}, "cannot read"},
        {{"--check", deck, "--documents", dir / "absent"}, "documents' directory"},
        {{"--check", deck, "--documents", deck}, "Not a directory"},
        {{"--check"}, "usage:"},
        {{"--check", deck, "--documents"}, "usage:"},
        {{"--check", deck, "--svg", "x"}, "usage:"},
    };
    for (const auto& call : kCalls) {
        const tools_test::Run run = tools_test::mkdeck(call.args);
        EXPECT_EQ(run.status, 2) << call.args.back() << ": " << run.err;
        EXPECT_NE(run.err.find(call.says), std::string::npos) << call.args.back() << ": " << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// A deck large enough to be read in stretches on several threads and in
// many reads: each card leads on to the next two, so that a stretch read
// wrongly or left out would show as cards that nothing reaches.  The file
// read from disk and the same bytes in memory must give the same findings.
TEST(CheckLargeDeck, ReadsEveryStretchOfTheFile)
{
    constexpr long kCards = 70'001;
    std::string file;
    file.reserve(kCards * CARD_SIZE);
    for (long n = 1; n <= kCards; ++n) {
        deck::Record r = deck::blank_record(n);
        std::string record(r.data(), r.size());
        set_field(record, 1, kTitle, "card " + std::to_string(n));
        for (int k = 1; k <= 2; ++k) {
            set_field(record, 1, next_card_field(k), deck::number_text(std::min(kCards, n + k)));
            set_field(record, 1, text_line_field(k, 1), "on");
        }
        file += record;
    }
    set_field(file, 33'333, kTitle, "\xFF");
    set_field(file, 50'000, kNumber, "5OOOO");
    set_field(file, 70'001, text_line_field(3, 2), std::string(42, 'x'));
    set_field(file, 70'001, next_card_field(3), "0099999");
    // Cards 1024 and 1025, on either side of the boundary of two chunks of
    // the read, are led to from nothing else: card 1 leads past them.
    for (const long n : {1022L, 1023L})
        for (int k = 1; k <= 2; ++k)
            set_field(file, n, next_card_field(k), deck::number_text(k));
    set_field(file, 1, next_card_field(3), deck::number_text(1026));
    set_field(file, 1, text_line_field(3, 1), "past");

    tools_test::TempDir dir;
    tools_test::write_file(dir / "large.kun", file);
    std::string error;
    const auto on_disk = deck::CardFile::open(dir / "large.kun", error);
    ASSERT_TRUE(on_disk) << error;
    const std::vector<std::string> lines = lines_of(*on_disk, dir.path().string());

    EXPECT_EQ(lines, (std::vector<std::string>{
                         "card 0001024: unreachable: \"card 1024\" cannot be reached from card 0000001",
                         "card 0001025: unreachable: \"card 1025\" cannot be reached from card 0000001",
                         "card 0033333: encoding: TITLE is not Shift-JIS from byte 0 (\\xFF)",
                         "card 0049998: dangling: choice 2 -> 0050000: no card is stored there",
                         "card 0049999: dangling: choice 1 -> 0050000: no card is stored there",
                         "card 0050000: damaged: the number 5OOOO is not seven digits",
                         "card 0070001: dangling: choice 3 -> 0099999: no card is stored there",
                     }));
    EXPECT_EQ(lines, lines_of(file, dir.path().string()));
    EXPECT_EQ(on_disk->stored_count(), kCards - 1);

    // The same file read a chunk at a time, as mkdeck --check reads it.
    const auto stream = deck::RecordStream::open(dir / "large.kun", error);
    ASSERT_TRUE(stream) << error;
    const deck::CheckResult streamed = deck::check(*stream, *deck::Documents::open(dir.path().string(), error));
    ASSERT_EQ(streamed.error, "");
    std::vector<std::string> streamed_lines;
    for (const deck::Finding& f : streamed.findings)
        streamed_lines.push_back(deck::finding_line(f));
    EXPECT_EQ(streamed_lines, lines);
    EXPECT_EQ(streamed.stored, kCards - 1);
}

// A program that takes no lock may still cut the file short while it is
// read: the check then fails with the reason, where reading through a
// mapping would end it with a signal.
TEST(CheckLargeDeck, AFileCutShortUnderTheReadFailsIt)
{
    tools_test::TempDir dir;
    std::string file;
    for (long n = 1; n <= 2000; ++n)
        file += deck_bytes("card 1\ntitle t\n").replace(0, 7, deck::number_text(n));
    tools_test::write_file(dir / "deck.kun", file);
    std::string error;
    const auto stream = deck::RecordStream::open(dir / "deck.kun", error);
    ASSERT_TRUE(stream) << error;
    ASSERT_EQ(::truncate((dir / "deck.kun").c_str(), CARD_SIZE), 0);
    const deck::CheckResult result = deck::check(*stream, *deck::Documents::open(dir.path().string(), error));
    EXPECT_NE(result.error.find("the file was cut short while it was read"), std::string::npos) << result.error;
    EXPECT_TRUE(result.findings.empty());
}

// The reading of a record sorts its bytes many at a time and finds the
// characters of all its fields at once; it must agree with the reading of
// each field's text a byte at a time, with vectors of every width.  Each
// field of the random records holds characters of one and two bytes, often
// one byte changed to one that starts, ends or breaks a character, then a
// NUL (or none) and bytes of any kind after it.
TEST(RecordReading, AgreesWithTheTextsReadAByteAtATime)
{
    const std::string odd = std::string("\0 \x7F\x1B\x3F\x40\x7E\x80\xA0\xA1\xDF\xFD\xFF\x81\x85\x98\xEA\xFC", 18);
    const std::string leads = "\x81\x82\x83\x84\x85\x86\x87\x88\x89\x98\x9F\xE0\xEA\xEB\xED\xEF\xF0\xFC";
    std::mt19937 random(20);
    const auto pick = [&](const std::string& from) { return from[random() % from.size()]; };
    std::uint32_t seen_misencoded = 0, seen_clean = 0;
    for (int round = 0; round < 20'000; ++round) {
        std::string record(CARD_SIZE, '\0');
        std::uint32_t unterminated = 0, misencoded = 0;
        for (std::size_t i = 0; i < std::size(CARD_FIELDS); ++i) {
            const card_field& f = CARD_FIELDS[i];
            std::string text;
            for (std::size_t length = random() % (f.width + 2); text.size() < length;) {
                switch (random() % 4) {
                case 0: text += static_cast<char>(0x20 + random() % 0x5F); break;
                case 1: text += static_cast<char>(0xA1 + random() % 0x3F); break;
                default: text += pick(leads), text += static_cast<char>(0x40 + random() % 0xBD); break;
                }
            }
            text.resize(std::min(text.size(), f.width));
            if (!text.empty() && random() % 3 == 0)
                text[random() % text.size()] = pick(odd);
            if (text.size() < f.width)
                text += '\0';
            while (text.size() < f.width)
                text += random() % 2 == 0 ? '\0' : static_cast<char>(random());
            record.replace(f.offset, f.width, text);
            unterminated |= (text.find('\0') == std::string::npos ? 1u : 0u) << i;
            const std::string_view read(text.data(), strnlen(text.data(), f.width - 1));
            misencoded |= (deck::first_bad_byte(read) != std::string_view::npos ? 1u : 0u) << i;
        }
        record.replace(0, 8, std::string("0000001", 8));
        unterminated &= ~1u;
        misencoded &= ~1u;
        seen_misencoded |= misencoded;
        seen_clean |= ~misencoded;
        for (const deck::Vectors v : {deck::Vectors::widest, deck::Vectors::sixteen}) {
            const deck::RecordReading r = deck::read_record(1, record.data(), v);
            ASSERT_EQ(r.unterminated, unterminated) << round << " " << static_cast<int>(v);
            ASSERT_EQ(r.misencoded, misencoded) << round << " " << static_cast<int>(v) << ": "
                                                 << deck::hex_bytes(record);
        }
    }
    EXPECT_EQ(seen_misencoded | 1u, (1u << std::size(CARD_FIELDS)) - 1) << "every field was seen misencoded";
    EXPECT_EQ(seen_clean | 1u, ~0u) << "and clean";
}

}  // namespace

namespace {

// A journal beside the card file is reported first, whatever it holds: a
// store cut short at card 2, a journal cut short itself, and the journal of
// a card file since made anew.
TEST(CheckCommand, AJournalBesideTheCardFileIsReported)
{
    tools_test::TempDir dir;
    const std::string file = dir / "deck.kun";
    const std::string journal = file + ".jnl";
    tools_test::write_file(file, deck_bytes(kPair));
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    store_undo undo;
    undo.file = st.st_ino;
    undo.size = 2 * CARD_SIZE;
    undo.offset = CARD_SIZE;
    undo.bytes = deck_bytes(kPair).substr(CARD_SIZE);
    store_undo other = undo;
    other.file = st.st_ino + 1;
    const struct {
        std::string journal;
        std::string finding;
    } cases[] = {
        {journal_bytes(undo), "card 0000002: journal: a store was cut short here; " + journal +
                                  " holds the cards before it, which the programs put back when they next open the file"},
        {journal_bytes(undo).substr(0, 50),
         "card 0000000: journal: " + journal + " was cut short before the card file was touched; the programs remove it"},
        {journal_bytes(other),
         "card 0000000: journal: " + journal + " belongs to a card file since replaced; the programs remove it"},
    };
    for (const auto& c : cases) {
        tools_test::write_file(journal, c.journal);
        const tools_test::Run run = tools_test::mkdeck({"--check", file});
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.out, c.finding + "\n2 cards, 1 findings\n");
    }
}

}  // namespace
