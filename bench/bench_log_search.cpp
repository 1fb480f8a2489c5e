// The log search over about 1 GB of log files (16 files of 64 MB, in the page
// cache), walk, matcher and screen progress included, against grep and
// ripgrep over the same files in the same iterations:
//
//  - two rare keys on one thread, against `LC_ALL=C grep -F -c -e K1 -e K2 FILES`;
//  - two rare keys on all cores, against `rg -F -c -e K1 -e K2 FILES` with
//    its own choice of threads;
//  - one frequent key (a hit every hundred lines), the report written, on
//    all cores, against `LC_ALL=C grep -F -B4 -A5 -e K FILES > file`;
//  - two rare keys over 1,000, 10,000 and 100,000 small files of about
//    5 kB each (rotated logs, a mail spool), on all cores against
//    `rg -F -c -e K1 -e K2 DIR` and on one core against
//    `LC_ALL=C grep -r -F -c -e K1 -e K2 DIR`.
//
//  - one small file of 100 lines, on one core against
//    `LC_ALL=C grep -r -F -c -e K1 -e K2 DIR`.
//
// Each timed search runs in a fresh process of this program, with the
// environment's memory tunables left out, so it meets the allocator as a
// user's program does on its first search: a process that has searched
// before has had its allocator adapt.  The time is the search's own, from
// the walk's start to its end; the baselines' include their process start,
// as a user meets them.
//
// Before timing, the reports of both searches are checked byte for byte
// against the line-by-line reading of the matcher; a difference aborts.
#include <benchmark/benchmark.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "cardsel/INIT.h"
#include "cardsel/TSFIND.h"
#include "platform/dirsearch.h"
#include "platform/dos.h"
#include "platform/keybios.h"
#include "cardsel/log_reference.h"

namespace {

constexpr int kFiles = 16;
constexpr std::size_t kFileBytes = std::size_t{64} << 20;
const char kRare1[] = "FATAL-Q9X";
const char kRare2[] = "PANIC#Z42";
const char kFrequent[] = "RETRYING";
const char kPlaceholder[] = "$$$$$$$";

std::string data_dir, report_path, self;

using bench::now_seconds;

[[noreturn]] void fail(const std::string& why) { bench::fail("bench_log_search", why); }

// Log lines of 60 to 140 bytes; every hundredth holds the frequent key, one
// in about 200,000 one of the rare keys.  `files` files of `bytes` each in
// `dir`, named app00.log on.
void write_logs(const std::string& dir, int files, std::size_t bytes)
{
    unsigned long long seed = 88172645463325252ull;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    static const char* const words[] = {"request", "worker", "cache", "served", "timeout", "queue", "db",
                                        "ok", "GET", "/api/v1/items", "latency", "user"};
    for (int f = 0; f < files; ++f) {
        char name[PATH_MAX];
        std::snprintf(name, sizeof name, "%s/app%02d.log", dir.c_str(), f);
        std::string text;
        text.reserve(bytes + 256);
        for (long line = 0; text.size() < bytes; ++line) {
            char head[64];
            std::snprintf(head, sizeof head, "2026-12-20 07:%02ld:%02ld.%03ld [%ld] ", line / 60000 % 60,
                          line / 1000 % 60, line % 1000, static_cast<long>(next() % 64));
            text += head;
            if (line % 100 == 37)
                text += std::string(kFrequent) + " ";
            const unsigned long long r = next();
            if (r % 200000 == 1)
                text += std::string(kRare1) + " ";
            else if (r % 200000 == 2)
                text += std::string(kRare2) + " ";
            const int n = 4 + static_cast<int>(next() % 10);
            for (int w = 0; w < n; ++w) {
                text += words[next() % 12];
                text += ' ';
            }
            text += "id=" + std::to_string(next() % 1000000) + "\r\n";
        }
        std::FILE* out = std::fopen(name, "wb");
        if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out) != 0)
            fail(std::string("cannot write ") + name);
    }
}

std::vector<std::string> log_files(const std::string& dir)
{
    std::vector<std::string> names;
    dos::find_t found;
    for (int state = dos::findfirst((dir + "\\*.*").c_str(), &found); state == 0; state = dos::findnext(&found))
        names.push_back(found.name);
    return names;
}

