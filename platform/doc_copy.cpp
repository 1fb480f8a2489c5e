// The UTF-8 copy of a Shift-JIS document for an editor, and its way back.
#include "platform/doc_copy.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "platform/sjis.h"
#include "platform/whole_file.h"

namespace pc {
namespace {

// A byte sequence that is no Shift-JIS character.
constexpr char32_t kNoCharacter = 0xFFFFFFFF;

// The character at `i` of a Shift-JIS text, moving past it.  Control
// characters stand for themselves, as line ends and tabs do in documents.
char32_t next_sjis(std::string_view s, std::size_t& i)
{
    const std::uint8_t b = s[i++];
    if (b < 0x20 || b == 0x7F)
        return b;
    char32_t u;
    if (sjis::is_lead_byte(b)) {
        if (i >= s.size() || !sjis::is_trail_byte(static_cast<std::uint8_t>(s[i])))
            return kNoCharacter;
        u = sjis::to_unicode(static_cast<std::uint16_t>(b << 8 | static_cast<std::uint8_t>(s[i++])));
    } else {
        u = sjis::to_unicode(b);
    }
    return u == 0 ? kNoCharacter : u;
}

// The Shift-JIS bytes of one character; empty when Shift-JIS cannot hold it.
std::string sjis_of(char32_t u)
{
    if (u < 0x20 || u == 0x7F)
        return std::string(1, static_cast<char>(u));
    return sjis::from_unicode(u);
}

// What the exact conversions give where a character would not come back as
// the very bytes it was.
constexpr std::size_t kInexact = std::string_view::npos;

// A Shift-JIS text in UTF-8, only where every character comes back as the
// very bytes it was: CP932 gives some characters two codes (NEC's and IBM's
// rows, the PC-98's ruled lines), and a document written back must not
// change where the user changed nothing.  A NUL byte marks a binary file.
// The whole characters at the start of `sjis_text` go to `out`; a lead byte
// at its end waits for the next block unless the text is the `last`.
// Returns the bytes taken, or kInexact.
std::size_t exact_utf8(std::string_view sjis_text, bool last, std::string& out)
{
    std::size_t i = 0;
    while (i < sjis_text.size()) {
        const std::size_t start = i;
        if (!last && i + 1 == sjis_text.size() && sjis::is_lead_byte(static_cast<std::uint8_t>(sjis_text[i])))
            break;
        const char32_t u = next_sjis(sjis_text, i);
        if (u == 0 || u == kNoCharacter || sjis_of(u) != sjis_text.substr(start, i - start))
            return kInexact;
        out += sjis::utf8(u);
    }
    return i;
}

// How many bytes the UTF-8 sequence that starts with `lead` takes.
std::size_t utf8_length(std::uint8_t lead)
{
    return (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
}

// A UTF-8 text in Shift-JIS, only where every character has a code that
// reads back as that character; a sequence cut at the end of a block waits
// for the next one, as exact_utf8 does.
std::size_t exact_sjis(std::string_view utf8_text, bool last, std::string& out)
{
    std::size_t pos = 0;
    while (pos < utf8_text.size()) {
        if (!last && pos + utf8_length(static_cast<std::uint8_t>(utf8_text[pos])) > utf8_text.size())
            break;
        const char32_t u = sjis::next_utf8(utf8_text, pos);
        const std::string bytes = u == sjis::kBadUtf8 ? std::string() : sjis_of(u);
        std::size_t i = 0;
        if (bytes.empty() || next_sjis(bytes, i) != u || i != bytes.size())
            return kInexact;
        out += bytes;
    }
    return pos;
}

using ExactConversion = std::size_t (*)(std::string_view, bool, std::string&);

// How a file went through a conversion.
struct Converted {
    bool exact = true;  // every character came back as itself
    int error = 0;      // of the read or of `put`
};

// Converts the open file `fd` a block at a time, handing each converted
// piece to `put` (0, or the errno that stops the conversion), so that a
// document of any size takes no more memory than a block.
Converted convert_file(int fd, ExactConversion exact, const std::function<int(std::string_view)>& put)
{
    Converted result;
    std::string pending, out;
    const auto convert = [&](bool last) {
        out.clear();
        const std::size_t taken = exact(pending, last, out);
        if (taken == kInexact)
            return result.exact = false;
        pending.erase(0, taken);
        return (result.error = put(out)) == 0;
    };
    const int read_error = read_blocks(fd, [&](std::string_view block) {
        pending.append(block);
        return convert(false);
    });
    if (read_error != 0)
        result.error = read_error;
    else if (result.exact && result.error == 0)
        convert(true);
    return result;
}

bool plain_ascii(std::string_view text)
{
    for (char c : text)
        if (static_cast<std::uint8_t>(c) >= 0x80)
            return false;
    return true;
}

std::string base_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A handle closed with its scope.
struct OpenFile {
    int fd;
    explicit OpenFile(int handle) : fd(handle) {}
    ~OpenFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
};

// The user's text saved beside `document` under the first free name of
// NAME.utf8, NAME.utf8.1, ...: the copy itself moved there where it lies on
// the document's file system, else copied; the name, or empty when none
// could be written.
std::string save_beside(const std::string& document, const std::string& copy)
{
    for (int n = 0; n < 1000; ++n) {
        const std::string name = document + ".utf8" + (n == 0 ? "" : "." + std::to_string(n));
        if (::renameat2(AT_FDCWD, copy.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
            return name;
        if (errno == EEXIST)
            continue;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return {};
        const OpenFile in(open_for_reading(copy));
        int error = in.fd < 0 ? errno : read_blocks(in.fd, [&](std::string_view block) {
            return (error = write_all(fd, block)) == 0;
        });
        if (error == 0 && ::fsync(fd) != 0)
            error = errno;
        if (::close(fd) != 0 && error == 0)
            error = errno;
        if (error == 0)
            return name;
        ::unlink(name.c_str());
        return {};
    }
    return {};
}

// A path for the command line, which is Shift-JIS: only one that comes back
// unchanged from it.
bool fits_command_line(const std::string& path) { return sjis::to_utf8(sjis::from_utf8(path)) == path; }

// A private directory (mode 0700) for the copy of `document`: beside it, on
// its own file system, so that the editor's save meets the disk that the
// document is on; where that directory takes no new names, in TMPDIR or
// else /tmp.
std::string private_directory(const std::string& document)
{
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string elsewhere[] = {tmpdir != nullptr && tmpdir[0] == '/' ? tmpdir : "", "/tmp"};
    std::vector<std::string> templates = {document + ".edit-XXXXXX"};
    for (const std::string& base : elsewhere)
        if (!base.empty())
            templates.push_back(base + (base.back() == '/' ? "" : "/") + "cardsel-edit-XXXXXX");
    for (std::string& templ : templates)
        if (fits_command_line(templ) && ::mkdtemp(templ.data()) != nullptr)
            return templ;
    return {};
}

// What tells one state of the document from another: its file, size and
// time of change.
std::string version_of(const struct stat& st)
{
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

// What the command interpreter's status says of an editor ended by a
// signal: 128 and the signal's number.
bool ended_by_signal(int status) { return status > 128 && status < 128 + 65; }

// The names in `dir` but `own`: what an editor left beside the copy (a
// swap file, a save of the text it had when the terminal hung up).
bool holds_others(const std::string& dir, const std::string& own)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.path().filename() != own)
            return true;
    return false;
}

}  // namespace

bool editors_read_utf8()
{
    const char* setting = std::getenv("CARDSEL_EDITOR_ENCODING");
    if (setting == nullptr)
        return true;
    for (const char* sjis_name : {"sjis", "shift_jis", "cp932"})
        if (::strcasecmp(setting, sjis_name) == 0)
            return false;
    return true;
}

EditorCopy::EditorCopy(std::string document) : document_(std::move(document))
{
    const std::string base = base_name(document_);
    if (base.empty() || base == "." || base == "..")
        return;
    struct stat st{};
    existed_ = ::stat(document_.c_str(), &st) == 0;
    if (!existed_ && (errno != ENOENT || ::lstat(document_.c_str(), &st) == 0))
        return;  // a dangling link or a path that cannot be looked at: the editor's own business
    const OpenFile in(existed_ ? open_for_reading(document_) : -1);
    if (existed_ && in.fd < 0) {
        // A FIFO would hold the editor, and this program with it, in its
        // open; a device or a directory is no document to convert.
        if (errno == ENODEV || errno == EISDIR)
            refusal_ = document_ + ": 通常のファイルではないので、エディタに渡しません。";
        return;
    }
    // The document is looked at once before anything is written: plain
    // ASCII, binary or inexact text is given to the editor as it is,
    // without taking any disk space for a copy.
    bool non_ascii = false;
    if (existed_) {
        const Converted looked = convert_file(in.fd, exact_utf8, [&](std::string_view piece) {
            non_ascii = non_ascii || !plain_ascii(piece);
            return 0;
        });
        if (!looked.exact || looked.error != 0 || !non_ascii || ::lseek(in.fd, 0, SEEK_SET) != 0)
            return;
    }
    dir_ = private_directory(document_);
    const std::string copy = dir_ + "/" + base;
    if (dir_.empty() || !fits_command_line(copy)) {
        if (existed_)
            refusal_ = document_ + ": 編集用のコピーを置く場所がないので、エディタに渡しません。";
        return;
    }
    if (existed_) {
        // Only a copy written whole is lent: an editor given half of it
        // would write half a document back.
        int error = 0;
        if (const int out = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); out < 0) {
            error = errno;
        } else {
            const Converted written =
                convert_file(in.fd, exact_utf8, [out](std::string_view piece) { return write_all(out, piece); });
            error = !written.exact ? EIO : written.error;
            if (::close(out) != 0 && error == 0)
                error = errno;
        }
        if (error != 0) {
            refusal_ = document_ + ": 編集用のコピーを書けないため (" + std::strerror(error) +
                       ")、エディタに渡しません。";
            return;
        }
    }
    copy_ = copy;
    lent_version_ = version_of(st);
}

EditorCopy::~EditorCopy()
{
    if (dir_.empty() || keep_dir_)
        return;
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

// Whether the copy holds what the document holds: converted a block at a
// time and laid beside the document's bytes.  A new document differs as
// soon as the editor saved it.
EditorCopy::Copy EditorCopy::compare() const
{
    const OpenFile copy(open_for_reading(copy_));
    if (copy.fd < 0)
        return errno == ENOENT ? Copy::absent : Copy::differs;
    if (!existed_)
        return Copy::differs;
    const OpenFile document(open_for_reading(document_));
    if (document.fd < 0)
        return Copy::differs;
    std::string theirs;
    const Converted compared = convert_file(copy.fd, exact_sjis, [&](std::string_view piece) {
        theirs.resize(piece.size());
        const long got = read_up_to(document.fd, theirs.data(), piece.size());
        return got == static_cast<long>(piece.size()) && piece == theirs ? 0 : EILSEQ;
    });
    char more;
    if (!compared.exact || compared.error != 0 || read_up_to(document.fd, &more, 1) != 0)
        return Copy::differs;
    return Copy::same;
}

// The copy converted into a replacement of the document; why it could not
// be, or empty.
std::string EditorCopy::put_back() const
{
    FileReplacement file(document_, existed_ ? FileReplacement::Existing::replace : FileReplacement::Existing::keep);
    int error = file.error();
    if (error == 0) {
        const OpenFile copy(open_for_reading(copy_));
        const Converted written =
            copy.fd < 0 ? Converted{true, errno}
                        : convert_file(copy.fd, exact_sjis, [&file](std::string_view piece) { return file.write(piece); });
        if (!written.exact)
            return "Shift-JIS で表せない文字があるため";
        error = written.error != 0 ? written.error : file.commit();
    }
    if (error == 0)
        return {};
    // Someone else's new document while the editor ran is not overwritten.
    if (error == EEXIST)
        return "編集中に変わったため";
    return std::string("書き込めないため (") + std::strerror(error) + ")";
}

std::string EditorCopy::write_back(int status)
{
    if (!lent())
        return {};
    const Copy copy = compare();
    if (ended_by_signal(status)) {
        // An editor that was killed may have left half a save: nothing of
        // it reaches the document.
        if (copy != Copy::differs)
            return left_by_editor();
        keep_dir_ = true;
        return document_ + ": エディタがシグナルで終わったため、書き戻していません。\r\n編集した文は " + copy_ +
               " にあります。";
    }
    if (copy != Copy::differs)
        return left_by_editor();
    std::string why;
    struct stat now{};
    if (existed_ && (::stat(document_.c_str(), &now) != 0 || version_of(now) != lent_version_))
        why = "編集中に変わったため";  // someone else's change is not overwritten
    else
        why = put_back();
    if (why.empty())
        return left_by_editor();
    const std::string kept = existed_ ? "元のままです" : "作っていません";
    std::string saved = save_beside(document_, copy_);
    if (saved.empty()) {
        keep_dir_ = true;
        saved = copy_;
    }
    // Two lines, so that neither name is broken where the terminal wraps.
    const std::string others = left_by_editor();
    return document_ + ": " + why + "、" + kept + "。\r\n編集した文は " + saved + " にあります。" +
           (others.empty() ? "" : "\r\n" + others);
}

// What the editor left in the private directory beside the copy: the
// directory is kept for it, and the user told where.
std::string EditorCopy::left_by_editor()
{
    if (!holds_others(dir_, base_name(copy_)))
        return {};
    keep_dir_ = true;
    return "エディタが残したファイルは " + dir_ + " にあります。";
}

}  // namespace pc
