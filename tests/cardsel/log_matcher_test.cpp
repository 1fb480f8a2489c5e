// The log matcher against a plain reading of its rules: reads of at most 80
// bytes with fgets, every entry tested, a block of ten entries per hit with
// the hit the fifth, the entries written blank from then on.  Reports must
// agree byte for byte.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace std::string_literals;

#include "cardsel/INIT.h"
#include "cardsel/log_keys.h"
#include "cardsel/log_matcher.h"
#include "cardsel/TSFIND.h"
#include "log_reference.h"
#include "support.h"

namespace {

std::string header(const std::string& name) { return log_block_header(name); }

std::string reference(const std::string& path, const char* k1, const char* k2, const std::string& report)
{
    return reference_log_report(path, path, k1, k2, report);
}

class LogMatcher : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        log_key_1 = key1_;
        log_key_2 = key2_;
        std::snprintf(otfile_name, sizeof otfile_name, "%s", "report.doc");
    }

    // Searches `log` with the two keys; returns the report.
    std::string search(const std::string& log, const char* k1, const char* k2, const std::string& before = "")
    {
        std::snprintf(key1_, sizeof key1_, "%s", k1);
        std::snprintf(key2_, sizeof key2_, "%s", k2);
        std::remove("report.doc");
        if (!before.empty())
            write_file("report.doc", before);
        write_file("in.log", log);
        char name[] = "in.log";
        find_log_data(name);
        return file_bytes("report.doc");
    }

    void expect_like_reference(const std::string& log, const char* k1, const char* k2,
                               const std::string& before = "")
    {
        const std::string got = search(log, k1, k2, before);
        EXPECT_EQ(got, reference("in.log", k1, k2, before)) << "log: " << ::testing::PrintToString(log);
    }

    char key1_[43] = "", key2_[43] = "";
};

// Every hit's window, entries joined by "|", hits by "#".
std::string windows_of(const std::string& text, const char* k1, const char* k2, std::size_t chunk)
{
    std::string out;
    scan_text(text, k1, k2, [&](const log_matcher::Window& w) {
        for (std::string_view e : w)
            out.append(e).append("|");
        out += "#";
    }, chunk);
    return out;
}

// The same with the first `mapped` bytes handed over as a mapped file and
// the rest read after it; `holds_to` is how far the mapped bytes stay the
// file's.  The mapped bytes get a block of their own, so that the sanitizer
// catches a read past them.
std::string windows_of_mapped(const std::string& text, const char* k1, const char* k2, std::size_t mapped,
                              std::size_t chunk, std::size_t holds_to = std::string::npos)
{
    std::unique_ptr<char[]> map(new char[std::max<std::size_t>(mapped, 1)]);
    std::memcpy(map.get(), text.data(), mapped);
    struct Mapped : log_matcher::TextSource {
        Mapped(std::string_view map, std::string_view rest, std::size_t holds_to)
            : TextSource(rest), map(map), holds_to(holds_to)
        {
        }
        std::string_view in_memory() override { return map; }
        bool holds(std::size_t end) override { return end <= holds_to; }
        std::string_view map;
        std::size_t holds_to;
    } source(std::string_view(map.get(), mapped), std::string_view(text).substr(mapped), holds_to);
    std::string out;
    EveryHit sink([&](const log_matcher::Window& w) {
        for (std::string_view e : w)
            out.append(e).append("|");
        out += "#";
    });
    log_matcher::scan(source, k1, k2, sink, chunk);
    return out;
}

std::string numbered_lines(int n, const std::vector<int>& with_key, const std::string& key = "KEY")
{
    std::string text;
    for (int i = 1; i <= n; ++i) {
        // The key first: the placeholder of seven bytes must still fit after it.
        if (std::find(with_key.begin(), with_key.end(), i) != with_key.end())
            text += key + " ";
        text += "line " + std::to_string(i) + "\r\n";
    }
    return text;
}

std::string line(int i) { return "line " + std::to_string(i) + "\r\n"; }

std::string lines(int from, int to)
{
    std::string text;
    for (int i = from; i <= to; ++i)
        text += line(i);
    return text;
}

