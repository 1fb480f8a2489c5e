// The log search from the dialog to the stored card: the walk's order and
// kinds, the names it gives, the report name and the choice update.
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "cards/FILE4.h"
#include "cardsel/INIT.h"
#include "cardsel/INP_KEY2.h"
#include "cardsel/MODES.h"
#include "cardsel/MSGOUT.h"
#include "cardsel/SCREEN.h"
#include "cardsel/SHOW.h"
#include "cardsel/title_match.h"
#include "cardsel/TSFIND.h"
#include "cards_fixture.h"
#include "console/CGETCH.h"
#include "platform/dos.h"
#include "log_reference.h"
#include "read_only.h"
#include "support.h"

namespace {

std::string hit_log(const std::string& key)
{
    std::string text;
    for (int i = 1; i <= 10; ++i)
        text += (i == 5 ? key + " " : std::string()) + "line " + std::to_string(i) + "\r\n";
    return text;
}

std::string header(const std::string& name) { return log_block_header(name); }

// For its life this thread, and the search threads it starts, may not pass
// over a file's permissions: root, too, then meets a file of mode 0 as any
// other user does.  What it took away stays permitted and comes back.
class PermissionsBind {
public:
    PermissionsBind()
    {
        ::syscall(SYS_capget, &header_, saved_);
        __user_cap_data_struct bound[2] = {saved_[0], saved_[1]};
        bound[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        ::syscall(SYS_capset, &header_, bound);
    }
    ~PermissionsBind() { ::syscall(SYS_capset, &header_, saved_); }
    PermissionsBind(const PermissionsBind&) = delete;
    PermissionsBind& operator=(const PermissionsBind&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
};

class LogSearch : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        press({' '});
        init_first();
        pc::kb_flush();
        start_ = dos::current_directory();
        std::filesystem::create_directory("logs");
        write_file("logs/b.log", hit_log("ERR"));
        write_file("logs/A.TXT", hit_log("ERR"));
        write_file("logs/README", hit_log("ERR"));
        write_file("logs/prog.com", hit_log("ERR"));
        write_file("logs/x.c", hit_log("ERR"));
        write_file("logs/y.H", hit_log("ERR"));
        write_file("logs/.hidden.log", hit_log("ERR"));
        std::filesystem::create_directory("logs/sub.log");
        ::mkfifo("logs/pipe.log", 0644);
    }

    // Runs the walk over `dir` with the keys, from the start-up directory.
    std::string walk(const char* dir, const char* k1, const char* k2 = "$$$$$$$")
    {
        std::snprintf(in_path, sizeof in_path, "%s", dir);
        std::snprintf(log_key_1, 43, "%s", k1);
        std::snprintf(log_key_2, 43, "%s", k2);
        std::snprintf(otfile_name, sizeof otfile_name, "%s\\report.doc", start_.c_str());
        counts_ = WalkCounts{-1, -1};
        tsfind(&counts_);
        return file_bytes("report.doc");
    }

    void expect_counts(long files, long blocks) const
    {
        EXPECT_EQ(counts_.files, files);
        EXPECT_EQ(counts_.blocks, blocks);
    }

    std::vector<std::string> listed() const
    {
        std::vector<std::string> rows;
        for (int y = 1; y <= 25; ++y) {
            std::string row = screen_row(y);
            row.erase(row.find_last_not_of(' ') + 1);
            if (!row.empty())
                rows.push_back(row);
        }
        return rows;
    }

