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

using log_matcher::Fault;

// A fatal error of the matcher: the program ends at once, with a failing
// status, and the text stays readable on standard error.
[[noreturn]] void fail(Fault fault)
{
    const char* text = log_matcher::text_of(fault);
    print_text(text);
    pc::leave_message(std::string_view(text, std::strlen(text) - 1));
    pc::terminate(1);
}

// A fatal error met while searches run ahead: it is thrown out of their
// reach first, so that the program never ends while their threads still
// use what the end tears down.
struct Fatal {
    Fault fault;
};

[[noreturn]] void fail_later(Fault fault) { throw Fatal{fault}; }

// A report that cannot be opened or written stops the walk, not the
// program: the search directory is left, and the user reads the error.
struct ReportFault {
    Fault fault;
};

[[noreturn]] void report_fault(Fault fault) { throw ReportFault{fault}; }

// What the user learns of a report that stopped the search: the error, and
// that the search stopped there, until a key is pressed.
void tell_report_fault(Fault fault)
{
    print_text(log_matcher::text_of(fault));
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
                if (const Fault fault = report.append(hit.block); fault != Fault::none)
                    report_fault(fault);
                ++counts.blocks;
            },
            on_listed);
    } catch (const std::bad_alloc&) {
        outcome.error = Fault::memory;
    }
    if (const Fault fault = report.close(); fault != Fault::none)
        report_fault(fault);
    if (outcome.error != Fault::none)
        fail_later(outcome.error);
    return outcome;
}

bool searched_kind(const std::string& name) { return is_log_kind(name.c_str()); }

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

// The walk over the search directory.  Each file of the searched kinds is
// queued for a search as soon as the listing reads it, so the searches run
// while the rest of a large directory is read; the screen and the report
// then follow the files in the listing's sorted order.  The threads are
// woken once for a batch of files.
void walk(WalkCounts& counts)
{
    // More threads than this only wait for the memory.
    constexpr unsigned kMostThreads = 32;
    const unsigned threads =
        search_threads != 0 ? search_threads : std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
    log_ahead::Searches searches(log_key_1, log_key_2, threads, pause_walk);
    searches.never_search(dos::host_name(otfile_name));
    const std::string prefix = name_prefix();
    searches.name_in(prefix);
    constexpr int kQueuedAtOnce = 64;
    std::vector<int> search_of;  // by the place in the directory's order; -1: not searched
    const std::vector<dos::found_file> files =
        dos::list_directory("*.*", searched_kind, [&](const dos::found_file& file) {
            const bool searched = is_log_kind(file.name.c_str());
            search_of.push_back(searched ? searches.add(file.host, file.name) : -1);
            if (searched && search_of.back() % kQueuedAtOnce == kQueuedAtOnce - 1)
                searches.start();
        });
    searches.start();
    std::string line;
    constexpr std::size_t kLookAhead = 4;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const dos::found_file& file = files[i];
        if (i + kLookAhead < files.size() && search_of[files[i + kLookAhead].read_at] >= 0)
            searches.will_take(search_of[files[i + kLookAhead].read_at]);
        // The screen is shown once the file's name is on it, below.
        pc::act_on_signals();
        const auto show = [&] {
            line.assign(prefix).append(file.name);
            const std::size_t n = std::min(line.size(), sizeof infile_buffer - 1);
            std::memcpy(infile_name, line.data(), n);
            infile_name[n] = '\0';
            print_text(line.append("\n"));
            pc::show_progress();
        };
        const int n = search_of[file.read_at];
        if (n < 0)
            show();
        else if (write_hits(searches, n, show, counts).searched)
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
            fail_later(Fault::input_open);
    } catch (const Fatal& fatal) {
        fail(fatal.fault);
    } catch (const ReportFault& fault) {
        tell_report_fault(fault.fault);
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
        walk(done);
    } catch (const Fatal& fatal) {
        fail(fatal.fault);
    } catch (const ReportFault& fault) {
        tell_report_fault(fault.fault);
        leave_search_directory();
        return -1;
    }
    leave_search_directory();
    if (counts != nullptr)
        *counts = done;
    return 0;
}
