// The walk of the log search and the log file matcher.
#include "cardsel/TSFIND.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "cardsel/LOGSCAN.h"
#include "console/IW.h"
#include "platform/command.h"
#include "platform/condrv.h"
#include "platform/dirsearch.h"
#include "platform/dos.h"
#include "platform/filemap.h"
#include "platform/machine.h"
#include "platform/progress.h"

char wkfile_name[80];
char otfile_name[PATH_BYTES + 96];
namespace {
char infile_buffer[PATH_BYTES + 512];
}
char* infile_name = infile_buffer;

namespace {

const char kHeaderStart[] = "***　logfile = ";
const char kHeaderEnd[] = " ************************* \n";
constexpr char kDosEof = 0x1A;

// Text on the screen as the standard output of DOS writes it: a line feed
// starts the next line at its first column.
void print_text(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    pc::con_write(out);
}

// A fatal error of the matcher: the program ends at once, with a failing
// status, and the text stays readable on standard error.
[[noreturn]] void fail(const char* text)
{
    print_text(text);
    pc::leave_message(std::string_view(text, std::strlen(text) - 1));
    pc::terminate(1);
}

// The report of one file's search, opened at its first hit and closed after
// the file: blocks are appended as they come, each with one write.
class Report {
public:
    ~Report() { close(); }

    void append(const std::string& block)
    {
        if (fd_ < 0)
            open();
        std::string bytes;
        std::int64_t at = size_;
        if (size_ > 0) {
            if (last_ == kDosEof)
                --at;  // the block goes over the end-of-file mark
            bytes = "\r\n";
        }
        bytes += block;
        if (dos::seek(fd_, at) != at || dos::write(fd_, bytes.data(), static_cast<unsigned>(bytes.size())) < 0) {
            close();
            fail("output file write error !!\n");
        }
        size_ = at + static_cast<std::int64_t>(bytes.size());
        last_ = bytes.back();
    }

    void close()
    {
        if (fd_ >= 0 && dos::close(fd_) != 0) {
            fd_ = -1;
            fail("output file write error !!\n");
        }
        fd_ = -1;
    }

private:
    // An existing report is opened, never replaced: only a missing one is
    // created, so a report that cannot be read keeps its blocks.
    void open()
    {
        fd_ = dos::open_rw(otfile_name);
        if (fd_ < 0 && errno == ENOENT)
            fd_ = dos::create(otfile_name);
        if (fd_ < 0)
            fail("output file open error !!\n");
        size_ = dos::file_size(fd_);
        last_ = 0;
        if (size_ > 0 && (dos::seek(fd_, size_ - 1) != size_ - 1 || dos::read(fd_, &last_, 1) != 1))
            fail("output file open error !!\n");
    }

    int fd_ = -1;
    std::int64_t size_ = 0;
    char last_ = 0;
};

std::string header_of(const char* name)
{
    return std::string(kHeaderStart) + name + kHeaderEnd;
}

bool is_absolute(const char* dir)
{
    const bool drive = ((dir[0] >= 'A' && dir[0] <= 'Z') || (dir[0] >= 'a' && dir[0] <= 'z')) && dir[1] == ':';
    return drive ? dir[2] == '\\' : dir[0] == '\\';
}

bool has_drive(const char* dir)
{
    return ((dir[0] >= 'A' && dir[0] <= 'Z') || (dir[0] >= 'a' && dir[0] <= 'z')) && dir[1] == ':';
}

// The directory the files' full names start with: the search directory as
// typed when it is a full path, else the current directory it led to (a
// relative name would no longer lead there once it is current).
std::string name_prefix()
{
    std::string dir = in_path[0] != '\0' && is_absolute(in_path) ? in_path : dos::current_directory();
    if (dir.empty() || dir.back() != '\\')
        dir += '\\';
    return dir;
}

// Makes the search directory current; false, after the interpreter's
// message, when it cannot be entered.
bool enter_search_directory()
{
    if (in_path[0] == '\0')
        return true;
    char comline[120];
    // Only a real drive prefix goes to the interpreter as a drive change:
    // any other two characters would run as a command.
    if (has_drive(in_path)) {
        std::snprintf(comline, sizeof comline, "%.2s", in_path);
        pc::run_command(comline);
    }
    std::snprintf(comline, sizeof comline, "cd %s", in_path);
    return pc::run_command(comline) == 0;
}

void return_home()
{
    std::string comline;
    if (has_drive(ot_path)) {
        comline.assign(ot_path, 2);
        pc::run_command(comline.c_str());
    }
    comline = std::string("cd ") + ot_path;
    pc::run_command(comline.c_str());
}

}  // namespace

bool is_log_kind(const char* name)
{
    static const char* const kinds[] = {".DOC", ".LOG", ".TXT", ".MAN", ".CPP", ".C", ".H"};
    const std::size_t n = std::strlen(name);
    for (const char* kind : kinds) {
        const std::size_t k = std::strlen(kind);
        if (n >= k && ::strcasecmp(name + n - k, kind) == 0)
            return true;
    }
    return false;
}

// The file is searched where the system keeps it, mapped, and what it grows
// by meanwhile is read after; a file that cannot be mapped is read through.
// A read error ends the input the way the end of the file does.
int find_log_data(char* name)
{
    const int fd = dos::open_read(name);
    if (fd < 0)
        fail("input file open error !!\n");

    Report report;
    const std::string header = header_of(name);
    std::string block;
    const pc::FileMap map(fd);
    const std::string_view mapped = map.bytes();
    if (!mapped.empty() && dos::seek(fd, static_cast<std::int64_t>(mapped.size())) < 0)
        fail("input file open error !!\n");
    const auto read = [fd](char* buf, std::size_t n) {
        const int got = dos::read(fd, buf, static_cast<unsigned>(n));
        return got > 0 ? static_cast<std::size_t>(got) : std::size_t{0};
    };
    const auto holds = [&map](std::size_t end) { return map.holds(end); };
    try {
        logscan::scan(mapped, holds, read, log_key_1, log_key_2, [&](const logscan::Window& window) {
            print_text(window[logscan::kUnderTest]);
            pc::show_progress();
            block = header;
            for (std::string_view entry : window)
                block += entry;
            report.append(block);
        });
    } catch (const std::bad_alloc&) {
        fail("memory allocation error !!\n");
    }
    dos::close(fd);
    report.close();
    return 0;
}

int tsfind()
{
    if (!enter_search_directory()) {
        iw_printf("%s", "検索ディレクトリに移れません。検索しませんでした。キーを押してください。");
        getch();
        return_home();
        return -1;
    }
    const std::string prefix = name_prefix();
    dos::find_t buf;
    for (int state = dos::findfirst("*.*", &buf); state == 0; state = dos::findnext(&buf)) {
        std::snprintf(infile_name, sizeof infile_buffer, "%s%s", prefix.c_str(), buf.name.c_str());
        print_text(std::string(infile_name) + "\n");
        pc::show_progress();
        if (is_log_kind(infile_name) && !dos::same_file(infile_name, otfile_name))
            find_log_data(infile_name);
    }
    return_home();
    return 0;
}
