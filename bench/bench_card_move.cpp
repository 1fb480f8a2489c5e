// From a key to the repainted terminal for a card move in the standard view,
// up through a deck and back, on four decks: 500 cards filled in as people
// do, the demo deck (built afresh from demo/demo.txt, not the user's copy),
// 500 blank cards, between which only the card number changes, and 500
// cards made from a few template sentences, which share most of their
// words.  The host terminal's output layer draws into a string instead of a
// terminal; beside it, in the same run, a second output layer clears and
// redraws the whole screen every time, as a baseline.
//
// Reported: the median and 99th percentile of the time from the key to the
// finished update, the bytes written per move against the bytes of the
// cells that changed and against those bytes with the moves to them, and
// the same for the baseline.  For moves that change only a few cells, the
// most bytes written beyond the changed cells' bytes plus one cursor
// address per run of changed cells.  A full clear between two card screens
// is counted; it must stay 0.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <time.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "console/CGETCH.h"
#include "cards/FILE4.h"
#include "cardsel/SCREEN.h"
#include "cardsel/SELMAIN.h"
#include "cardsel/SHOW.h"
#include "host/term_output.h"
#include "tools/deck_parse.h"
#include "platform/keybios.h"
#include "platform/machine.h"
#include "platform/screen_frame.h"
#include "platform/sjis.h"
#include "platform/textscreen.h"

namespace {

// <chrono> cannot be compiled with the Shift-JIS execution character set, so
// the monotonic clock is read directly.
double now_us()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

struct MovesDone {};

// What terminfo gives for xterm and tmux.
host::TermStrings xterm_strings()
{
    host::TermStrings t;
    t.cup = [](int row, int col) {
        char s[32];
        std::snprintf(s, sizeof s, "\x1b[%d;%dH", row + 1, col + 1);
        return std::string(s);
    };
    t.hpa = [](int col) { return "\x1b[" + std::to_string(col + 1) + "G"; };
    t.cuf = [](int n) { return "\x1b[" + std::to_string(n) + "C"; };
    t.cub1 = "\b";
    t.cud1 = "\n";
    t.ech = [](int n) { return "\x1b[" + std::to_string(n) + "X"; };
    t.el = "\x1b[K";
    t.clear = "\x1b[H\x1b[2J";
    t.sgr0 = "\x1b[m";
    t.rev = "\x1b[7m";
    t.civis = "\x1b[?25l";
    t.cnorm = "\x1b[?12l\x1b[?25h";
    t.bel = "\a";
    return t;
}

void fill(char* field, std::size_t width, const std::string& text)
{
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), std::min(text.size(), width - 1));
}

