// The scan for the highest card number over a card file of a million cards
// (660 MB), against the time `cat` takes to read the same file: the scan
// should cost little more than reading the bytes.  Both read the file from
// the page cache.
//
// Before timing anything, the block scan is checked against a scan of one
// record after another on a smaller file of odd length and odd numbers;
// a difference aborts the run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "cards/FILE4.h"
#include "cards/cardfile.h"
#include "platform/dos.h"

namespace {

constexpr long kCards = 1'000'000;
constexpr char kBigFile[] = "million.kun";
constexpr char kOddFile[] = "odd.kun";

[[noreturn]] void fail(const std::string& why) { bench::fail("bench_scan", why); }

c_data record(long n)
{
    c_data c{};
    std::snprintf(c.CARD_NO, sizeof c.CARD_NO, "%07ld", n % 10'000'000);
    blank_card(&c);
    std::snprintf(c.TITLE, sizeof c.TITLE, "card %ld", n);
    return c;
}

// Writes `count` records numbered by `number(i)`, then `tail` bytes of one
// more, in large writes.
template <typename Number>
void write_deck(const char* name, long count, std::size_t tail, Number number)
{
    bench::write_records("bench_scan", name, count, [&](long n) { return record(number(n - 1)); }, tail);
}

void start_scan(const char* name)
{
    std::snprintf(file_name, sizeof file_name, "%s", name);
    MAX_CARD_NO = 0;
    std::strcpy(max_card_no, "0000000");
    std::strcpy(aaa, "0000001");
}

// The scan as it is defined: one read of a whole record after another into
// a cleared card buffer; a record cut short at the end is no card.
void scan_record_by_record(const char* name, std::int32_t* highest, c_data* card)
{
    const int fd = dos::open_rw(name);
    if (fd < 0)
        fail(std::string("cannot open ") + name);
    *highest = 0;
    *card = c_data{};
    c_data read{};
    while (read_record(fd, &read) == static_cast<int>(CARD_SIZE)) {
        *card = read;
        if (card_number(card->CARD_NO) > *highest)
            *highest = card_number(card->CARD_NO);
    }
    dos::close(fd);
}

void check_block_scan_against_reference()
{
    // Numbers that rise and fall, some that are no number, some negative,
    // and a last record cut to 123 bytes.
    write_deck(kOddFile, 12'345, 123, [](long i) { return (i * 7919) % 100'003; });
    {
        // Spoil a few numbers in place: text and a negative number.
        std::FILE* f = std::fopen(kOddFile, "r+b");
        for (long place : {17L, 4000L, 12'000L}) {
            std::fseek(f, place * CARD_SIZE, SEEK_SET);
            std::fwrite(place == 4000 ? "-999999" : "abcdefg", 1, 7, f);
        }
        std::fclose(f);
    }
    const c_data start = record(42);
    c_data expected;
    std::int32_t expected_highest;
    scan_record_by_record(kOddFile, &expected_highest, &expected);

    *CARD = start;
    start_scan(kOddFile);
    init_max();
    if (MAX_CARD_NO != expected_highest)
        fail("the block scan found " + std::to_string(MAX_CARD_NO) + ", one record after another " +
             std::to_string(expected_highest));
    if (std::memcmp(CARD, &expected, CARD_SIZE) != 0)
        fail("the block scan leaves another card in CARD than one record after another");
    std::filesystem::remove(kOddFile);
}

void BM_InitMaxAgainstCat(benchmark::State& state)
{
    bench::time_against_cat(state, kBigFile, "scan_per_cat", kCards * CARD_SIZE, [] {
        start_scan(kBigFile);
        const double begin = bench::now_seconds();
        init_max();
        const double scan = bench::now_seconds() - begin;
        if (MAX_CARD_NO != kCards)
            fail("the scan found " + std::to_string(MAX_CARD_NO));
        return scan;
    });
}
BENCHMARK(BM_InitMaxAgainstCat)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const std::filesystem::path dir = bench::enter_temp_dir("bench_scan");

    check_block_scan_against_reference();
    write_deck(kBigFile, kCards, 0, [](long i) { return i + 1; });
    bench::cat_seconds(kBigFile);  // into the page cache

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
    return 0;
}
