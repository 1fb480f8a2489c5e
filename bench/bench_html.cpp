// The site of a deck as a user makes it: `mkdeck --html` in a fresh
// process on decks of 10,000 and 100,000 cards, against `cp -r` of the
// site it wrote, in the same iterations.  Writing the site should cost at
// most three times copying it: every page goes in place by rename and the
// whole site is synced once at its end, where the copy syncs nothing.
//
// Each card has Shift-JIS text as well as ASCII, a choice on to the next
// card and one back to the card at half its number, so that every card
// has cards that lead to it and its page draws a neighbourhood.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "bench_support.h"
#include "tools/deck.h"
#include "tools/deck_read.h"

namespace {

constexpr char kProgram[] = "bench_html";

void put(deck::Record& r, const card_field& f, const std::string& text)
{
    std::memset(r.data() + f.offset, 0, f.width);
    std::memcpy(r.data() + f.offset, text.data(), text.size());
}

std::string deck_file(long cards) { return "deck" + std::to_string(cards) + ".kun"; }

void write_deck(long cards)
{
    bench::write_records(kProgram, deck_file(cards).c_str(), cards, [cards](long n) {
        deck::Record r = deck::blank_record(n);
        put(r, CARD_FIELDS[1], "card " + std::to_string(n) + " \x88\xC4\x93\xE0");  // "guide" in kanji
        put(r, CARD_FIELDS[2], "96/12/20");
        put(r, next_card_field(1), deck::number_text(n == cards ? 1 : n + 1));
        put(r, text_line_field(1, 1), "\x8E\x9F\x82\xCC\x83\x4A\x81\x5B\x83\x68");  // "the next card"
        put(r, text_line_field(1, 2), "onward word" + std::to_string(n));
        put(r, next_card_field(2), deck::number_text(n / 2 + 1));
        put(r, text_line_field(2, 1), "back to the half");
        put(r, exe_name_field(2), "date");
        return r;
    });
}

void BM_SiteAgainstCopy(benchmark::State& state)
{
    const long cards = state.range(0);
    const std::string file = deck_file(cards), site = "site" + std::to_string(cards), copy = site + ".copy";
    double site_total = 0, copy_total = 0;
    for (auto _ : state) {
        std::filesystem::remove_all(site);
        std::filesystem::remove_all(copy);
        const double took = bench::process_seconds({MKDECK_BINARY, "--html", file, site}, "/dev/null", {"PATH=/usr/bin:/bin"}, 0);
        state.SetIterationTime(took);
        site_total += took;
        copy_total += bench::process_seconds({"cp", "-r", site, copy}, "/dev/null", {"PATH=/usr/bin:/bin"}, 0);
    }
    if (!std::filesystem::exists(site + "/" + deck::number_text(cards) + ".html"))
        bench::fail(kProgram, "the site has no page of its last card");
    const double n = static_cast<double>(state.iterations());
    state.counters["cp_r_ms"] = copy_total / n * 1e3;
    state.counters["site_per_cp_r"] = site_total / copy_total;
    state.counters["pages_per_s"] = static_cast<double>(cards) * n / site_total;
}
BENCHMARK(BM_SiteAgainstCopy)
    ->ArgName("cards")
    ->Arg(10'000)
    ->Arg(100'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench::enter_temp_dir(kProgram);
    for (const long cards : {10'000L, 100'000L})
        write_deck(cards);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