// 500 cards written the way people fill them in: a title, a few choices
// with one or two lines of text each, some with a document or a command,
// the last choices often left blank.  The texts come from a pool, picked by
// a fixed pseudo-random sequence, so neighbouring cards differ as real ones
// do rather than in a digit or two.
void write_deck(const char* path, bool blank)
{
    static const char* const titles[] = {
        "はじめに", "操作の案内", "カードの読み方", "選択肢のたどり方", "ページの送り方",
        "履歴で戻る", "☆印の動かし方", "カードを記憶する", "カードを編集する", "文書を参照する",
        "コマンドを実行する", "終了のしかた", "よくある質問", "用語集", "設定について",
        "ファイルの仕組み", "番号の付け方", "空きカード", "検索の使い方", "一覧表示",
    };
    static const char* const lines[] = {
        "次のカードへ進みます", "前のカードに戻って確かめます", "操作の手順を順に説明します",
        "数字キーで選択肢を選びます", "ＲＯＬＬ　ＵＰで次の番号へ", "ｆ７で一つ前に戻ります",
        "↑↓キーで☆印が動きます", "ｆ２でこのカードを記憶します", "ｆ３で各項目を編集できます",
        "文書はｆ４で表示されます", "コマンドはｆ５で実行されます", "詳しくは用語集をご覧ください",
        "Enter accepts the field", "番号は５００まで使えます", "空いた番号は空白カードで埋まります",
        "登録名がファイル名になります", "一覧はＬキーで表示します", "検索はＦキーから始めます",
        "ﾊﾝｶｸ ｶﾅ ﾓ ﾂｶｴﾏｽ", "日付は記憶したときに入ります",
    };
    static const char* const docs[] = {"guide.txt", "keys.doc", "faq.txt", "readme.man", ""};
    static const char* const commands[] = {"date", "ls -l", "pwd", "cal", ""};
    unsigned seed = 12345;
    const auto pick = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    std::FILE* f = std::fopen(path, "wb");
    for (int n = 1; n <= 500; ++n) {
        if (blank) {
            c_data c;
            std::memset(&c, 0, sizeof c);
            char number[8];
            std::snprintf(number, sizeof number, "%07d", n);
            blank_card_of(&c, number);
            std::fwrite(&c, sizeof c, 1, f);
            continue;
        }
        c_data c;
        std::memset(&c, 0, sizeof c);
        std::snprintf(c.CARD_NO, sizeof c.CARD_NO, "%07d", n);
        blank_card(&c);
        fill(c.TITLE, sizeof c.TITLE, titles[pick(20)]);
        fill(c.MOD_YMD, sizeof c.MOD_YMD, "26/12/" + std::to_string(10 + pick(20)));
        char* texts[] = {c.TEXT_CARD11, c.TEXT_CARD12, c.TEXT_CARD21, c.TEXT_CARD22, c.TEXT_CARD31,
                         c.TEXT_CARD32, c.TEXT_CARD41, c.TEXT_CARD42, c.TEXT_CARD51, c.TEXT_CARD52};
        char* names[] = {c.DOC_NAME01, c.EXE_NAME01, c.DOC_NAME02, c.EXE_NAME02, c.DOC_NAME03,
                         c.EXE_NAME03, c.DOC_NAME04, c.EXE_NAME04, c.DOC_NAME05, c.EXE_NAME05};
        char* nexts[] = {c.NEXT_CARD1, c.NEXT_CARD2, c.NEXT_CARD3, c.NEXT_CARD4, c.NEXT_CARD5};
        const unsigned choices = 2 + pick(4);
        for (unsigned k = 0; k < choices; ++k) {
            fill(texts[2 * k], 43, lines[pick(20)]);
            if (pick(2))
                fill(texts[2 * k + 1], 43, lines[pick(20)]);
            fill(names[2 * k], 13, docs[pick(5)]);
            fill(names[2 * k + 1], 13, commands[pick(5)]);
            std::snprintf(nexts[k], 8, "%07u", 1 + pick(500));
        }
        std::fwrite(&c, sizeof c, 1, f);
    }
    std::fclose(f);
}

// 500 cards made from templates, as decks of a kind often are: every title
// and choice is one of a few sentences ("…の…を見る") with one or two words
// put in, so neighbouring cards share most of their words and differ in
// short stretches between them.
void write_template_deck(const char* path)
{
    static const char* const places[] = {"東京", "大阪", "札幌", "那覇", "横浜", "神戸", "京都", "仙台"};
    static const char* const things[] = {"天気", "地図", "路線図", "観光案内", "宿", "行事", "歴史", "名物"};
    static const char* const sentences[] = {"%sの%sを見る", "%sの%sを調べる", "%sで%sを探す", "%sの%sに戻る"};
    unsigned seed = 4711;
    const auto pick = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    const auto sentence = [&](char* field, std::size_t width) {
        char text[64];
        std::snprintf(text, sizeof text, sentences[pick(4)], places[pick(8)], things[pick(8)]);
        fill(field, width, text);
    };
    std::FILE* f = std::fopen(path, "wb");
    for (int n = 1; n <= 500; ++n) {
        c_data c;
        std::memset(&c, 0, sizeof c);
        std::snprintf(c.CARD_NO, sizeof c.CARD_NO, "%07d", n);
        blank_card(&c);
        sentence(c.TITLE, sizeof c.TITLE);
        fill(c.MOD_YMD, sizeof c.MOD_YMD, "26/12/" + std::to_string(10 + pick(20)));
        char* texts[] = {c.TEXT_CARD11, c.TEXT_CARD21, c.TEXT_CARD31, c.TEXT_CARD41, c.TEXT_CARD51};
        char* docs[] = {c.DOC_NAME01, c.DOC_NAME02, c.DOC_NAME03, c.DOC_NAME04, c.DOC_NAME05};
        char* nexts[] = {c.NEXT_CARD1, c.NEXT_CARD2, c.NEXT_CARD3, c.NEXT_CARD4, c.NEXT_CARD5};
        for (int k = 0; k < 5; ++k) {
            sentence(texts[k], 43);
            char doc[16];
            std::snprintf(doc, sizeof doc, "guide%02u.txt", pick(40));
            fill(docs[k], 13, doc);
            std::snprintf(nexts[k], 8, "%07u", 1 + pick(500));
        }
        std::fwrite(&c, sizeof c, 1, f);
    }
    std::fclose(f);
}

