// The walk of the log search and the log file matcher.
#include "cardsel/TSFIND.h"

#include <strings.h>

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

// A report that cannot be opened or written stops the walk, not the
// program: the search directory is left, and the user reads the error.
struct ReportFault {
    const char* text;
};

[[noreturn]] void report_fault(const char* text) { throw ReportFault{text}; }

// What the user learns of a report that stopped the search: the error, and
// that the search stopped there, until a key is pressed.
void tell_report_fault(const char* text)
{
    print_text(text);
    iw_printf("%s", "検索を中止しました。キーを押してください。");
    getch();
}

bool is_absolute(const char* dir)
{
    return dos::has_drive_prefix(dir) ? dir[2] == '\\' : dir[0] == '\\';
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
    if (dos::has_drive_prefix(in_path)) {
        std::snprintf(comline, sizeof comline, "%.2s", in_path);
        pc::run_command(comline);
    }
    std::snprintf(comline, sizeof comline, "cd %s", in_path);
    return pc::run_command(comline) == 0;
}

// Makes the start-up directory, and its drive, current again.
void leave_search_directory()
{
    std::string comline;
    if (dos::has_drive_prefix(ot_path)) {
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
    log_report::File report(otfile_name);
    log_ahead::Outcome outcome;
    try {
        outcome = searches.take(
            n,
            [&](const log_ahead::Hit& hit) {
                print_text(hit.echo);
                pc::show_progress();
                if (const char* error = report.append(hit.block))
                    report_fault(error);
                ++counts.blocks;
            },
            on_listed);
    } catch (const std::bad_alloc&) {
        outcome.error = "memory allocation error !!\n";
    }
    if (const char* error = report.close())
        report_fault(error);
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
    } catch (const ReportFault& fault) {
        tell_report_fault(fault.text);
        return -1;
    }
    return 0;
}

int tsfind(WalkCounts* counts)
{
    WalkCounts done;
    if (!enter_search_directory()) {
        iw_printf("%s", "検索ディレクトリに移れません。検索しませんでした。キーを押してください。");
        getch();
        leave_search_directory();
        return -1;
    }
    try {
        walk(walk_files(), done);
    } catch (const Fatal& fatal) {
        fail(fatal.text);
    } catch (const ReportFault& fault) {
        tell_report_fault(fault.text);
        leave_search_directory();
        return -1;
    }
    leave_search_directory();
    if (counts != nullptr)
        *counts = done;
    return 0;
}