    std::string start_;
    WalkCounts counts_;
};

TEST_F(LogSearch, TheWalkListsEveryFileInNameOrderAndSearchesTheTextKinds)
{
    const std::string dir = start_ + "\\logs";
    const std::string report = walk(dir.c_str(), "ERR");
    const std::string d = dir + "\\";
    // Every ordinary, readable, visible file is listed; the hit lines of the
    // searched ones follow their names.
    EXPECT_EQ(listed(), (std::vector<std::string>{d + "A.TXT", "ERR line 5", d + "README", d + "b.log", "ERR line 5",
                                                   d + "prog.com", d + "x.c", "ERR line 5", d + "y.H", "ERR line 5"}));
    EXPECT_EQ(report, header(d + "A.TXT") + hit_log("ERR") + "\r\n" + header(d + "b.log") + hit_log("ERR") + "\r\n" +
                          header(d + "x.c") + hit_log("ERR") + "\r\n" + header(d + "y.H") + hit_log("ERR"));
    expect_counts(4, 4);
    EXPECT_EQ(dos::current_directory(), start_);
    walk(dir.c_str(), "NOWHERE");
    expect_counts(4, 0);
}

// A file that the user may not read is left out of the walk: not shown,
// not searched, not counted, whether it is of a kind searched or not.
TEST_F(LogSearch, FilesTheUserMayNotReadAreLeftOut)
{
    std::filesystem::create_directory("locked");
    for (const char* name : {"a.log", "b.log", "c.com", "d.txt"})
        write_file(std::string("locked/") + name, hit_log("ERR"));
    ::chmod("locked/b.log", 0);
    ::chmod("locked/c.com", 0);
    const std::string d = start_ + "\\locked\\";
    const PermissionsBind bind;
    const std::string report = walk((start_ + "\\locked").c_str(), "ERR");
    EXPECT_EQ(listed(), (std::vector<std::string>{d + "a.log", "ERR line 5", d + "d.txt", "ERR line 5"}));
    EXPECT_EQ(report, header(d + "a.log") + hit_log("ERR") + "\r\n" + header(d + "d.txt") + hit_log("ERR"));
    expect_counts(2, 2);
}

// A name that Shift-JIS cannot show is still listed and searched: shown,
// and named in its blocks, with "〓" for each character that cannot be
// shown, and opened by its real name.
TEST_F(LogSearch, FilesWhoseNamesCannotBeShownAreListedAndSearched)
{
    std::filesystem::create_directory("odd");
    for (const char* name : {"back\\slash.log", "bad\xff.log", "caf\xc3\xa9.log", "\xe3\x83\x86.txt"})
        write_file(std::string("odd/") + name, hit_log("ERR"));
    const std::string d = start_ + "\\odd\\";
    const std::string shown[] = {d + "back\x81\xacslash.log", d + "bad\x81\xac.log", d + "caf\x81\xac.log",
                                 d + "\x83\x65.txt"};
    const std::string report = walk((start_ + "\\odd").c_str(), "ERR");
    std::vector<std::string> rows;
    std::string expected;
    for (const std::string& name : shown) {
        rows.insert(rows.end(), {name, "ERR line 5"});
        expected += (expected.empty() ? "" : "\r\n") + header(name) + hit_log("ERR");
    }
    EXPECT_EQ(listed(), rows);
    EXPECT_EQ(report, expected);
}

// More files than are searched at a time, on three threads: the report
// and the screen still follow the walk, file after file.
TEST_F(LogSearch, FilesSearchedTogetherAreReportedInTheWalksOrder)
{
    std::filesystem::create_directory("many");
    std::string expected;
    for (int f = 0; f < 30; ++f) {
        std::string text;
        for (int i = 1; i <= 30 + 7 * f; ++i)
            text += (i % (4 + f % 6) == 0 ? "ERR " : "") + std::to_string(f) + "/" + std::to_string(i) + "\r\n";
        char name[16];
        std::snprintf(name, sizeof name, "f%02d.log", f);
        write_file(std::string("many/") + name, text);
        expected = reference_log_report(std::string("many/") + name, start_ + "\\many\\" + name, "ERR", "$$$$$$$",
                                        expected);
    }
    search_threads = 3;
    const std::string report = walk((start_ + "\\many").c_str(), "ERR");
    search_threads = 0;
    EXPECT_EQ(report, expected);
    // The last file has 233 lines and a key on every ninth: 225 is its last hit.
    EXPECT_EQ(listed().back(), "ERR 29/225");
}

TEST_F(LogSearch, RelativeAndEmptyDirectoriesNameTheirFilesByTheirFullPath)
{
    std::filesystem::create_directory("one");
    write_file("one/a.log", hit_log("ERR"));
    const std::string one = start_ + "\\one\\a.log";
    EXPECT_EQ(walk("one", "ERR"), header(one) + hit_log("ERR"));
    EXPECT_EQ(dos::current_directory(), start_);

    std::remove("report.doc");
    std::filesystem::current_path("one");
    const std::string home = start_;
    start_ = dos::current_directory();
    std::snprintf(ot_path, PATH_BYTES, "%s", start_.c_str());
    EXPECT_EQ(walk("", "ERR"), header(one) + hit_log("ERR"));
    start_ = home;
}

// The report lies in the search directory and is of a searched kind: it is
// not searched, or its own hits would feed it for ever; nor under another
// name that leads to it (a second name, a link).
TEST_F(LogSearch, TheReportItselfIsNotSearched)
{
    write_file("report.doc", hit_log("ERR"));
    write_file("z.log", hit_log("ERR"));
    ASSERT_EQ(::link("report.doc", "also.doc"), 0);
    ASSERT_EQ(::symlink("report.doc", "link.doc"), 0);
    const std::string report = walk(start_.c_str(), "ERR");
    EXPECT_EQ(report, hit_log("ERR") + "\r\n" + header(start_ + "\\z.log") + hit_log("ERR"));
    expect_counts(1, 1);
}

// A report that is there already gets the blocks after what it holds, a
// line break between; one that ends in the end-of-file mark 0x1A gets them
// over the mark, which the blocks' line break then stands in for.
TEST_F(LogSearch, TheBlocksFollowWhatTheReportHolds)
{
    write_file("one.log", hit_log("ERR"));
    const std::string block = header(start_ + "\\one.log") + hit_log("ERR");
    const struct {
        const char* holds;
        std::string after;
    } cases[] = {
        {"", block},
        {"old", "old\r\n" + block},
        {"old\x1a", "old\r\n" + block},
        {"\x1a", "\r\n" + block},
        {"old\x1a\x1a", "old\x1a\r\n" + block},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holds);
        write_file("report.doc", c.holds);
        EXPECT_EQ(walk(start_.c_str(), "ERR"), c.after);
    }
}