// The demo deck, from its description in the source tree.
bool write_demo_deck(const char* path)
{
    std::FILE* in = std::fopen(SOURCE_DIR "/demo/demo.txt", "rb");
    if (!in)
        return false;
    std::string text;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;)
        text.append(buf, n);
    std::fclose(in);
    const deck::ParseResult deck = deck::parse(text);
    if (deck.error)
        return false;
    std::FILE* out = std::fopen(path, "wb");
    const std::string bytes = deck.bytes();
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    return true;
}

// What changed between two screens: the bytes of the characters in the
// cells that differ (what a perfect output layer would have to send at the
// least), how many cells, and the bytes of one cursor address to the start
// of each run of changed cells.  `with_moves` adds to the changed bytes a
// simple reckoning of what reaching each run takes: from the end of the run
// before it in its row the shorter of the shortest move there (address,
// column address, move right) and the unchanged cells rewritten; an address
// for a row's first run.  An output layer that erases blanks, steps down or
// finds the cursor in the row already can write less; one that writes more
// spends it on attribute switches, the cursor, or moves it could spare.
struct Change {
    std::size_t bytes = 0, cells = 0, run_moves = 0, with_moves = 0;
};

Change changed_cells(const pc::TextScreen& before, const pc::TextScreen& after, const host::TermStrings& strings)
{
    Change change;
    for (int y = 1; y <= pc::kRows; ++y) {
        bool in_run = false;
        int run_end = -1;             // the column after the row's last changed cell
        std::size_t gap_bytes = 0;    // the unchanged cells' bytes since then
        for (int x = 1; x <= pc::kColumns; ++x) {
            const pc::Cell& c = after.at(x, y);
            const bool pair = c.half == pc::Half::lead && x < pc::kColumns;
            const bool changed = !(c == before.at(x, y)) || (pair && !(after.at(x + 1, y) == before.at(x + 1, y)));
            const std::uint16_t code = pair ? (c.byte << 8 | after.at(x + 1, y).byte) : c.byte;
            const char32_t u = c.half == pc::Half::lone ? U' ' : sjis::to_unicode(code);
            const std::size_t bytes = sjis::utf8(u ? u : U' ').size();
            if (changed) {
                change.bytes += bytes;
                change.cells += pair ? 2 : 1;
                if (!in_run) {
                    const std::size_t address = strings.cup(y - 1, x - 1).size();
                    change.run_moves += address;
                    change.with_moves += run_end < 0 ? address
                                                : std::min({address, gap_bytes, strings.hpa(x - 1).size(),
                                                            strings.cuf(x - run_end).size()});
                }
                run_end = pair ? x + 1 : x;
                gap_bytes = 0;
            } else {
                gap_bytes += bytes;
            }
            in_run = changed;
            if (pair)
                ++x;
        }
    }
    change.with_moves += change.bytes;
    return change;
}

// A change of at most this many cells counts as a few cells.
constexpr std::size_t kFewCells = 8;

enum Deck { kFilledIn, kDemo, kBlank, kTemplate };

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * (v.size() - 1))];
}

