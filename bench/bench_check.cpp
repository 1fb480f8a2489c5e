// `mkdeck --check` as a user meets it: a fresh process of the built mkdeck
// over a card file of a million cards (660 MB) in the page cache, against
// `cat` of the same file in the same iterations, each with its process
// start.  Beside the time, the peak memory of the mkdeck process (its
// ru_maxrss, as wait4 tells it): the check keeps what the cards' links need,
// not the file.
//
// Two decks, both clean, so the check must say "1000000 cards, 0 findings":
// - ascii: ASCII text with a little Shift-JIS, links on to the next card and
//   back to card 1, so every card is reached through a chain a million
//   cards long;
// - japanese: Shift-JIS kanji in every text field, titles, the ten text
//   lines, the document and command names, and all five choices linked
//   (on, home, back by one, half-way back, and to a card far ahead), each
//   naming one of five documents with a kanji name that exists.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/dos.h"
#include "tools/deck.h"
#include "tools/deck_read.h"

namespace {

constexpr long kCards = 1'000'000;

[[noreturn]] void fail(const std::string& why) { bench::fail("bench_check", why); }

void put(deck::Record& r, const card_field& f, const std::string& text)
{
    std::memset(r.data() + f.offset, 0, f.width);
    std::memcpy(r.data() + f.offset, text.data(), text.size());
}

deck::Record ascii_card(long n)
{
    deck::Record r = deck::blank_record(n);
    put(r, CARD_FIELDS[1], "card " + std::to_string(n) + " \x88\xC4\x93\xE0");  // "guide" in kanji
    put(r, CARD_FIELDS[2], "96/12/20");
    put(r, next_card_field(1), deck::number_text(n == kCards ? 1 : n + 1));
    put(r, text_line_field(1, 1), "onward to the next card");
    put(r, text_line_field(1, 2), "\x8E\x9F\x82\xCC\x83\x4A\x81\x5B\x83\x68");  // "the next card"
    put(r, next_card_field(2), deck::number_text(1));
    put(r, text_line_field(2, 1), "back to the first card");
    put(r, exe_name_field(2), "date");
    return r;
}

// `chars` kanji of the first level, which are all assigned: lead bytes 0x89
// to 0x97 with trail bytes 0x40 to 0x7E, varied by the card and the field.
std::string kanji(long n, int field, std::size_t chars)
{
    std::string text;
    for (std::size_t i = 0; i < chars; ++i) {
        const long v = n * 31 + field * 7 + static_cast<long>(i) * 13;
        text += static_cast<char>(0x89 + v % 15);
        text += static_cast<char>(0x40 + (v / 15) % 63);
    }
    return text;
}

// The five documents' Shift-JIS names: a kanji and a digit, then ".txt".
std::string document_name(int k) { return kanji(0, 0, 2) + std::to_string(k) + ".txt"; }

deck::Record japanese_card(long n)
{
    deck::Record r = deck::blank_record(n);
    put(r, CARD_FIELDS[1], kanji(n, 1, 21));
    put(r, CARD_FIELDS[2], "96/12/20");
    const long to[5] = {n == kCards ? 1 : n + 1, 1, n == 1 ? 1 : n - 1, n / 2 + 1, (n * 7919) % kCards + 1};
    for (int k = 1; k <= 5; ++k) {
        put(r, next_card_field(k), deck::number_text(to[k - 1]));
        put(r, text_line_field(k, 1), kanji(n, 10 * k + 1, 21));
        put(r, text_line_field(k, 2), kanji(n, 10 * k + 2, 21));
        put(r, doc_name_field(k), document_name(k));
        put(r, exe_name_field(k), kanji(n, 10 * k + 5, 6));
    }
    return r;
}

struct Deck {
    const char* file;
    deck::Record (*card)(long);
};
const Deck kDecks[] = {{"ascii.kun", ascii_card}, {"japanese.kun", japanese_card}};

struct ProcessRun {
    double seconds;
    long peak_kb;  // ru_maxrss
};

// Runs args with standard output into `out` and waits for it with wait4:
// the time from before its start to after its end, and its peak memory.
ProcessRun run_process(std::vector<std::string> args, const char* out, int expected_status)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const double begin = bench::now_seconds();
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        fail(args[0] + " cannot be started");
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid)
        fail(args[0] + " cannot be waited for");
    const double end = bench::now_seconds();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != expected_status)
        fail(args[0] + " ended with status " + std::to_string(status));
    return {end - begin, usage.ru_maxrss};
}

std::string file_text(const char* name)
{
    std::ifstream in(name);
    return {std::istreambuf_iterator<char>(in), {}};
}

double load_average()
{
    double load = 0;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = 0;
        std::fclose(f);
    }
    return load;
}

void BM_CheckAgainstCat(benchmark::State& state)
{
    const Deck& d = kDecks[state.range(0)];
    state.SetLabel(d.file);
    const std::string expected = std::to_string(kCards) + " cards, 0 findings\n";
    double check_total = 0, cat_total = 0, load_total = 0;
    long peak_kb = 0;
    for (auto _ : state) {
        const ProcessRun check = run_process({MKDECK_BINARY, "--check", d.file}, "findings.txt", 0);
        if (const std::string said = file_text("findings.txt"); said != expected)
            fail(std::string(d.file) + ": " + said.substr(0, 200));
        const ProcessRun cat = run_process({"cat", d.file}, "/dev/null", 0);
        state.SetIterationTime(check.seconds);
        check_total += check.seconds;
        cat_total += cat.seconds;
        peak_kb = std::max(peak_kb, check.peak_kb);
        load_total += load_average();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["cat_ms"] = cat_total / n * 1e3;
    state.counters["check_per_cat"] = check_total / cat_total;
    state.counters["peak_MB"] = static_cast<double>(peak_kb) / 1024;
    state.counters["load"] = load_total / n;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kCards * CARD_SIZE);
}
BENCHMARK(BM_CheckAgainstCat)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const std::filesystem::path dir = bench::enter_temp_dir("bench_check");

    for (int k = 1; k <= 5; ++k)
        std::ofstream(dos::host_name(document_name(k).c_str())) << "a document\n";
    for (const Deck& d : kDecks) {
        bench::write_records("bench_check", d.file, kCards, d.card);
        bench::cat_seconds(d.file);  // into the page cache
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
    return 0;
}
