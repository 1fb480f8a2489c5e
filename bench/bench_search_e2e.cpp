// The log search as a user times it: the built cardsel runs on a
// pseudo-terminal of 80 x 25 (TERM=xterm-256color, a UTF-8 locale) and is
// driven the way a person drives it: the banner's key, the registered name
// and the editor of the setup, then on the card whose first choice holds the
// two keys "S", the two keys, the search directory and the report file.
// The time runs from the write of the report field's Enter to the arrival of
// the last byte of the card screen that the program draws afterwards.
// Beside it, in the same iterations, `rg -F -c -e K1 -e K2 FILES` and
// `LC_ALL=C grep -F -c -e K1 -e K2 FILES` over the same files, timed from
// before their start to after their end.
//
// The end of the search is read from the terminal stream itself.  The bytes
// go through a small terminal (cells, reverse video, cursor) that knows the
// control strings the host terminal sends, and every chunk read from the
// pseudo-terminal is stamped when read() returns.  A first, untimed search
// shows what the card screen looks like afterwards; it is taken once the
// program has sent nothing for a while and waits for a key.  In a timed
// search the end is the stamp of the chunk after which the terminal shows
// exactly that screen, cursor included.  The reader then waits for quiet;
// should more bytes come (a frame split over reads, whose tail changes no
// cell), the end moves to the stamp of the last of them, and the screen must
// still be the card screen.  The waits for quiet come after the end has been
// stamped, so they do not lengthen the time measured.  The card screen is
// taken after a long quiet and confirmed by a second untimed search, so
// that a loaded machine's pause inside the program cannot make it a screen
// on the way there.
//
// Its files (about 1 GB) are in a temporary directory that goes when the
// benchmark ends, also when it fails or is interrupted.
//
// Cases: 1 GB in 16 generated log files in the page cache, the program's
// own choice of threads (all cores) and rg's; one file of 100 lines.  Every
// iteration searches into a fresh report: the one of the last search is
// removed first, since an existing report is appended to.
//
// Counters: the means of rg and grep and the ratios of the means; the
// medians of all three; the median time to the first byte the program sends
// back, the walk's first progress, which comes once the search threads have
// started; first_ms, the untimed first search of the process.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "log_files.h"
#include "pty_session.h"

namespace {

namespace fs = std::filesystem;
using bench::PtySession;
using Terminal = PtySession::Terminal;

const char kProgram[] = "bench_search_e2e";
// How long the program must stay silent to be taken as waiting for a key,
// while a screen is awaited and after the end of a timed search.
constexpr int kQuietMs = 40;
// The silence after which the card screen of the first search is taken.
constexpr int kSettledMs = 500;

std::string top_dir;

[[noreturn]] void fail(const std::string& why) { bench::fail(kProgram, why); }

// The sources are compiled for Shift-JIS; the terminal speaks UTF-8.
std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Where two snapshots differ: the first row that does, in both, or the
// cursor line; for a failure message.
std::string difference(const std::string& expected, const std::string& shown)
{
    std::size_t a = 0, b = 0;
    for (int row = 1;; ++row) {
        const std::size_t ea = expected.find('\n', a), eb = shown.find('\n', b);
        const std::string la = expected.substr(a, ea - a), lb = shown.substr(b, eb - b);
        if (la != lb || ea == std::string::npos || eb == std::string::npos)
            return "line " + std::to_string(row) + " (\x01 marks reverse video; the last line is the cursor):\n" +
                   "expected: " + la + "\nshown:    " + lb;
        a = ea + 1;
        b = eb + 1;
    }
}

// The start-up road to the card screen.
void start_up(PtySession& s)
{
    s.wait_for("banner", [](const Terminal& t) { return t.contains(utf8(u8"ＱＵＩＬＶＡＲ")); });
    s.send(" ");
    s.wait_for("name field", [](const Terminal& t) { return t.reverse(11, 21); });
    s.send("deck\r");
    s.wait_for("editor field", [](const Terminal& t) { return t.text(14, 21, 4) == "TYPE" && t.reverse(14, 21); });
    s.send("\r");
    s.wait_for("card screen", [](const Terminal& t) { return t.contains(bench::kLogCardTitle); });
    s.wait_quiet(kQuietMs);
}

// "S" and the dialog up to its last field, the report file, which keeps its
// default name; returns when the program waits there for a key.
void open_dialog(PtySession& s, const std::string& dir)
{
    s.send("S");
    s.wait_for("key field", [](const Terminal& t) { return t.contains(utf8(u8"ＬＯＧ")) && t.reverse(7, 23); });
    s.send("\r\r");
    s.wait_for("directory field", [](const Terminal& t) { return t.reverse(11, 25); });
    s.send(dir + "\r");
    s.wait_for("report field", [](const Terminal& t) { return t.reverse(13, 25) && !t.reverse(11, 25); });
    s.wait_quiet(kQuietMs);
}

struct Timing {
    double first_byte;  // to the first byte sent back (the walk's progress)
    double card_screen; // to the last byte of the card screen
};

// The report field's Enter; the seconds to the first byte back and to the
// last byte of `card_screen`.
Timing search(PtySession& s, const std::string& card_screen)
{
    const double begin = bench::now_seconds();
    s.send("\r");
    const double deadline = begin + 120;
    double first = 0;
    while (s.terminal().snapshot() != card_screen) {
        if (bench::now_seconds() > deadline)
            fail("the card screen did not come back; " + difference(card_screen, s.terminal().snapshot()));
        if (s.read_some(100) && first == 0)
            first = s.last_arrival() - begin;
    }
    const double end = s.last_arrival();
    if (s.wait_quiet(kQuietMs)) {
        if (s.terminal().snapshot() != card_screen)
            fail("the screen changed after the card screen; " + difference(card_screen, s.terminal().snapshot()));
        return {first, s.last_arrival() - begin};
    }
    return {first, end - begin};
}

double mean(const std::vector<double>& v)
{
    double sum = 0;
    for (double x : v)
        sum += x;
    return sum / static_cast<double>(v.size());
}

// On a busy machine a few iterations wait for a core; the median shows the
// common case beside the means.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Case {
    std::string dir;           // the search directory, typed into the dialog
    std::vector<std::string> files;
};