void BM_CardMove(benchmark::State& state)
{
    const bool ambiguous_wide = state.range(0) != 0;
    const auto kind = static_cast<Deck>(state.range(1));
    char tmpl[] = "/tmp/cardbench.XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const auto old_dir = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    if (kind == kDemo) {
        if (!write_demo_deck("bench.kun")) {
            state.SkipWithError("cannot build the demo deck from demo/demo.txt");
            return;
        }
    } else if (kind == kTemplate) {
        write_template_deck("bench.kun");
    } else {
        write_deck("bench.kun", kind == kBlank);
    }
    std::snprintf(file_name, sizeof file_name, "bench.kun");
    MAX_CARD_NO = 0;
    std::strcpy(aaa, "0000001");
    init_max();

    const host::TermStrings strings = xterm_strings();
    host::TermOutput term(strings, ambiguous_wide);
    host::TermOutput baseline(strings, ambiguous_wide);

    for (auto _ : state) {
        std::strcpy(aaa, "0000001");
        read_card_data();
        for (char* n : {OLD_NO1, OLD_NO2, OLD_NO3, OLD_NO4, OLD_NO5})
            std::strcpy(n, "0000001");
        pc::text_screen().clear();
        std::string out;
        disp_screen(MODE_STANDARD);
        flash_datas(30, CARD);
        host::Frame frame;
        pc::draw_frame(pc::text_screen(), frame);
        term.update(frame, out);

        const int moves = 2000;
        std::vector<double> micros, redraw_micros;
        micros.reserve(moves);
        redraw_micros.reserve(moves);
        std::size_t written = 0, changed = 0, with_moves = 0, baseline_written = 0, clears = 0, few_cell_moves = 0;
        long few_cell_worst_excess = -1000000;
        // Up through the deck and back, card 1 to the highest and down again.
        const int steps = std::max(1, static_cast<int>(MAX_CARD_NO) - 1);
        pc::TextScreen previous = pc::text_screen();
        double start = 0;
        int done = 0;

        // Each time the view asks for a key, the screen it painted is sent
        // out; then the next key is pressed: up through the deck and back.
        pc::kb_set_idle([&] {
            out.clear();
            const double update_start = now_us();
            pc::draw_frame(pc::text_screen(), frame);
            term.update(frame, out);
            const double stop = now_us();
            if (done == 3 && std::getenv("DUMP_UPDATE")) {
                std::string v;
                for (unsigned char ch : out)
                    v += ch == 0x1b ? std::string("\\e") : std::string(1, ch);
                std::fprintf(stderr, "%s\n", v.c_str());
            }
            if (done > 0) {
                micros.push_back(stop - start);
                written += out.size();
                const Change change = changed_cells(previous, pc::text_screen(), strings);
                changed += change.bytes;
                with_moves += change.with_moves;
                if (change.cells <= kFewCells) {
                    ++few_cell_moves;
                    const long excess = long(out.size()) - long(change.bytes + change.run_moves);
                    few_cell_worst_excess = std::max(few_cell_worst_excess, excess);
                }
                if (out.find(strings.clear) != std::string::npos)
                    ++clears;
                // The baseline is timed apart: the same key-to-screen road
                // with a full redraw in place of the update above.
                std::string full;
                const double redraw_start = now_us();
                baseline.invalidate();
                baseline.update(frame, full);
                redraw_micros.push_back(micros.back() - (stop - update_start) + (now_us() - redraw_start));
                baseline_written += full.size();
            }
            previous = pc::text_screen();
            if (done++ == moves)
                throw MovesDone{};
            const bool up = (done / steps) % 2 == 0;
            pc::kb_push({static_cast<std::uint8_t>(up ? 0x36 : 0x37), 0});
            start = now_us();
        });
        try {
            for (;;) {
                disp_screen(MODE_STANDARD);
                show_config_data();
            }
        } catch (const MovesDone&) {
        }
        pc::kb_set_idle(nullptr);

        state.counters["median_us"] = percentile(micros, 0.5);
        state.counters["p99_us"] = percentile(micros, 0.99);
        state.counters["bytes_per_move"] = double(written) / moves;
        state.counters["changed_cell_bytes_per_move"] = double(changed) / moves;
        state.counters["ratio_to_changed"] = double(written) / double(changed);
        state.counters["changed_and_moves_bytes_per_move"] = double(with_moves) / moves;
        state.counters["ratio_to_changed_and_moves"] = double(written) / double(with_moves);
        state.counters["redraw_bytes_per_move"] = double(baseline_written) / moves;
        state.counters["redraw_median_us"] = percentile(redraw_micros, 0.5);
        state.counters["redraw_p99_us"] = percentile(redraw_micros, 0.99);
        state.counters["full_clears"] = double(clears);
        state.counters["few_cell_moves"] = double(few_cell_moves);
        if (few_cell_moves > 0)
            state.counters["few_cell_worst_excess"] = double(few_cell_worst_excess);
    }
    std::filesystem::current_path(old_dir);
    std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_CardMove)
    ->ArgsProduct({{0, 1}, {kFilledIn, kDemo, kBlank, kTemplate}})
    ->ArgNames({"ambiguous_wide", "deck"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
