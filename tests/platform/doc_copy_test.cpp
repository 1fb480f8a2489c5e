// The UTF-8 copy lent to an editor: which documents are lent, what the
// editor sees, what the document holds afterwards, and that nothing the user
// wrote is lost when the document cannot take it.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/doc_copy.h"
#include "child.h"
#include "read_only.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

// 文書 first line / second line, with a half-width ｱ, in both encodings.
const std::string kSjis = "\x95\xb6\x8f\x91 first line \xb1\r\nsecond line\r\n";
const std::string kUtf8 = "文書 first line ｱ\r\nsecond line\r\n";
// The first line edited to 最初の.
const std::string kEditedUtf8 = "文書 最初の line ｱ\r\nsecond line\r\n";
const std::string kEditedSjis = "\x95\xb6\x8f\x91 \x8d\xc5\x8f\x89\x82\xcc line \xb1\r\nsecond line\r\n";
// An emoji, which Shift-JIS cannot hold.
const std::string kEmojiUtf8 = "文書 first line ｱ 😀\r\nsecond line\r\n";

using Editor = std::function<void(const std::string& path)>;

void leaves_it(const std::string&) {}
Editor writes(std::string text)
{
    return [text](const std::string& path) { write_file(path, text); };
}
void removes_it(const std::string& path) { fs::remove(path); }

class DocCopy : public MachineTest {
protected:
    // The document "DOC.TXT" with `bytes`, dated long ago so that a write
    // shows in its time.
    void make_document(const std::string& bytes)
    {
        write_file(kDoc, bytes);
        const timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, kDoc, long_ago, 0), 0);
    }

    static long modified(const char* path)
    {
        struct stat st{};
        return ::stat(path, &st) == 0 ? static_cast<long>(st.st_mtim.tv_sec) : -1;
    }

    // Lends the document to `editor` and writes it back; the message.
    static std::string edit(const Editor& editor)
    {
        pc::EditorCopy copy(kDoc);
        editor(copy.path());
        return copy.write_back();
    }

    static constexpr const char* kDoc = "DOC.TXT";
};

// Documents that are not lent: the editor gets the document itself, and
// what it does there is its own.
TEST_F(DocCopy, DocumentsThatAreNotValidShiftJisOrPlainAsciiAreGivenAsTheyAre)
{
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"plain ASCII", "plain text\r\n"},
        {"empty", ""},
        {"UTF-8", "文書 ✓\n"},
        {"binary", std::string("\x7f" "ELF\x02\x01\x00\x00", 8)},
        {"a lead byte at the end", "text \x95"},
        {"a lead byte without a trail byte", "\x95\x20 text"},
        {"a byte that is no character", "\x80 text"},
        // Codes that come back as other codes: NEC's ≒ (CP932 gives JIS's
        // 0x81E0), an NEC-selected IBM kanji (CP932 gives IBM's 0xFA5C) and
        // a PC-98 ruled line (CP932 gives row 8's 0x849F).
        {"NEC's row 13", "\x87\x90 text"},
        {"NEC-selected IBM kanji", "\xed\x40 text"},
        {"a PC-98 ruled line", "\x86\xa3 text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        make_document(c.bytes);
        pc::EditorCopy copy(kDoc);
        EXPECT_FALSE(copy.lent());
        EXPECT_EQ(copy.path(), kDoc);
        EXPECT_EQ(copy.write_back(), "");
        EXPECT_EQ(file_bytes(kDoc), c.bytes);
        EXPECT_EQ(modified(kDoc), 1000000000);
    }
}

// A Shift-JIS document is lent in UTF-8 and gets back what the editor left,
// in Shift-JIS; where the editor left nothing new it is not even touched.
TEST_F(DocCopy, AShiftJisDocumentIsLentInUtf8AndGetsTheEditBack)
{
    const struct {
        const char* what;
        Editor editor;
        std::string after;
        bool touched;
    } cases[] = {
        {"nothing changed", leaves_it, kSjis, false},
        {"written again unchanged", writes(kUtf8), kSjis, false},
        {"the copy removed", removes_it, kSjis, false},
        {"edited", writes(kEditedUtf8), kEditedSjis, true},
        {"emptied", writes(""), "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        make_document(kSjis);
        ASSERT_EQ(::chmod(kDoc, 0640), 0);
        std::string seen;
        std::string lent_at;
        const std::string message = edit([&](const std::string& path) {
            lent_at = path;
            seen = file_bytes(path);
            c.editor(path);
        });
        EXPECT_EQ(message, "");
        EXPECT_EQ(seen, kUtf8);
        EXPECT_EQ(fs::path(lent_at).filename(), kDoc);
        EXPECT_FALSE(fs::exists(fs::path(lent_at).parent_path())) << "the private directory is left";
        EXPECT_EQ(file_bytes(kDoc), c.after);
        EXPECT_EQ(modified(kDoc) != 1000000000, c.touched);
        EXPECT_EQ(fs::status(kDoc).permissions(), fs::perms(0640));
        EXPECT_FALSE(fs::exists(std::string(kDoc) + ".utf8"));
        EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1)
            << "a temporary file is left beside the document";
    }
}