void search_against_rg_and_grep(benchmark::State& state, const Case& c)
{
    const fs::path report = fs::path(top_dir) / "a000001.doc";
    const std::string out = top_dir + "/baseline.out";
    std::vector<std::string> rg = {"rg", "-F", "-c", "-e", bench::kLogKey1, "-e", bench::kLogKey2};
    std::vector<std::string> grep = {"grep", "-F", "-c", "-e", bench::kLogKey1, "-e", bench::kLogKey2};
    rg.insert(rg.end(), c.files.begin(), c.files.end());
    grep.insert(grep.end(), c.files.begin(), c.files.end());
    const std::vector<std::string> env = {"PATH=/usr/bin:/bin"}, c_env = {"LC_ALL=C", "PATH=/usr/bin:/bin"};

    PtySession session(kProgram, top_dir);
    start_up(session);
    // The first search of the process, untimed, shows the card screen that
    // every search ends in, once the program has long been silent; a second
    // one must end in the same screen.
    fs::remove(report);
    open_dialog(session, c.dir);
    const double first = bench::now_seconds();
    session.send("\r");
    session.wait_for("card screen", [](const Terminal& t) { return t.contains(bench::kLogCardTitle); });
    session.wait_quiet(kSettledMs);
    const double first_seconds = session.last_arrival() - first;
    const std::string card_screen = session.terminal().snapshot();
    if (!fs::exists(report) || fs::file_size(report) == 0)
        fail("the search wrote no report");
    fs::remove(report);
    open_dialog(session, c.dir);
    search(session, card_screen);

    std::vector<double> ours, first_bytes, rg_times, grep_times;
    for (auto _ : state) {
        fs::remove(report);
        open_dialog(session, c.dir);
        const Timing t = search(session, card_screen);
        ours.push_back(t.card_screen);
        first_bytes.push_back(t.first_byte);
        state.SetIterationTime(t.card_screen);
        rg_times.push_back(bench::process_seconds(rg, out.c_str(), env));
        grep_times.push_back(bench::process_seconds(grep, out.c_str(), c_env));
    }
    state.counters["first_ms"] = first_seconds * 1e3;
    state.counters["median_ms"] = median(ours) * 1e3;
    state.counters["first_byte_median_ms"] = median(first_bytes) * 1e3;
    state.counters["rg_ms"] = mean(rg_times) * 1e3;
    state.counters["rg_median_ms"] = median(rg_times) * 1e3;
    state.counters["grep_ms"] = mean(grep_times) * 1e3;
    state.counters["grep_median_ms"] = median(grep_times) * 1e3;
    state.counters["search_per_rg"] = mean(ours) / mean(rg_times);
    state.counters["search_per_grep"] = mean(ours) / mean(grep_times);
    std::uintmax_t bytes = 0;
    for (const std::string& f : c.files)
        bytes += fs::file_size(f);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    fs::remove(out);
}

Case big_case, small_case;

void BM_SearchOneGigabyteSixteenFiles(benchmark::State& state) { search_against_rg_and_grep(state, big_case); }
BENCHMARK(BM_SearchOneGigabyteSixteenFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SearchOneSmallFile(benchmark::State& state) { search_against_rg_and_grep(state, small_case); }
BENCHMARK(BM_SearchOneSmallFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The terminal's widths are those of a UTF-8 locale.
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr)
        fail("the locale C.UTF-8 is missing");
    // Short: the search directory and the report's full name have fields of
    // 42 bytes.
    top_dir = bench::make_temp_dir("e2esearch");
    bench::write_log_deck(kProgram, fs::path(top_dir) / "deck.kun");

    big_case.dir = top_dir + "/logs";
    fs::create_directory(big_case.dir);
    for (int f = 0; f < 16; ++f)
        bench::write_file(kProgram, big_case.dir + "/app" + std::to_string(10 + f) + ".log",
                          bench::log_text(std::size_t{64} << 20, 88172645463325252ull + static_cast<unsigned>(f)));
    big_case.files = bench::files_of(big_case.dir);

    small_case.dir = top_dir + "/small";
    fs::create_directory(small_case.dir);
    std::string small = bench::log_text(1 << 20, 7, 50);
    std::size_t at = 0;
    for (int line = 0; line < 100; ++line)
        at = small.find('\n', at) + 1;
    bench::write_file(kProgram, small_case.dir + "/app.log", small.substr(0, at));
    small_case.files = bench::files_of(small_case.dir);

    // Into the page cache.
    for (const std::string& f : big_case.files)
        bench::cat_seconds(f.c_str());

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(top_dir);
    return 0;
}
