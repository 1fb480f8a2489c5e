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
#include <optional>
#include <string_view>

#include "platform/dos.h"
#include "platform/sjis.h"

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

// A Shift-JIS text in UTF-8, only where every character comes back as the
// very bytes it was: CP932 gives some characters two codes (NEC's and IBM's
// rows, the PC-98's ruled lines), and a document written back must not
// change where the user changed nothing.  A NUL byte marks a binary file.
std::optional<std::string> exact_utf8(std::string_view sjis_text)
{
    std::string out;
    out.reserve(sjis_text.size() * 3 / 2);
    for (std::size_t i = 0; i < sjis_text.size();) {
        const std::size_t start = i;
        const char32_t u = next_sjis(sjis_text, i);
        if (u == 0 || u == kNoCharacter || sjis_of(u) != sjis_text.substr(start, i - start))
            return std::nullopt;
        out += sjis::utf8(u);
    }
    return out;
}

// A UTF-8 text in Shift-JIS, only where every character has a code that
// reads back as that character.
std::optional<std::string> exact_sjis(std::string_view utf8_text)
{
    std::string out;
    out.reserve(utf8_text.size());
    for (std::size_t pos = 0; pos < utf8_text.size();) {
        const char32_t u = sjis::next_utf8(utf8_text, pos);
        const std::string bytes = u == sjis::kBadUtf8 ? std::string() : sjis_of(u);
        std::size_t i = 0;
        if (bytes.empty() || next_sjis(bytes, i) != u || i != bytes.size())
            return std::nullopt;
        out += bytes;
    }
    return out;
}

bool plain_ascii(std::string_view text)
{
    for (char c : text)
        if (static_cast<std::uint8_t>(c) >= 0x80)
            return false;
    return true;
}

// The whole of a regular file; false when there is none or it cannot be read.
bool read_regular(const std::string& path, std::string* text)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st{};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    text->clear();
    char buf[65536];
    while (ok) {
        const int n = dos::read(fd, buf, sizeof buf);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        text->append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ok;
}

// Writes, syncs and closes; 0 or the errno of the first failure.  A text
// beyond what one write of the path layer takes is refused as too large.
int write_and_close(int fd, std::string_view data)
{
    int error = 0;
    if (data.size() > INT_MAX)
        error = EFBIG;
    else if (dos::write(fd, data.data(), static_cast<unsigned>(data.size())) < 0 || dos::commit(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

std::string directory_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

mode_t new_file_mode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Puts the temporary file in place of `target`: over it when it exists,
// never over a file that has come since the document was lent.
int put_in_place(const std::string& temp, const std::string& target, bool over)
{
    if (over)
        return ::rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL)
        return errno;
    // A file system without the flag: the window is the caller's own.
    if (::access(target.c_str(), F_OK) == 0)
        return EEXIST;
    return ::rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
}

// The file `target` replaced as a whole by `data`: written beside it, synced
// and renamed over it, with the mode and, where allowed, the owner of the
// file it replaces.  A reader never sees half a document, and a failure
// leaves the old one.  0, or the errno of the failure.
int replace_whole(const std::string& target, std::string_view data, bool exists)
{
    struct stat st{};
    if (exists) {
        if (::stat(target.c_str(), &st) != 0)
            return errno;
        // A document the user may not write stays as it is, as it would
        // for an editor that had it itself.
        if (::access(target.c_str(), W_OK) != 0)
            return errno;
    }
    const std::string dir = directory_of(target);
    std::string temp = dir + "/." + base_name(target) + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return errno;
    // The owner stays where the user may give the file to it (root, or a
    // group of the user's own); elsewhere the document becomes the user's,
    // as a file that an editor writes anew would.
    if (exists) {
        [[maybe_unused]] const int owner_kept = ::fchown(fd, st.st_uid, st.st_gid);
    }
    int error = ::fchmod(fd, exists ? st.st_mode & 07777 : new_file_mode()) == 0 ? 0 : errno;
    if (error == 0)
        error = write_and_close(fd, data);
    else
        ::close(fd);
    if (error == 0)
        error = put_in_place(temp, target, exists);
    if (error != 0) {
        ::unlink(temp.c_str());
        return error;
    }
    // The rename itself reaches the disk with the directory.
    if (const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return 0;
}

// The user's text saved beside `document` under the first free name of
// NAME.utf8, NAME.utf8.1, ...; the name, or empty when none could be written.
std::string save_beside(const std::string& document, std::string_view text)
{
    for (int n = 0; n < 1000; ++n) {
        const std::string name = document + ".utf8" + (n == 0 ? "" : "." + std::to_string(n));
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return {};
        if (write_and_close(fd, text) == 0)
            return name;
        ::unlink(name.c_str());
        return {};
    }
    return {};
}

// A path for the command line, which is Shift-JIS: only one that comes back
// unchanged from it.
bool fits_command_line(const std::string& path) { return sjis::to_utf8(sjis::from_utf8(path)) == path; }

// A private directory (mode 0700) for the copy, in TMPDIR or else /tmp.
std::string private_directory()
{
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string bases[] = {tmpdir != nullptr && tmpdir[0] == '/' ? tmpdir : "", "/tmp"};
    for (const std::string& base : bases) {
        if (base.empty() || !fits_command_line(base))
            continue;
        std::string templ = base + (base.back() == '/' ? "" : "/") + "cardsel-edit-XXXXXX";
        if (::mkdtemp(templ.data()) != nullptr)
            return templ;
    }
    return {};
}

// What tells one state of the document from another: its file, size and
// time of change.
std::string version_of(const struct stat& st)
{
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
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
    std::string text;
    if (existed_ && (!read_regular(document_, &text) || plain_ascii(text)))
        return;
    const std::optional<std::string> utf8 = existed_ ? exact_utf8(text) : std::string();
    if (!utf8)
        return;
    dir_ = private_directory();
    if (dir_.empty())
        return;
    const std::string copy = dir_ + "/" + base;
    if (!fits_command_line(copy))
        return;
    if (existed_) {
        const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 || write_and_close(fd, *utf8) != 0)
            return;
    }
    lent_text_ = *utf8;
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

std::string EditorCopy::write_back()
{
    if (!lent())
        return {};
    std::string edited;
    // No copy after the editor: nothing was saved, or the editor removed
    // it, and the document stays as it is.
    if (!read_regular(copy_, &edited) || (existed_ && edited == lent_text_))
        return {};
    std::string why;
    struct stat now{};
    const std::optional<std::string> sjis_text = exact_sjis(edited);
    if (!sjis_text) {
        why = "Shift-JIS で表せない文字があるため";
    } else if (existed_ && (::stat(document_.c_str(), &now) != 0 || version_of(now) != lent_version_)) {
        // Someone else's change while the editor ran is not overwritten.
        why = "編集中に変わったため";
    } else {
        char target[PATH_MAX];
        const std::string place =
            existed_ && ::realpath(document_.c_str(), target) != nullptr ? std::string(target) : document_;
        const int error = replace_whole(place, *sjis_text, existed_);
        if (error == 0)
            return {};
        why = std::string("書き込めないため (") + std::strerror(error) + ")";
    }
    const std::string kept = existed_ ? "元のままです" : "作っていません";
    std::string saved = save_beside(document_, edited);
    if (saved.empty()) {
        keep_dir_ = true;
        saved = copy_;
    }
    // Two lines, so that neither name is broken where the terminal wraps.
    return document_ + ": " + why + "、" + kept + "。\r\n編集した文は " + saved + " にあります。";
}

}  // namespace pc
