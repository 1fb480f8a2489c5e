// The check of a card file of a million cards (660 MB), against the time
// `cat` takes to read the same file: reading the deck, sorting its places,
// checking every field's terminator and Shift-JIS and following every link
// from card 1 should cost at most three times reading the bytes.  Both read
// the file from the page cache.
//
// The deck is clean, so the check must find nothing; each card has Shift-JIS
// text as well as ASCII, and links on to the next card and back to card 1,
// so every card is reached through a chain a million cards long.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "tools/deck.h"
#include "tools/deck_check.h"
#include "tools/deck_read.h"

namespace {

constexpr long kCards = 1'000'000;
constexpr char kDeckFile[] = "million.kun";

[[noreturn]] void fail(const std::string& why) { bench::fail("bench_check", why); }

void put(deck::Record& r, const card_field& f, const std::string& text)
{
    std::memset(r.data() + f.offset, 0, f.width);
    std::memcpy(r.data() + f.offset, text.data(), text.size());
}

deck::Record card(long n)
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

void BM_CheckAgainstCat(benchmark::State& state)
{
    bench::time_against_cat(state, kDeckFile, "check_per_cat", kCards * CARD_SIZE, [] {
        const double begin = bench::now_seconds();
        std::string error;
        const auto file = deck::CardFile::open(kDeckFile, error);
        if (!file)
            fail(error);
        const std::vector<deck::Finding> findings = deck::check(*file, *deck::Documents::open(".", error));
        const double took = bench::now_seconds() - begin;
        if (!findings.empty())
            fail("the clean deck gave " + deck::finding_line(findings.front()));
        if (file->stored_count() != kCards)
            fail("the deck holds " + std::to_string(file->stored_count()) + " cards");
        return took;
    });
}
BENCHMARK(BM_CheckAgainstCat)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const std::filesystem::path dir = bench::enter_temp_dir("bench_check");

    bench::write_records("bench_check", kDeckFile, kCards, card);
    bench::cat_seconds(kDeckFile);  // into the page cache

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
    return 0;
}