// The directories of small files, by their number of files.
std::string small_dir(int files) { return data_dir + "-" + std::to_string(files); }
constexpr std::size_t kSmallFileBytes = 5000;

// One log search of `dir` as the dialog starts it, into a fresh report.
void search(const char* k1, const char* k2, const std::string& dir = data_dir)
{
    std::filesystem::remove(report_path);
    std::snprintf(log_key_1, 43, "%s", k1);
    std::snprintf(log_key_2, 43, "%s", k2);
    std::snprintf(in_path, sizeof in_path, "%s", dir.c_str());
    std::snprintf(otfile_name, sizeof otfile_name, "%s", report_path.c_str());
    if (tsfind() != 0)
        fail("the walk could not enter " + dir);
}

void check_against_reference(const char* k1, const char* k2, const std::string& dir = data_dir)
{
    search(k1, k2, dir);
    std::string expected;
    for (const std::string& name : log_files(dir)) {
        std::string full = "A:" + dir + "\\" + name;
        for (char& c : full)
            if (c == '/')
                c = '\\';
        expected = reference_log_report(dir + "/" + name, full, k1, k2, expected);
    }
    std::FILE* in = std::fopen(report_path.c_str(), "rb");
    std::string got;
    if (in != nullptr) {
        char buf[1 << 16];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, in)) > 0)
            got.append(buf, n);
        std::fclose(in);
    }
    if (got != expected)
        fail(std::string("the report for ") + k1 + " differs from the line-by-line reading (" +
             std::to_string(got.size()) + " bytes against " + std::to_string(expected.size()) + ")");
    std::fprintf(stderr, "report for %s / %s: %zu bytes, as the line-by-line reading\n", k1, k2, got.size());
}

// One search in a fresh process of this program (see its main): the time
// the search took there.
double fresh_search_seconds(const char* k1, const char* k2, const std::string& dir, unsigned threads)
{
    const std::string out = report_path + ".time";
    bench::process_seconds({self, "--one-search", dir, k1, k2, std::to_string(threads)}, out.c_str(),
                           {"PATH=/usr/bin:/bin"}, 0);
    std::FILE* in = std::fopen(out.c_str(), "r");
    double t = -1;
    if (in == nullptr || std::fscanf(in, "%lf", &t) != 1 || t < 0)
        fail("the search in a fresh process gave no time");
    std::fclose(in);
    return t;
}

// Runs grep (or another program: args[0]) with LC_ALL=C over the log
// files (or, where args end in a directory, over it), its output into `out`.
double grep_seconds(std::vector<std::string> args, const char* out)
{
    if (args.empty() || args[0][0] == '-')
        args.insert(args.begin(), "grep");
    if (!std::filesystem::is_directory(args.back()))
        for (const std::string& name : log_files(data_dir))
            args.push_back(data_dir + "/" + name);
    return bench::process_seconds(std::move(args), out, {"LC_ALL=C", "PATH=/usr/bin:/bin"});
}

void report_ratio(benchmark::State& state, double ours, double grep, const char* name, std::int64_t bytes)
{
    const double n = static_cast<double>(state.iterations());
    state.counters[std::string(name) + "_ms"] = grep / n * 1e3;
    state.counters[std::string("search_per_") + name] = ours / grep;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}

// Each iteration times one search (the benchmark's time) and one run of
// grep right after it, so both see the same machine and the same cache.
// grep writes into a file: with its output on /dev/null it stops at the
// first hit.
void search_against_grep(benchmark::State& state, const char* k1, const char* k2,
                         const std::vector<std::string>& grep_args, const char* name, unsigned threads = 0,
                         const std::string& dir = data_dir,
                         std::int64_t bytes = kFiles * static_cast<std::int64_t>(kFileBytes))
{
    search_threads = threads;
    const std::string grep_out = report_path + ".grep";
    double ours = 0, grep = 0;
    for (auto _ : state) {
        const double t = fresh_search_seconds(k1, k2, dir, threads);
        state.SetIterationTime(t);
        ours += t;
        grep += grep_seconds(grep_args, grep_out.c_str());
    }
    search_threads = 0;
    std::filesystem::remove(grep_out);
    report_ratio(state, ours, grep, name, bytes);
}