TEST_F(LogSearch, ADirectoryThatCannotBeEnteredSearchesNothing)
{
    write_file("z.log", hit_log("ERR"));
    press({' '});
    std::snprintf(in_path, sizeof in_path, "%s", "a:\\no\\such");
    std::snprintf(otfile_name, sizeof otfile_name, "%s\\report.doc", start_.c_str());
    EXPECT_EQ(tsfind(), -1);
    EXPECT_FALSE(std::filesystem::exists("report.doc"));
    EXPECT_EQ(dos::current_directory(), start_);
    EXPECT_NE(screen_row(1).find("a:\\no\\such"), std::string::npos) << screen_row(1);
}

// A directory made read-only for real for the life of the object (a
// read-only binding for root, whom permissions do not stop), and writable
// again afterwards.
class ReadOnlyDirectory {
public:
    explicit ReadOnlyDirectory(std::string dir) : dir_(std::move(dir)) { made_ = make_read_only(dir_, dir_, &why_); }
    ~ReadOnlyDirectory()
    {
        if (!made_)
            return;
        unmount_read_only(dir_);
        ::chmod(dir_.c_str(), 0755);
    }
    ReadOnlyDirectory(const ReadOnlyDirectory&) = delete;
    ReadOnlyDirectory& operator=(const ReadOnlyDirectory&) = delete;

    bool made() const { return made_; }
    const std::string& why() const { return why_; }

private:
    std::string dir_, why_;
    bool made_ = false;
};

// A report that cannot be opened (a mistyped directory, a directory that may
// not be written) stops the walk with the error and a key wait; the
// start-up directory is current again and the program goes on.
TEST_F(LogSearch, AReportThatCannotBeOpenedStopsTheWalkWithAMessage)
{
    std::filesystem::create_directory("ro");
    const ReadOnlyDirectory read_only("ro");
    if (!read_only.made())
        GTEST_SKIP() << read_only.why();
    for (const char* report : {"\\nosuch\\report.doc", "\\ro\\report.doc"}) {
        SCOPED_TRACE(report);
        pc::text_screen().clear();
        std::snprintf(in_path, sizeof in_path, "%s\\logs", start_.c_str());
        std::snprintf(log_key_1, 43, "%s", "ERR");
        std::snprintf(log_key_2, 43, "%s", "$$$$$$$");
        std::snprintf(otfile_name, sizeof otfile_name, "%s%s", start_.c_str(), report);
        press({' '});
        EXPECT_EQ(tsfind(), -1);
        EXPECT_THROW(pc::kb_sense(), KeysRanOut) << "the key wait took its key";
        EXPECT_EQ(dos::current_directory(), start_);
        // The walk stopped at the first hit: A.TXT, its hit, the error.
        EXPECT_EQ(listed(), (std::vector<std::string>{start_ + "\\logs\\A.TXT", "ERR line 5",
                                                      "output file open error !!",
                                                      "検索を中止しました。キーを押してください。"}));
        EXPECT_FALSE(std::filesystem::exists("ro/report.doc"));
    }
}

