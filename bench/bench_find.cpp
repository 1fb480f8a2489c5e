// The title search over a card file of a million cards (660 MB) whose only
// hit is the last card, against the time `cat` takes to read the same file:
// the search should cost little more than reading the bytes.  Both read the
// file from the page cache.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "cards/FILE4.h"
#include "cardsel/INIT.h"
#include "cardsel/INP_KEY.h"
#include "cardsel/MSGOUT.h"

namespace {

constexpr long kCards = 1'000'000;
constexpr char kBigFile[] = "million.kun";

[[noreturn]] void fail(const std::string& why) { bench::fail("bench_find", why); }

// Titles of full length, so that every start position is tried; only the
// last card's holds the key.
c_data record(long n)
{
    c_data c{};
    std::snprintf(c.CARD_NO, sizeof c.CARD_NO, "%07ld", n);
    blank_card(&c);
    // "カードの題名　card" in Shift-JIS, written out so that this source needs
    // no Shift-JIS literals (it takes the clock of <chrono>).
    const char* title = "\x83\x4a\x81\x5b\x83\x68\x82\xcc\x91\xe8\x96\xbc\x81\x40 card";
    std::snprintf(c.TITLE, sizeof c.TITLE, "%-42s", n == kCards ? "the last card: needle" : title);
    return c;
}

char keys[3][43];

void start_search()
{
    std::strcpy(find_key_1, "NEEDLE");
    std::strcpy(find_key_2, "$$$$$$");
    std::strcpy(find_key_3, "$$$$$$");
    std::strcpy(aaa, "0000001");
}

void BM_FindProcAgainstCat(benchmark::State& state)
{
    bench::time_against_cat(state, kBigFile, "find_per_cat", kCards * CARD_SIZE, [] {
        start_search();
        const double begin = bench::now_seconds();
        find_proc();
        const double took = bench::now_seconds() - begin;
        if (MSG_CODE != MSG_FOUND || card_number(aaa) != kCards)
            fail(std::string("the search found ") + aaa);
        return took;
    });
}
BENCHMARK(BM_FindProcAgainstCat)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const std::filesystem::path dir = bench::enter_temp_dir("bench_find");
    std::snprintf(file_name, sizeof file_name, "%s", kBigFile);
    find_key_1 = keys[0];
    find_key_2 = keys[1];
    find_key_3 = keys[2];

    bench::write_records("bench_find", kBigFile, kCards, record);
    bench::cat_seconds(kBigFile);  // into the page cache

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
    return 0;
}