// Every entry is tested, the first four and the last five of a file too: a
// window that reaches past the file's start or end has a blank for each
// entry missing, so the hit stays the fifth of the ten pieces.
TEST_F(LogMatcher, BlocksHoldTheHitWithFourLinesBeforeAndFiveAfter)
{
    const std::string k = "KEY ";
    const struct {
        const char* what;
        std::string log;
        std::string report;
    } cases[] = {
        {"a hit on line 5 of 10", numbered_lines(10, {5}), header("in.log") + numbered_lines(10, {5})},
        {"one line", "KEY only\r\n", header("in.log") + "    KEY only\r\n     "},
        {"one line without a line end", "KEY", header("in.log") + "    KEY     "},
        {"a hit on line 2", numbered_lines(12, {2}), header("in.log") + "   " + line(1) + k + line(2) + lines(3, 7)},
        {"a hit on the last line", numbered_lines(12, {12}), header("in.log") + lines(8, 11) + k + line(12) + "     "},
        {"a hit on the last line but two", numbered_lines(12, {10}),
         header("in.log") + lines(6, 9) + k + line(10) + lines(11, 12) + "   "},
        // Lines 1 to 6 went out with the first block; the second holds them
        // as blanks, then lines 7 to 9, then the three the file lacks.
        {"a key on each of 9 lines", numbered_lines(9, {1, 2, 3, 4, 5, 6, 7, 8, 9}),
         header("in.log") + "    " + numbered_lines(6, {1, 2, 3, 4, 5, 6}) + "\r\n" + header("in.log") + "    " + k +
             line(7) + k + line(8) + k + line(9) + "   "},
        // Hits on 7, 10 and 13: line 10 went out with the first block, and
        // the second block starts with the four entries written before.
        {"hits on lines 7, 10 and 13", numbered_lines(20, {7, 10, 13}),
         header("in.log") + lines(3, 6) + k + line(7) + lines(8, 9) + k + line(10) + lines(11, 12) + "\r\n" +
             header("in.log") + "    " + k + line(13) + lines(14, 18)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(search(c.log, "KEY", "$$$$$$$"), c.report);
        expect_like_reference(c.log, "KEY", "$$$$$$$");
    }
}

// Each key is tried at every position where it fits by itself, also where
// the other, longer key would not fit, and a key that runs on from one
// entry of 80 bytes into the next is a hit of the entry it starts in.
TEST_F(LogMatcher, EachKeyIsFoundWhereverItLiesInItsLine)
{
    const std::string pad = numbered_lines(4, {});
    const std::string tail = numbered_lines(5, {});
    // Nine bytes, key 1 of three at position 4 beside the placeholder of seven.
    std::string log = pad + "abcdABC\r\n" + tail;
    EXPECT_EQ(search(log, "ABC", "$$$$$$$"), header("in.log") + log);
    log = pad + "sshd[12]: closed by root\n" + tail;
    EXPECT_EQ(search(log, "root", "$$$$$$$"), header("in.log") + log);

    // A line of 78 bytes and the key: the key starts in the first entry,
    // whose hit it is, and ends in the second; that one is the sixth piece.
    const std::string head(78, 'x');
    log = pad + head + "KEY\n" + tail;
    EXPECT_EQ(search(log, "KEY", "$$$$$$$"), header("in.log") + pad + head + "KE" + "Y\n" + numbered_lines(4, {}));
    // Across two entry boundaries, from the third entry of its line.
    log = pad + std::string(238, 'j') + std::string(42, 'k') + "\n" + tail;
    const std::string key(42, 'k');
    EXPECT_EQ(search(log, key.c_str(), "$$$$$$$"),
              header("in.log") + lines(3, 4) + std::string(80, 'j') + std::string(80, 'j') +
                  std::string(78, 'j') + "kk" + std::string(40, 'k') + "\n" + numbered_lines(4, {}));
    // A key never runs on past the end of its line.
    EXPECT_EQ(search(pad + "xxKE\nY\n" + tail, "KEY", "$$$$$$$"), "");
    // Nor is it found past the end of its entry's text.
    EXPECT_EQ(search(pad + "abc\0KEY\n"s + tail, "KEY", "$$$$$$$"), "");
}

// Small logs of the shapes met in use: every line that holds a key, as
// grep -c -F -e K1 -e K2 counts them, gives its block, where the hits lie
// far enough apart for each to get its own.
TEST_F(LogMatcher, EveryLineWithAKeyGivesABlockAsGrepCountsThem)
{
    std::string json, jobs, syslog;
    for (int i = 0; i < 40; ++i) {
        // Lines of 200 to 400 bytes, the exception at an offset that moves
        // over the entries' boundaries.
        std::string msg = "{\"ts\":\"2024-05-01T12:00:" + std::to_string(10 + i) +
                          "Z\",\"level\":\"ERROR\",\"logger\":\"com.example.billing.Worker\",\"msg\":\"" +
                          std::string(40 + 7 * i % 180, 'm') + "\"";
        if (i % 8 == 1)
            msg += ",\"exception\":\"java.lang.IllegalStateException: queue closed\"";
        if (i % 8 == 5)
            msg += ",\"exception\":\"java.lang.OutOfMemoryError: Java heap space\"";
        json += msg + std::string(200 - std::min<std::size_t>(200, msg.size() % 200), ' ') + "}\n";
    }
    for (int i = 1; i <= 12; ++i)
        jobs += "2024-05-01 03:00:" + std::to_string(10 + i) + " step " + std::to_string(i) + " ok\r\n";
    jobs += "2024-05-01 03:00:59 job nightly-backup FAILED: exit status 2\r\n";
    for (int i = 0; i < 36; ++i)
        syslog += "May  1 12:00:" + std::to_string(10 + i) + " host sshd[" + std::to_string(4000 + i) + "]: " +
                  (i % 6 == 0 ? "Disconnected from user root\n" : "session opened for user alice by (uid=1000)\n");
    const struct {
        const char* what;
        const std::string& log;
        const char* k1;
        const char* k2;
    } cases[] = {
        {"JSON lines of 200 to 400 bytes", json, "IllegalStateException", "OutOfMemoryError"},
        {"a job log that fails on its last line", jobs, "FAILED", "ERROR"},
        {"a syslog, key 2 blank, lines ending in the key", syslog, "root", "$$$$$$$"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int grep_count = 0;
        for (std::size_t at = 0; at < c.log.size();) {
            const std::size_t end = std::min(c.log.find('\n', at), c.log.size());
            const std::string_view one(c.log.data() + at, end - at);
            grep_count += one.find(c.k1) != one.npos || one.find(c.k2) != one.npos;
            at = end + 1;
        }
        const std::string report = search(c.log, c.k1, c.k2);
        int blocks = 0;
        for (std::size_t at = 0; (at = report.find("logfile = ", at)) != std::string::npos; ++at)
            ++blocks;
        EXPECT_GT(grep_count, 0);
        EXPECT_EQ(blocks, grep_count);
        expect_like_reference(c.log, c.k1, c.k2);
    }
}

TEST_F(LogMatcher, TheReportGrowsAfterItsOwnEnd)
{
    const std::string log = numbered_lines(10, {5});
    EXPECT_EQ(search(log, "KEY", "$$$$$$$", "old\x1a"), "old\r\n" + header("in.log") + log);
    EXPECT_EQ(search(log, "KEY", "$$$$$$$", "old\n"), "old\n\r\n" + header("in.log") + log);
}

// The edge cases of the input, each against the reference.
TEST_F(LogMatcher, AwkwardInputAgreesWithTheReference)
{
    const std::string pad = numbered_lines(6, {});
    const std::string sjis_key = "\x83\x5c";  // "ソ", whose second byte is a backslash
    const struct {
        const char* what;
        std::string log;
        std::string k1;
        std::string k2;
    } cases[] = {
        {"long line in three entries", pad + std::string(150, 'x') + "KEY" + std::string(47, 'y') + "\n" + pad,
         "KEY", "$$$$$$$"},
        {"key across two entries", pad + std::string(78, 'x') + "KEY\n" + pad, "KEY", "$$$$$$$"},
        {"key across the end of the file's last entry", std::string(79, 'x') + "KEY", "KEY", "$$$$$$$"},
        {"key with a line feed inside", pad + "KE\nY\n" + pad, "E\nY", "KE\nY"},
        {"key ending in a line feed", pad + "KEY\n" + pad, "Y\n", "$$$$$$$"},
        {"exactly 80 bytes, then a lone line feed", pad + std::string(77, 'x') + "KEY\n" + pad, "KEY", "$$$$$$$"},
        {"key inside a double-byte character", pad + "\x83\x5c\x83\x5c\n" + pad, "\x5c\x83", "$$$$$$$"},
        {"double-byte key", pad + "ab" + sjis_key + "cd\r\n" + pad, sjis_key, "$$$$$$$"},
        {"NUL hides the rest of its entry", pad + "abc\0KEY\n"s + pad, "KEY", "$$$$$$$"},
        {"NUL before the key's line", pad + "KEY\n\0\n"s + pad, "KEY", "$$$$$$$"},
        {"CR without LF", pad + "a\rKEY\rb\r" + pad, "KEY", "$$$$$$$"},
        {"0x1A in the middle", pad + "a\x1a KEY\n" + pad + "\x1a", "KEY", "$$$$$$$"},
        {"no final line feed", pad + "KEY" + std::string(10, '\n') + "last KEY", "KEY", "$$$$$$$"},
        {"no line feed at all", std::string(2000, 'K') + "KEY" + std::string(2000, 'z'), "KEY", "zz"},
        {"second key only", numbered_lines(30, {8, 20}, "ERR"), "$$$$$$$", "ERR"},
        {"both keys, adjacent hits", numbered_lines(40, {5, 6, 11, 12, 17, 30}, "A1 B2"), "A1", "B2"},
        {"one-byte keys", numbered_lines(25, {}), "9", "2"},
        {"keys of 42 bytes", pad + std::string(42, 'k') + "\n" + std::string(41, 'k') + "\n" + pad,
         std::string(42, 'k'), std::string(42, 'k')},
        {"empty file", "", "KEY", "$$$$$$$"},
        {"only line feeds", std::string(50, '\n'), "KEY", "$$$$$$$"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expect_like_reference(c.log, c.k1.c_str(), c.k2.c_str());
    }
}

// Seeded random files: lines of every length, the keys' bytes frequent, and
// the bytes that need care (NUL, CR, 0x1A, lead bytes) among them.
TEST_F(LogMatcher, RandomFilesAgreeWithTheReference)
{
    std::mt19937 rng(20261220);
    const std::string alphabet = std::string("abAB \r\x1a\x81\x83\x5c") + '\0';
    for (int round = 0; round < 300; ++round) {
        std::string log;
        const int lines = std::uniform_int_distribution<int>(0, 60)(rng);
        for (int i = 0; i < lines; ++i) {
            const int len = std::uniform_int_distribution<int>(0, 200)(rng);
            for (int j = 0; j < len; ++j)
                log += alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)];
            if (std::uniform_int_distribution<int>(0, 9)(rng) != 0)
                log += '\n';
        }
        const char* keys[][2] = {{"ab", "BA"}, {"aab", "$$$$$$$"}, {"b", "\x83\x5c"}, {"a\rb", "Ab"}};
        const auto& k = keys[round % 4];
        SCOPED_TRACE(round);
        expect_like_reference(log, k[0], k[1], round % 3 == 0 ? "" : round % 3 == 1 ? "x\x1a" : "y");
        // The input streams through the scanner's buffer: any read size
        // gives the same blocks as reading the file at once.
        const std::string whole = windows_of(log, k[0], k[1], log.size() + 1);
        for (std::size_t chunk : {1, 3, 80, 81, 500})
            EXPECT_EQ(windows_of(log, k[0], k[1], chunk), whole) << "chunk " << chunk;
        log_keys::set_block_width(16);
        EXPECT_EQ(windows_of(log, k[0], k[1], log.size() + 1), whole) << "16 positions at a time";
        log_keys::set_block_width(0);
        // A mapped file gives the same, also when it has grown since it was
        // mapped and the rest is read after the map.
        const std::size_t split = std::uniform_int_distribution<std::size_t>(0, log.size())(rng);
        for (std::size_t mapped : {log.size(), split})
            EXPECT_EQ(windows_of_mapped(log, k[0], k[1], mapped, 81), whole) << "mapped " << mapped;
        if (HasFailure())
            return;
    }
}

// The block search steps 64 positions at a time: a key at every place
// around the steps' boundaries, in a file read, mapped, or mapped and then
// grown across the key.
TEST_F(LogMatcher, KeysAcrossTheBlockSearchStepsAreFound)
{
    const std::string pad = numbered_lines(6, {});
    for (std::size_t shift = 0; shift < 140; ++shift) {
        SCOPED_TRACE(shift);
        const std::string log = std::string(shift, '\n') + pad + "xKEYSTONEx\n" + pad;
        expect_like_reference(log, "KEYSTONE", "$$$$$$$");
        const std::string whole = windows_of(log, "KEYSTONE", "$$$$$$$", log.size() + 1);
        ASSERT_NE(whole, "");
        const std::size_t key = shift + pad.size() + 1;
        for (std::size_t mapped : {key, key + 4, key + 8})
            EXPECT_EQ(windows_of_mapped(log, "KEYSTONE", "$$$$$$$", mapped, 64), whole) << "mapped " << mapped;
    }
}

// A mapped file that shrinks: no hit is reported from bytes that may no
// longer be the file's, and the scan ends there.
TEST_F(LogMatcher, AMappedFileThatShrinksEndsAtTheFirstHitItNoLongerHolds)
{
    const std::string log = numbered_lines(40, {5, 20, 35});
    const auto end_of_line = [&](int n) {
        std::size_t at = 0;
        for (int i = 0; i < n; ++i)
            at = log.find('\n', at) + 1;
        return at;
    };
    const std::string all = windows_of(log, "KEY", "$$$$$$$", log.size() + 1);
    const std::size_t first = all.find('#') + 1, second = all.find('#', first) + 1;
    const struct {
        std::size_t holds_to;
        std::size_t hits_bytes;
    } cases[] = {
        {end_of_line(10), first},       // the first window ends on line 10
        {end_of_line(10) - 1, 0},       // ... and reaches one byte too far
        {end_of_line(25), second},
        {end_of_line(39), second},
        {log.size(), all.size()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holds_to);
        EXPECT_EQ(windows_of_mapped(log, "KEY", "$$$$$$$", log.size(), 128, c.holds_to), all.substr(0, c.hits_bytes));
    }
    // The map is asked once more for the bytes kept past it: a file that
    // shrinks then does not go on to be read.
    EXPECT_EQ(windows_of_mapped(log, "KEY", "$$$$$$$", end_of_line(38), 128, end_of_line(38) - 1),
              all.substr(0, second));
}

TEST_F(LogMatcher, HitLinesAreEchoedOnTheScreen)
{
    search(numbered_lines(12, {5}), "KEY", "$$$$$$$");
    EXPECT_EQ(screen_row(1), padded("KEY line 5"));
    EXPECT_EQ(pc::text_screen().cursor_y(), 2);
}

// An input that cannot be opened ends the program with a failing status.
TEST_F(LogMatcher, AMissingInputEndsTheProgram)
{
    std::snprintf(key1_, sizeof key1_, "KEY");
    std::snprintf(key2_, sizeof key2_, "$$$$$$$");
    char missing[] = "gone.log";
    try {
        find_log_data(missing);
        FAIL() << "a missing input went on";
    } catch (const ProgramExit& e) {
        EXPECT_EQ(e.status, 1);
        EXPECT_EQ(screen_row(1), padded("input file open error !!"));
    }
}

// A report that cannot be opened or written is a message and a key wait;
// the search stops there, the program goes on, and the blocks written
// before stay whole.
TEST_F(LogMatcher, AReportThatCannotBeWrittenStopsTheSearchWithAMessage)
{
    const std::string one_block = search(numbered_lines(10, {5}), "KEY", "$$$$$$$");
    const struct {
        const char* what;
        const char* report;
        rlim_t limit;
        const char* error;
        std::size_t blocks_kept;
    } cases[] = {
        {"no such directory", "no/such/dir/report.doc", RLIM_INFINITY, "output file open error !!", 0},
        {"no room for any block", "report.doc", 0, "output file write error !!", 0},
        {"room for two blocks and a half", "report.doc", 5 * one_block.size() / 2, "output file write error !!", 2},
    };
    const std::string log = numbered_lines(100, {5, 20, 35, 50, 65, 80});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove("report.doc");
        write_file("in.log", log);
        pc::text_screen().clear();
        std::snprintf(otfile_name, sizeof otfile_name, "%s", c.report);
        char name[] = "in.log";
        press({' '});
        int result;
        {
            const FileSizeLimit limit(c.limit);
            result = find_log_data(name);
        }
        EXPECT_EQ(result, -1);
        EXPECT_THROW(pc::kb_sense(), KeysRanOut) << "the key wait took its key";
        const int row = 1 + static_cast<int>(c.blocks_kept) + 1;
        EXPECT_EQ(screen_row(row), padded(c.error));
        EXPECT_NE(screen_row(row + 1).find("検索を中止しました。"), std::string::npos) << screen_row(row + 1);
        const std::string whole = reference("in.log", "KEY", "$$$$$$$", "");
        const std::string report = file_bytes("report.doc");
        ASSERT_LE(report.size(), whole.size());
        EXPECT_EQ(report, whole.substr(0, report.size()));
        EXPECT_GE(report.size() + 2, c.blocks_kept * (one_block.size() + 2));
    }
}

}  // namespace