TEST_F(DocCopy, TheCopyIsPrivate)
{
    make_document(kSjis);
    pc::EditorCopy copy(kDoc);
    ASSERT_TRUE(copy.lent());
    EXPECT_EQ(fs::status(fs::path(copy.path()).parent_path()).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(copy.path()).permissions() & (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);
}

// Text that Shift-JIS cannot hold (an emoji; ¥, which CP932 would write as
// the backslash's code) leaves the document as it was and the user's text
// beside it, under a name that no file has yet.
TEST_F(DocCopy, TextShiftJisCannotHoldIsLeftBesideTheUnchangedDocument)
{
    const struct {
        const char* what;
        std::string edited;
        std::vector<std::string> taken;  // names already there
        std::string left_as;
    } cases[] = {
        {"an emoji", kEmojiUtf8, {}, "DOC.TXT.utf8"},
        {"a yen sign", "¥100\r\n", {}, "DOC.TXT.utf8"},
        {"malformed UTF-8", "\xff\xfe text", {}, "DOC.TXT.utf8"},
        {"NAME.utf8 taken", kEmojiUtf8, {"DOC.TXT.utf8"}, "DOC.TXT.utf8.1"},
        {"two names taken", kEmojiUtf8, {"DOC.TXT.utf8", "DOC.TXT.utf8.1"}, "DOC.TXT.utf8.2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : c.taken)
            write_file(name, "older " + name);
        make_document(kSjis);
        const std::string message = edit(writes(c.edited));
        EXPECT_EQ(file_bytes(kDoc), kSjis);
        EXPECT_EQ(modified(kDoc), 1000000000);
        EXPECT_EQ(file_bytes(c.left_as), c.edited);
        for (const std::string& name : c.taken)
            EXPECT_EQ(file_bytes(name), "older " + name);
        EXPECT_NE(message.find("DOC.TXT: Shift-JIS"), std::string::npos) << message;
        EXPECT_NE(message.find(" " + c.left_as + " "), std::string::npos) << message;
        for (const std::string& name : c.taken)
            fs::remove(name);
        fs::remove(c.left_as);
    }
}

// A document that does not exist yet is lent as a name in the private
// directory and made in Shift-JIS when the editor saved it.
TEST_F(DocCopy, ANewDocumentIsMadeInShiftJisWhenTheEditorSavedIt)
{
    const struct {
        const char* what;
        Editor editor;
        std::optional<std::string> made;
    } cases[] = {
        {"saved", writes(kEditedUtf8), kEditedSjis},
        {"saved empty", writes(""), ""},
        {"not saved", leaves_it, std::nullopt},
    };
    const mode_t mask = ::umask(022);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string lent_at;
        const std::string message = edit([&](const std::string& path) {
            lent_at = path;
            EXPECT_FALSE(fs::exists(path));
            c.editor(path);
        });
        EXPECT_EQ(message, "");
        EXPECT_NE(lent_at, kDoc);
        EXPECT_EQ(fs::exists(kDoc), c.made.has_value());
        if (c.made) {
            EXPECT_EQ(file_bytes(kDoc), *c.made);
            EXPECT_EQ(fs::status(kDoc).permissions(), fs::perms(0644));
        }
        fs::remove(kDoc);
    }
    ::umask(mask);
}

// A document that someone else wrote while the editor had the copy, a new
// one or a changed one, keeps what they wrote, and the edit is left beside
// it.
TEST_F(DocCopy, ADocumentWrittenMeanwhileIsNotOverwritten)
{
    const struct {
        const char* what;
        std::optional<std::string> document;
        const char* told;
    } cases[] = {
        {"a new document", std::nullopt, "作っていません"},
        {"a Shift-JIS document", kSjis, "編集中に変わったため、元のままです"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.document)
            make_document(*c.document);
        const std::string message = edit([](const std::string& path) {
            write_file(kDoc, "someone else's\n");
            write_file(path, kEditedUtf8);
        });
        EXPECT_EQ(file_bytes(kDoc), "someone else's\n");
        EXPECT_EQ(file_bytes("DOC.TXT.utf8"), kEditedUtf8);
        EXPECT_NE(message.find(c.told), std::string::npos) << message;
        fs::remove(kDoc);
        fs::remove("DOC.TXT.utf8");
    }
}

// A document reached through a link: the file it names gets the edit, and
// the link stays a link.
TEST_F(DocCopy, ALinkedDocumentIsWrittenWhereTheLinkLeads)
{
    fs::create_directory("real");
    write_file("real/doc.txt", kSjis);
    fs::create_symlink("real/doc.txt", kDoc);
    EXPECT_EQ(edit(writes(kEditedUtf8)), "");
    EXPECT_TRUE(fs::is_symlink(kDoc));
    EXPECT_EQ(file_bytes("real/doc.txt"), kEditedSjis);
}

// The user's text after a failed write back: the message names the file
// that holds it, beside the document or, where not even that can be
// written, the copy itself, kept for the user.
void expect_kept(const std::string& message, const std::string& text)
{
    const std::string before = " にあります。";
    const std::size_t end = message.rfind(before);
    ASSERT_NE(end, std::string::npos) << message;
    const std::size_t start = message.rfind("編集した文は ", end);
    ASSERT_NE(start, std::string::npos) << message;
    const std::size_t from = start + std::strlen("編集した文は ");
    const std::string kept = message.substr(from, end - from);
    EXPECT_EQ(file_bytes(kept), text) << message;
    if (kept.rfind("/tmp/", 0) == 0 || kept.find("cardsel-edit-") != std::string::npos)
        fs::remove_all(fs::path(kept).parent_path());
}

// A disk too full for the new document: a small tmpfs where this machine
// can mount one, else a file size limit below the document's size.
TEST_F(DocCopy, ADiskTooFullForTheDocumentKeepsTheOriginalAndTheEdit)
{
    std::string big_utf8, big_sjis;
    for (int i = 0; i < 400; ++i) {
        big_utf8 += kUtf8;
        big_sjis += kSjis;
    }
    fs::create_directory("disk");
    const bool mounted = ::mount("tmpfs", "disk", "tmpfs", 0, "size=64k") == 0;
    const std::string doc = "disk/DOC.TXT";
    write_file(doc, big_sjis);
    std::string message;
    {
        pc::EditorCopy copy(doc);
        ASSERT_TRUE(copy.lent());
        write_file(copy.path(), big_utf8 + kEditedUtf8);
        if (mounted) {
            // What is left is less than the document needs.
            write_file("disk/filler", std::string(64 * 1024 - big_sjis.size() - 4096, 'x'));
            message = copy.write_back();
        } else {
            const FileSizeLimit limit(big_sjis.size() + 16);
            message = copy.write_back();
        }
    }
    EXPECT_EQ(file_bytes(doc), big_sjis);
    EXPECT_NE(message.find("書き込めないため"), std::string::npos) << message;
    expect_kept(message, big_utf8 + kEditedUtf8);
    // The copy was on the document's disk: moved beside it, it takes no
    // more room.
    for (const auto& entry : fs::directory_iterator("disk"))
        EXPECT_TRUE(entry.path().filename() == "DOC.TXT" || entry.path().filename() == "filler" ||
                    entry.path().filename() == "DOC.TXT.utf8")
            << "left on the full disk: " << entry.path();
    if (mounted)
        ::umount2("disk", MNT_DETACH);
}

// A document the user may not write (for root, one on a read-only mount)
// stays as it is; the edit is left where it can be.
TEST_F(DocCopy, ADocumentThatCannotBeWrittenKeepsTheOriginalAndTheEdit)
{
    fs::create_directory("ro");
    const std::string doc = "ro/DOC.TXT";
    write_file(doc, kSjis);
    pc::EditorCopy copy(doc);
    ASSERT_TRUE(copy.lent());
    write_file(copy.path(), kEditedUtf8);
    std::string message;
    {
        ReadOnlyCardFile read_only("ro", doc);
        if (!read_only.made())
            GTEST_SKIP() << read_only.why();
        message = copy.write_back();
    }
    EXPECT_EQ(file_bytes(doc), kSjis);
    EXPECT_NE(message.find("書き込めないため"), std::string::npos) << message;
    expect_kept(message, kEditedUtf8);
}

// What is no regular file is refused at once, with a message, and no
// editor is started: the open of a FIFO would wait for a writer forever.
TEST_F(DocCopy, WhatIsNoRegularFileIsRefusedWithoutWaiting)
{
    ASSERT_EQ(::mkfifo("fifo", 0644), 0);
    fs::create_directory("dir");
    fs::create_symlink("/dev/zero", "device");
    for (const char* doc : {"fifo", "dir", "device"}) {
        SCOPED_TRACE(doc);
        pc::EditorCopy copy(doc);
        EXPECT_FALSE(copy.lent());
        EXPECT_EQ(copy.refusal(), std::string(doc) + ": 通常のファイルではないので、エディタに渡しません。");
    }
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 3);
}

