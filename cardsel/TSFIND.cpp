// The walk of the log search and the log file matcher.
#include "cardsel/TSFIND.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "cardsel/log_ahead.h"
#include "cardsel/log_report.h"
#include "console/IW.h"
#include "platform/command.h"
#include "platform/condrv.h"
#include "platform/dirsearch.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/progress.h"

char wkfile_name[80];
char otfile_name[PATH_BYTES + 96];
namespace {
char infile_buffer[PATH_BYTES + 512];
}
char* infile_name = infile_buffer;
unsigned search_threads = 0;

namespace {

constexpr char kDosEof = 0x1A;

// Text on the screen as the standard output of DOS writes it: a line feed
// starts the next line at its first column.
void print_text(std::string_view text)
{
    static std::string out;  // kept from call to call: a walk writes a line for each file
    out.clear();
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        out.append(text.substr(at, end - at));
        if (end < text.size())
            out += "\r\n";
        at = end + 1;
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

// A fatal error met while searches run ahead: it is thrown out of their
// reach first, so that the program never ends while their threads still
// use what the end tears down.
struct Fatal {
    const char* text;
};

[[noreturn]] void fail_later(const char* text) { throw Fatal{text}; }

// The report of one file's search, opened at its first hit and closed after
// the file: blocks are appended as they come, each with one write.
class Report {
public:
    // Left early (a signal's end in a test, a fatal error): the handle is
    // given back without a word, the error that left is the one to report.
    ~Report()
    {
        if (fd_ >= 0)
            dos::close(fd_);
    }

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
            fail_later("output file write error !!\n");
        }
        size_ = at + static_cast<std::int64_t>(bytes.size());
        last_ = bytes.back();
    }

    void close()
    {
        if (fd_ >= 0 && dos::close(fd_) != 0) {
            fd_ = -1;
            fail_later("output file write error !!\n");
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
            fail_later("output file open error !!\n");
        size_ = dos::file_size(fd_);
        last_ = 0;
        if (size_ > 0 && (dos::seek(fd_, size_ - 1) != size_ - 1 || dos::read(fd_, &last_, 1) != 1))
            fail_later("output file open error !!\n");
    }

    int fd_ = -1;
    std::int64_t size_ = 0;
    char last_ = 0;
};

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

// Writes the hits of search `n` of `searches` to the screen and the
// report, in the order of the file, after `on_listed` has shown the file;
// a file left out is not shown.
log_ahead::Outcome write_hits(log_ahead::Searches& searches, int n, const std::function<void()>& on_listed,
                              WalkCounts& counts)
{
    Report report;
    log_ahead::Outcome outcome;
    try {
        outcome = searches.take(
            n,
            [&](const log_ahead::Hit& hit) {
                print_text(hit.echo);
                pc::show_progress();
                report.append(hit.block);
                ++counts.blocks;
            },
            on_listed);
    } catch (const std::bad_alloc&) {
        outcome.error = "memory allocation error !!\n";
    }
    report.close();
    if (outcome.error != nullptr)
        fail_later(outcome.error);
    return outcome;
}

// A file of the walk: its name as listed and the host path that opens it
// from the search directory.  The full name, the search directory's before
// it, is made only for the file at hand.
using WalkFile = dos::found_file;

bool searched_kind(const std::string& name) { return is_log_kind(name.c_str()); }

// The search directory's files, in the walk's order.  The files that the
// walk searches are tested for the right to read by the search's own open.
std::vector<WalkFile> walk_files()
{
    dos::find_t buf;
    if (dos::findfirst("*.*", &buf, searched_kind) != 0)
        return {};
    return std::move(buf.files);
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

namespace {

// What the walk does between two files and, while a file is searched,
// between its blocks: it shows the screen as it stands (the name of a file
// that takes long is seen while it is searched) and acts on the signals
// that have arrived.  A stop gives the terminal back and the walk goes on
// where it was once continued; an ending signal ends the program at once.
void pause_walk()
{
    pc::show_progress();
    pc::act_on_signals();
}

// The walk over the files with their searches run ahead of it.  The
// searches are queued in batches, so that the threads are woken once for
// many small files, and no further ahead than a few hundred files: each
// search holds the hits it found until the walk takes them.
void walk(const std::vector<WalkFile>& files, WalkCounts& counts)
{
    // More threads than this only wait for the memory.
    constexpr unsigned kMostThreads = 32;
    const unsigned threads =
        search_threads != 0 ? search_threads : std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
    log_ahead::Searches searches(log_key_1, log_key_2, threads, pause_walk);
    searches.never_search(dos::host_name(otfile_name));
    const std::string prefix = name_prefix();
    const std::size_t ahead = 32 * static_cast<std::size_t>(threads);
    std::vector<int> search_of(files.size(), -1);
    std::size_t queued = 0;
    int added = 0;
    std::string line;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // The screen is shown once the file's name is on it, below.
        pc::act_on_signals();
        if (queued < i + ahead / 4) {
            for (; queued < files.size() && queued < i + ahead; ++queued) {
                if (is_log_kind(files[queued].name.c_str())) {
                    searches.add(files[queued].host, prefix + files[queued].name);
                    search_of[queued] = added++;
                }
            }
            searches.start();
        }
        const auto show = [&] {
            line.assign(prefix).append(files[i].name);
            const std::size_t n = std::min(line.size(), sizeof infile_buffer - 1);
            std::memcpy(infile_name, line.data(), n);
            infile_name[n] = '\0';
            print_text(line.append("\n"));
            pc::show_progress();
        };
        if (search_of[i] < 0)
            show();
        else if (write_hits(searches, search_of[i], show, counts).searched)
            ++counts.files;
    }
}

}  // namespace

int find_log_data(char* name)
{
    try {
        log_ahead::Searches searches(log_key_1, log_key_2, 1, pause_walk);
        searches.add(dos::host_name(name), name);
        WalkCounts counts;
        // A file named for the search that cannot be read is an input that
        // cannot be opened: it is left out only of a walk.
        if (write_hits(searches, 0, [] {}, counts).left_out)
            fail_later("input file open error !!\n");
    } catch (const Fatal& fatal) {
        fail(fatal.text);
    }
    return 0;
}

int tsfind(WalkCounts* counts)
{
    WalkCounts done;
    if (!enter_search_directory()) {
        iw_printf("%s", "検索ディレクトリに移れません。検索しませんでした。キーを押してください。");
        getch();
        return_home();
        return -1;
    }
    try {
        walk(walk_files(), done);
    } catch (const Fatal& fatal) {
        fail(fatal.text);
    }
    return_home();
    if (counts != nullptr)
        *counts = done;
    return 0;
}