// Two programs search into one report at the same time: each block goes to
// the report's real end under its lock, so the report holds every block of
// both, each whole.
TEST_F(LogSearch, TwoProgramsSearchingIntoOneReportKeepEveryBlock)
{
    std::filesystem::create_directory("both");
    std::string text;
    for (int i = 1; i <= 20000; ++i)
        text += (i % 7 == 0 ? "ERR " : "") + std::string("line ") + std::to_string(i) + "\r\n";
    write_file("both/a.log", text);
    const std::string name = start_ + "\\both\\a.log";
    const std::string one = reference_log_report("both/a.log", name, "ERR", "$$$$$$$", "");
    std::map<std::string, int> expected;
    const std::string head = header(name);
    const auto blocks_of = [&](const std::string& report) {
        std::map<std::string, int> blocks;
        for (std::size_t at = 0; at < report.size();) {
            std::size_t next = report.find("\r\n" + head, at + 1);
            next = next == std::string::npos ? report.size() : next;
            ++blocks[report.substr(at, next - at)];
            at = next == report.size() ? next : next + 2;
        }
        return blocks;
    };
    for (const auto& [block, n] : blocks_of(one))
        expected[block] = 2 * n;
    ASSERT_GT(expected.size(), 2000u);

    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    pid_t programs[2];
    for (pid_t& pid : programs) {
        pid = ::fork();
        if (pid == 0) {
            ::close(go[1]);
            char c;
            const bool started = ::read(go[0], &c, 1) == 0;  // both start when the pipe closes
            int status = 1;
            try {
                walk((start_ + "\\both").c_str(), "ERR");
                status = started && counts_.blocks == static_cast<long>(expected.size()) ? 0 : 2;
            } catch (...) {
            }
            ::_exit(status);
        }
    }
    ::close(go[0]);
    ::close(go[1]);
    for (pid_t pid : programs) {
        int status = -1;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_EQ(blocks_of(file_bytes("report.doc")), expected);
}

TEST(LogKinds, TheKindIsTheEndOfTheNameInAnyCase)
{
    for (const char* yes : {"A.DOC", "a.log", "B.Txt", "m.man", "p.cpp", "p.c", "P.H", "dir.d\\x.log"})
        EXPECT_TRUE(is_log_kind(yes)) << yes;
    for (const char* no : {"README", "PROG.COM", "x.logs", "x.cc", "doc", "x.hh"})
        EXPECT_FALSE(is_log_kind(no)) << no;
}

TEST(LogKeys, AKeyEndsAtItsFirstWord)
{
    const struct {
        const char* typed;
        const char* key;
        bool has_word;
    } cases[] = {
        {"ERR", "ERR", true},
        {"ERR WARN", "ERR", true},
        {"エラー　警告", "エラー", true},
        {"  ERR x", "  ERR", true},
        {"　ERR　", "　ERR", true},
        {"ソ ソ", "ソ", true},
        {"   ", "   ", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        char text[43];
        std::snprintf(text, sizeof text, "%s", c.typed);
        EXPECT_EQ(cut_at_first_word(text, nullptr), c.has_word) << c.typed;
        EXPECT_STREQ(text, c.key) << c.typed;
    }
}

// The message row after a search: the counts, or that nothing was found;
// counts too long for both to fit leave the files out.
TEST(SearchMessage, TheRowTellsTheFilesAndTheBlocksOrThatNothingWasFound)
{
    const struct {
        long files, blocks;
        int code;
        const char* text;
    } cases[] = {
        {12, 3, MSG_SEARCHED, "12 ファイル　3 件"},
        {100000, 1, MSG_SEARCHED, "100000 ファイル　1 件"},
        {5, 0, MSG_NOTHING_FOUND, "該当はありません。"},
        {0, 0, MSG_NOTHING_FOUND, "該当はありません。"},
        {999999999, 12345678901, MSG_SEARCHED, "12345678901 件"},
    };
    for (const auto& c : cases) {
        tell_search_result(c.files, c.blocks);
        EXPECT_EQ(MSG_CODE, c.code) << c.files << " " << c.blocks;
        EXPECT_EQ(std::string(message_text(MSG_CODE)), c.text + std::string(32 - std::strlen(c.text), ' '));
    }
    MSG_CODE = MSG_NONE;
}

// The dialog on card 12 of a small deck: each case says what the choice held
// and what it holds after the search.
class LogDialog : public LogSearch {
protected:
    void SetUp() override
    {
        LogSearch::SetUp();
        std::snprintf(ot_path, PATH_BYTES, "%s", start_.c_str());
        std::snprintf(in_path, sizeof in_path, "%s\\logs", start_.c_str());
    }

    void load(const c_data& card)
    {
        std::vector<c_data> cards;
        for (long n = 1; n < card_number(card.CARD_NO); ++n)
            cards.push_back(blank_record(n));
        cards.push_back(card);
        write_file("deck.kun", deck_bytes(cards));
        use_card_file("deck.kun");
        init_max();
        std::snprintf(aaa, sizeof aaa, "%s", card.CARD_NO);
        read_card_data();
    }

    c_data stored(long n)
    {
        c_data card;
        const std::string bytes = file_bytes("deck.kun");
        std::memcpy(&card, bytes.data() + (n - 1) * CARD_SIZE, CARD_SIZE);
        return card;
    }
};

// Each blank field of the choice takes what the search gives it: a text
// line its own key, the document the report's name where f4 finds the
// report by it from the start-up directory.  Written fields stay.
TEST_F(LogDialog, TheChoiceGetsTheReportAndTheKeysWhereItWasBlank)
{
    const std::string elsewhere = start_ + "\\logs\\r.doc";
    const struct {
        const char* what;
        long number;
        int choice;
        const char* line1;
        const char* line2;
        const char* doc;
        std::string typed_report;  // typed over the report's name, or nothing
        const char* want_line1;
        const char* want_line2;
        const char* want_doc;
        bool finds;  // the search finds the hits of the logs
    } cases[] = {
        {"blank choice 3", 12, 3, "ERR more", "", "", "", "ERR more", "", "c000012.doc", true},
        {"nothing found: no report to show", 12, 1, "", "", "", "", "", "", "", false},
        {"line 1 blank, line 2 written", 12, 2, "　", "ERR two", "           ", "", "", "ERR two", "b000012.doc", true},
        {"line 2 blank, line 1 written", 12, 2, "ERR two", " ", "", "", "ERR two", "", "b000012.doc", true},
        {"a document already", 12, 4, "ERR", "", "keep.txt", "", "ERR", "", "keep.txt", true},
        {"choice 5", 345, 5, "ERR", "", "", "", "ERR", "", "e000345.doc", true},
        {"the report elsewhere", 12, 1, "ERR", "", "", elsewhere, "ERR", "", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c_data card = blank_record(c.number);
        char* const line1[] = {card.TEXT_CARD11, card.TEXT_CARD21, card.TEXT_CARD31, card.TEXT_CARD41, card.TEXT_CARD51};
        char* const line2[] = {card.TEXT_CARD12, card.TEXT_CARD22, card.TEXT_CARD32, card.TEXT_CARD42, card.TEXT_CARD52};
        char* const doc[] = {card.DOC_NAME01, card.DOC_NAME02, card.DOC_NAME03, card.DOC_NAME04, card.DOC_NAME05};
        set_text(line1[c.choice - 1], 43, c.line1);
        set_text(line2[c.choice - 1], 43, c.line2);
        set_text(doc[c.choice - 1], 13, c.doc);
        load(card);
        NO_5 = c.choice;
        char report[16];
        std::snprintf(report, sizeof report, "%c%06ld.doc", "abcde"[c.choice - 1], c.number);
        std::remove(report);
        std::remove("logs/r.doc");
        press({KEY_ENTER, KEY_ENTER, KEY_ENTER});
        const std::string offered = start_ + "\\" + report;
        if (!c.typed_report.empty())
            pc::kb_push_text((c.typed_report + std::string(offered.size() - c.typed_report.size(), ' ')).c_str());
        press({KEY_ENTER});
        EXPECT_EQ(input_key2(), 2);
        const std::string message = message_text(MSG_CODE);

        c_data after = stored(c.number);
        char* const a1[] = {after.TEXT_CARD11, after.TEXT_CARD21, after.TEXT_CARD31, after.TEXT_CARD41, after.TEXT_CARD51};
        char* const a2[] = {after.TEXT_CARD12, after.TEXT_CARD22, after.TEXT_CARD32, after.TEXT_CARD42, after.TEXT_CARD52};
        char* const ad[] = {after.DOC_NAME01, after.DOC_NAME02, after.DOC_NAME03, after.DOC_NAME04, after.DOC_NAME05};
        EXPECT_STREQ(a1[c.choice - 1], c.want_line1);
        EXPECT_STREQ(a2[c.choice - 1], c.want_line2);
        EXPECT_STREQ(ad[c.choice - 1], c.want_doc);
        EXPECT_STREQ(wkfile_name, report);
        EXPECT_EQ(std::string(otfile_name), c.typed_report.empty() ? offered : c.typed_report);
        EXPECT_EQ(std::filesystem::exists(c.typed_report.empty() ? report : "logs/r.doc"), c.finds);
        // The four files of the text kinds in logs/, each with one hit.
        EXPECT_EQ(message, c.finds ? "4 ファイル　4 件                " : "該当はありません。              ");
        // What the update left as it was is not stored.
        if (std::strcmp(c.want_doc, c.doc) == 0 && std::strcmp(c.want_line1, c.line1) == 0 &&
            std::strcmp(c.want_line2, c.line2) == 0) {
            EXPECT_EQ(record_bytes(after), record_bytes(card));
        }
    }
}

// Started in a directory whose name holds a blank, the offered report and a
// directory under the start-up one are that directory's, not cut at its
// blank: nothing goes into the file "My" beside it.
TEST_F(LogDialog, TheStartUpDirectorysBlankIsPartOfThePaths)
{
    std::filesystem::create_directories("My Cards/logs");
    write_file("My", "mine\n");
    write_file("My Cards/logs/a.log", hit_log("ERR"));
    std::filesystem::current_path("My Cards");
    const std::string home = dos::current_directory();
    std::snprintf(ot_path, PATH_BYTES, "%s", home.c_str());
    std::snprintf(in_path, sizeof in_path, "%s\\logs", home.c_str());
    c_data card = blank_record(12);
    SET(card, TEXT_CARD11, "ERR");
    load(card);
    NO_5 = 1;
    press({KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_ENTER});
    EXPECT_EQ(input_key2(), 2);
    EXPECT_EQ(std::string(in_path), home + "\\logs");
    EXPECT_EQ(std::string(otfile_name), home + "\\a000012.doc");
    EXPECT_EQ(file_bytes("../My"), "mine\n");
    EXPECT_EQ(file_bytes("a000012.doc"), header(home + "\\logs\\a.log") + hit_log("ERR"));
    EXPECT_STREQ(stored(12).DOC_NAME01, "a000012.doc");
    std::filesystem::current_path("..");
}

// What follows the start-up directory is cut as ever, and so is a path
// that does not begin with it.
TEST_F(LogDialog, APathIsCutAtTheFirstBlankAfterTheStartUpDirectory)
{
    load(blank_record(12));
    NO_5 = 1;
    std::snprintf(ot_path, PATH_BYTES, "%s", "A:\\u\\My Cards");
    const struct {
        const char* typed;
        const char* path;
    } cases[] = {
        {"A:\\u\\My Cards\\logs old", "A:\\u\\My Cards\\logs"},
        {"a:\\u\\My Cards\\logs", "a:\\u\\My Cards\\logs"},
        {"A:\\u\\My Cards old", "A:\\u\\My Cards"},
        {"A:\\u\\My", "A:\\u\\My"},
        {"A:\\u\\My Card", "A:\\u\\My"},
        {"B:\\u\\My Cards", "B:\\u\\My"},
        {"  logs x", "  logs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        std::snprintf(in_path, sizeof in_path, "%s", "");
        press({KEY_ENTER, KEY_ENTER});
        pc::kb_push_text(c.typed);
        press({KEY_ENTER, KEY_F6});
        input_key2();
        EXPECT_STREQ(in_path, c.path);
    }
}

// On a card file that may not be written the choice cannot take its report:
// the refusal is the message, which the counts must not hide.  A search
// that leaves the card as it was stores nothing, and tells its counts.
TEST_F(LogDialog, OnAReadOnlyCardFileTheRefusalIsTheMessage)
{
    std::filesystem::create_directory("ro");
    c_data card = blank_record(1);
    SET(card, TEXT_CARD11, "ERR");
    SET(card, TEXT_CARD21, "ERR");
    SET(card, TEXT_CARD22, "WARN");
    SET(card, DOC_NAME02, "keep.txt");
    const std::string deck = deck_bytes({card});
    write_file("ro/deck.kun", deck);
    const ReadOnlyCardFile read_only("ro", "ro/deck.kun");
    if (!read_only.made())
        GTEST_SKIP() << read_only.why();
    use_card_file("ro/deck.kun");
    init_max();
    const struct {
        int choice;
        int message;
    } cases[] = {{1, MSG_STORE_READ_ONLY}, {2, MSG_SEARCHED}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        std::strcpy(aaa, "0000001");
        read_card_data();
        NO_5 = c.choice;
        press({KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_ENTER});
        EXPECT_EQ(input_key2(), 2);
        EXPECT_EQ(MSG_CODE, c.message);
        EXPECT_EQ(file_bytes("ro/deck.kun"), deck);
    }
    EXPECT_TRUE(std::filesystem::exists("a000001.doc"));
    EXPECT_TRUE(std::filesystem::exists("b000001.doc"));
}

// A message meant for the screen before (a neighbour of the list that is
// not registered) is not the dialog's.
TEST_F(LogDialog, TheDialogOpensWithAnEmptyMessageRow)
{
    load(blank_record(12));
    NO_5 = 1;
    MSG_CODE = MSG_NOT_REGISTERED;
    disp_screen(MODE_LOG_SEARCH);
    press({KEY_F6});
    input_key2();
    EXPECT_EQ(screen_row(21), std::string(80, ' '));
}

TEST_F(LogDialog, F6InAnyFieldLeavesTheCardAlone)
{
    c_data card = blank_record(12);
    SET(card, TEXT_CARD11, "ERR");
    load(card);
    NO_5 = 1;
    for (int fields_before = 0; fields_before < 4; ++fields_before) {
        for (int i = 0; i < fields_before; ++i)
            press({KEY_ENTER});
        press({KEY_F6});
        EXPECT_EQ(input_key2(), 2);
        EXPECT_EQ(record_bytes(stored(12)), record_bytes(card)) << fields_before;
        EXPECT_FALSE(std::filesystem::exists("a000012.doc"));
    }
}

// The report name keeps six digits: cards 1234567 and 0234567 share one.
TEST_F(LogDialog, AtTheRootTheReportNameHasOneBackslash)
{
    c_data card = blank_record(12);
    load(card);
    std::strcpy(CARD->CARD_NO, "1234567");
    NO_5 = 2;
    press({KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_F6});
    input_key2();
    EXPECT_STREQ(wkfile_name, "b234567.doc");

    std::snprintf(ot_path, PATH_BYTES, "%s", "A:\\");
    std::snprintf(in_path, sizeof in_path, "%s", "a:\\no\\such");
    NO_5 = 1;
    press({KEY_ENTER, KEY_ENTER, KEY_ENTER, KEY_F6});
    input_key2();
    EXPECT_STREQ(otfile_name, "A:\\a234567.doc");
}

}  // namespace