// The copy lies beside the document, on its file system, whatever TMPDIR
// says; only where the document's directory takes no new names does it go
// to TMPDIR.
TEST_F(DocCopy, TheCopyLiesBesideTheDocument)
{
    fs::create_directory("docs");
    fs::create_directory("tmp");
    const std::string doc = "docs/DOC.TXT";
    write_file(doc, kSjis);
    ::setenv("TMPDIR", (fs::current_path() / "tmp").c_str(), 1);
    {
        pc::EditorCopy copy(doc);
        ASSERT_TRUE(copy.lent());
        EXPECT_EQ(fs::path(copy.path()).parent_path().parent_path(), "docs");
        EXPECT_EQ(fs::path(copy.path()).parent_path().filename().string().rfind("DOC.TXT.edit-", 0), 0u);
    }
    {
        ReadOnlyCardFile read_only("docs", doc);
        if (!read_only.made())
            GTEST_SKIP() << read_only.why();
        pc::EditorCopy copy(doc);
        ASSERT_TRUE(copy.lent());
        EXPECT_EQ(fs::path(copy.path()).parent_path().parent_path(), fs::current_path() / "tmp");
    }
    ::unsetenv("TMPDIR");
}

// A copy that could not be written whole (a file size limit between the
// Shift-JIS document's size and its UTF-8 copy's) is never lent: the
// editor is not started, and nothing is left.
TEST_F(DocCopy, ACopyThatCannotBeWrittenWholeIsNotLent)
{
    std::string big_sjis;
    for (int i = 0; i < 400; ++i)
        big_sjis += kSjis;
    make_document(big_sjis);
    {
        const FileSizeLimit limit(big_sjis.size() + 16);
        pc::EditorCopy copy(kDoc);
        EXPECT_FALSE(copy.lent());
        EXPECT_NE(copy.refusal().find("DOC.TXT: 編集用のコピーを書けないため (File too large)"), std::string::npos)
            << copy.refusal();
    }
    EXPECT_EQ(file_bytes(kDoc), big_sjis);
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

// After an editor ended by a signal nothing is written back: a changed copy
// may be half a save.  The directory stays when it holds the user's text.
TEST_F(DocCopy, NothingIsWrittenBackAfterAnEditorEndedByASignal)
{
    const struct {
        const char* what;
        int status;
        Editor editor;
        bool kept;
    } cases[] = {
        {"killed after a half save", 128 + SIGKILL, writes("文書 fir"), true},
        {"hung up with the copy unchanged", 128 + SIGHUP, leaves_it, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        make_document(kSjis);
        pc::EditorCopy copy(kDoc);
        c.editor(copy.path());
        const std::string message = copy.write_back(c.status);
        EXPECT_EQ(file_bytes(kDoc), kSjis);
        EXPECT_EQ(modified(kDoc), 1000000000);
        EXPECT_EQ(message.empty(), !c.kept) << message;
        if (c.kept) {
            EXPECT_NE(message.find("シグナルで終わったため"), std::string::npos) << message;
            expect_kept(message, "文書 fir");
        }
    }
}

// What the editor leaves beside the copy (a save made when the terminal
// hung up, a swap file) keeps the directory, and the user is told where.
TEST_F(DocCopy, WhatTheEditorLeftBesideTheCopyKeepsTheDirectory)
{
    const struct {
        const char* what;
        Editor editor;
        std::string after;
    } cases[] = {
        {"a hang-up save", [](const std::string& path) { write_file(path + ".save", kEditedUtf8); }, kSjis},
        {"an edit and a swap file",
         [](const std::string& path) {
             write_file(path, kEditedUtf8);
             write_file((fs::path(path).parent_path() / ".DOC.TXT.swp").string(), "swap");
         },
         kEditedSjis},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        make_document(kSjis);
        std::string dir;
        std::string message;
        {
            pc::EditorCopy copy(kDoc);
            dir = fs::path(copy.path()).parent_path();
            c.editor(copy.path());
            message = copy.write_back();
        }
        EXPECT_EQ(file_bytes(kDoc), c.after);
        EXPECT_EQ(message, "エディタが残したファイルは " + dir + " にあります。");
        EXPECT_TRUE(fs::exists(dir));
        fs::remove_all(dir);
    }
}

// Documents go through in blocks: characters that straddle a block's end,
// in Shift-JIS and in UTF-8, come through whole.
TEST_F(DocCopy, ALargeDocumentGoesThroughInBlocks)
{
    for (const std::string& start : {std::string(), std::string("a"), std::string("ab")}) {
        SCOPED_TRACE(start.size());
        std::string sjis = start, utf8 = start;
        while (sjis.size() < 200'000) {
            sjis += "\x95\xb6\xb1";
            utf8 += "文ｱ";
        }
        make_document(sjis);
        const std::string message = edit([&](const std::string& path) {
            EXPECT_EQ(file_bytes(path), utf8);
            write_file(path, utf8 + kEditedUtf8);
        });
        EXPECT_EQ(message, "");
        EXPECT_EQ(file_bytes(kDoc), sjis + kEditedSjis);
    }
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSpaceLimits = false;  // the sanitizer reserves terabytes of it
#else
constexpr bool kAddressSpaceLimits = true;
#endif

// A sparse file of `size` bytes, `text` at its start.
void sparse_file(const std::string& path, const std::string& text, off_t size)
{
    write_file(path, text);
    ASSERT_EQ(::truncate(path.c_str(), size), 0);
}

// A document and an edit far larger than the address space the program
// may take: both ways go in blocks.  The document is binary past its first
// line (the hole reads as NULs) and given as it is; the edit of a small
// document does not fit its disk (a file size limit), and the document
// stays.
TEST_F(DocCopy, DocumentsLargerThanMemoryGoThroughInBlocks)
{
    if (!kAddressSpaceLimits)
        GTEST_SKIP() << "an address-space limit cannot hold under the sanitizer";
    constexpr off_t kHuge = off_t{3} << 30;
    sparse_file("BIG.TXT", kSjis, kHuge);
    make_document(kSjis);
    const ChildResult result = in_child([] {
        const rlimit limit{rlim_t{1} << 30, rlim_t{1} << 30};
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            return 10;
        {
            pc::EditorCopy big("BIG.TXT");
            if (big.lent() || !big.refusal().empty())
                return 11;
        }
        pc::EditorCopy copy(kDoc);
        if (!copy.lent())
            return 12;
        write_file(copy.path(), kEditedUtf8);
        if (::truncate(copy.path().c_str(), kHuge) != 0)
            return 13;
        std::string message;
        {
            const FileSizeLimit disk(1 << 20);
            message = copy.write_back();
        }
        std::fprintf(stderr, "%s", message.c_str());
        return 0;
    });
    EXPECT_EQ(result.status, 0) << result.stderr_text;
    EXPECT_NE(result.stderr_text.find("書き込めないため (File too large)"), std::string::npos) << result.stderr_text;
    EXPECT_EQ(file_bytes(kDoc), kSjis);
}

TEST_F(DocCopy, CardselEditorEncodingSjisTurnsTheCopiesOff)
{
    const struct {
        const char* setting;
        bool utf8;
    } cases[] = {
        {nullptr, true}, {"sjis", false}, {"SJIS", false}, {"Shift_JIS", false},
        {"cp932", false}, {"utf-8", true}, {"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting == nullptr ? "unset" : c.setting);
        if (c.setting == nullptr)
            ::unsetenv("CARDSEL_EDITOR_ENCODING");
        else
            ::setenv("CARDSEL_EDITOR_ENCODING", c.setting, 1);
        EXPECT_EQ(pc::editors_read_utf8(), c.utf8);
    }
    ::unsetenv("CARDSEL_EDITOR_ENCODING");
}

}  // namespace