void BM_RareKeysAgainstGrepCount(benchmark::State& state)
{
    search_against_grep(state, kRare1, kRare2, {"-F", "-c", "-e", kRare1, "-e", kRare2}, "grep", 1);
}
BENCHMARK(BM_RareKeysAgainstGrepCount)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RareKeysAllCoresAgainstRipgrep(benchmark::State& state)
{
    search_against_grep(state, kRare1, kRare2, {"rg", "-F", "-c", "-e", kRare1, "-e", kRare2}, "rg");
}
BENCHMARK(BM_RareKeysAllCoresAgainstRipgrep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FrequentKeyAgainstGrepContext(benchmark::State& state)
{
    search_against_grep(state, kFrequent, kPlaceholder, {"-F", "-B4", "-A5", "-e", kFrequent}, "grep_context");
}
BENCHMARK(BM_FrequentKeyAgainstGrepContext)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The small files' cases take the number of files as their argument.
void BM_SmallFilesAllCoresAgainstRipgrep(benchmark::State& state)
{
    const int files = static_cast<int>(state.range(0));
    search_against_grep(state, kRare1, kRare2, {"rg", "-F", "-c", "-e", kRare1, "-e", kRare2, small_dir(files)},
                        "rg", 0, small_dir(files), files * static_cast<std::int64_t>(kSmallFileBytes));
}
BENCHMARK(BM_SmallFilesAllCoresAgainstRipgrep)
    ->Arg(1000)->Arg(10000)->Arg(100000)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SmallFilesOneCoreAgainstGrep(benchmark::State& state)
{
    const int files = static_cast<int>(state.range(0));
    search_against_grep(state, kRare1, kRare2, {"-r", "-F", "-c", "-e", kRare1, "-e", kRare2, small_dir(files)},
                        "grep", 1, small_dir(files), files * static_cast<std::int64_t>(kSmallFileBytes));
}
BENCHMARK(BM_SmallFilesOneCoreAgainstGrep)
    ->Arg(1000)->Arg(10000)->Arg(100000)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OneSmallFileOneCoreAgainstGrep(benchmark::State& state)
{
    search_against_grep(state, kRare1, kRare2, {"-r", "-F", "-c", "-e", kRare1, "-e", kRare2, small_dir(1)}, "grep",
                        1, small_dir(1), 100 * 80);
}
BENCHMARK(BM_OneSmallFileOneCoreAgainstGrep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The search of one fresh process: the directory, the keys and the threads
// as arguments, into the report beside the directories; prints its time.
int one_search(char** argv)
{
    init_first();
    pc::kb_set_idle([] { fail("the search waited for a key"); });
    std::snprintf(ot_path, PATH_BYTES, "%s", dos::current_directory().c_str());
    report_path = std::filesystem::path(argv[2]).parent_path() / "report.doc";
    search_threads = static_cast<unsigned>(std::atoi(argv[5]));
    std::filesystem::remove(report_path);
    const double begin = now_seconds();
    search(argv[3], argv[4], argv[2]);
    std::printf("%.9f\n", now_seconds() - begin);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 6 && std::strcmp(argv[1], "--one-search") == 0)
        return one_search(argv);
    benchmark::Initialize(&argc, argv);
    self = std::filesystem::canonical("/proc/self/exe");
    const std::string top = bench::enter_temp_dir("bench_log_search");
    data_dir = top + "/logs";
    report_path = top + "/report.doc";
    std::filesystem::create_directory(data_dir);
    pc::kb_set_idle([] { fail("the search waited for a key"); });

    init_first();
    std::snprintf(ot_path, PATH_BYTES, "%s", dos::current_directory().c_str());
    write_logs(data_dir, kFiles, kFileBytes);
    check_against_reference(kRare1, kRare2);
    check_against_reference(kFrequent, kPlaceholder);
    grep_seconds({"-F", "-c", "-e", kRare1}, "/dev/null");  // into the page cache
    for (int files : {1, 1000, 10000, 100000}) {
        std::filesystem::create_directory(small_dir(files));
        write_logs(small_dir(files), files, files == 1 ? 9000 : kSmallFileBytes);  // one file: about 100 lines
        grep_seconds({"-r", "-F", "-c", "-e", kRare1, small_dir(files)}, "/dev/null");
    }
    check_against_reference(kFrequent, kPlaceholder, small_dir(1000));

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::current_path("/");
    std::filesystem::remove_all(top);
    return 0;
}
