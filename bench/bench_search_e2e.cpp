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
// stamped, so they do not lengthen the time measured.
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
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <wchar.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "cards/card.h"

namespace {

namespace fs = std::filesystem;

const char kKey1[] = "FATAL-Q9X";
const char kKey2[] = "PANIC#Z42";
constexpr int kRows = 25, kColumns = 80;
// How long the program must stay silent to be taken as waiting for a key.
constexpr int kQuietMs = 40;

std::string top_dir;

[[noreturn]] void fail(const std::string& why) { bench::fail("bench_search_e2e", why); }

// The sources are compiled for Shift-JIS; the terminal speaks UTF-8.
std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// ---------------------------------------------------------------------------
// The terminal: what the host terminal's control strings do to an xterm.

class Terminal {
public:
    Terminal() { clear(); }

    // Takes bytes from the program; answers to its requests collect in
    // `replies`.
    void feed(const char* bytes, std::size_t n)
    {
        pending_.append(bytes, n);
        std::size_t at = 0;
        while (at < pending_.size()) {
            const std::size_t used = step(at);
            if (used == 0)
                break;  // an unfinished sequence: wait for its rest
            at += used;
        }
        pending_.erase(0, at);
    }

    std::string take_replies() { return std::exchange(replies_, {}); }

    // The cells from (row, col) on, 1-based, as text.
    std::string text(int row, int col, int cells) const
    {
        std::string out;
        for (int c = col - 1; c < col - 1 + cells && c < kColumns; ++c)
            out += cells_[row - 1][c].glyph;
        return out;
    }
    bool reverse(int row, int col) const { return cells_[row - 1][col - 1].reverse; }
    bool contains(const std::string& text_utf8) const
    {
        for (int r = 1; r <= kRows; ++r)
            if (text(r, 1, kColumns).find(text_utf8) != std::string::npos)
                return true;
        return false;
    }

    // All the user sees: every cell with its video, the cursor.
    std::string snapshot() const
    {
        std::string out;
        for (const auto& row : cells_) {
            for (const Cell& c : row)
                out += (c.reverse ? "\x01" : "") + c.glyph;
            out += '\n';
        }
        return out + std::to_string(row_) + ";" + std::to_string(col_) + (cursor_shown_ ? " shown" : " hidden");
    }

    std::string dump() const
    {
        std::string out;
        for (int r = 1; r <= kRows; ++r)
            out += text(r, 1, kColumns) + "\n";
        return out;
    }

private:
    struct Cell {
        std::string glyph = " ";  // empty: the right half of a wide character
        bool reverse = false;
    };

    void clear()
    {
        for (auto& row : cells_)
            for (Cell& c : row)
                c = Cell{};
    }

    // Interprets what starts at `at`; the bytes used, 0 when incomplete.
    std::size_t step(std::size_t at)
    {
        const unsigned char c = static_cast<unsigned char>(pending_[at]);
        if (c == 0x1b)
            return escape(at);
        if (c < 0x20) {
            control(c);
            return 1;
        }
        const std::size_t len = c < 0x80 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
        if (at + len > pending_.size())
            return 0;
        put(pending_.substr(at, len));
        return len;
    }

    void control(unsigned char c)
    {
        if (c == '\r')
            col_ = 0;
        else if (c == '\n')
            row_ = std::min(row_ + 1, kRows - 1);
        else if (c == '\b')
            col_ = std::max(col_ - 1, 0);
    }

    std::size_t escape(std::size_t at)
    {
        if (at + 1 >= pending_.size())
            return 0;
        const char kind = pending_[at + 1];
        if (kind == '[') {
            for (std::size_t end = at + 2; end < pending_.size(); ++end) {
                const unsigned char f = static_cast<unsigned char>(pending_[end]);
                if (f >= 0x40 && f <= 0x7e) {
                    csi(pending_.substr(at + 2, end - at - 2), static_cast<char>(f));
                    return end - at + 1;
                }
            }
            return 0;
        }
        if (kind == ']') {  // an operating system command, up to BEL or ST
            for (std::size_t end = at + 2; end < pending_.size(); ++end) {
                if (pending_[end] == '\a')
                    return end - at + 1;
                if (pending_[end] == '\x1b' && end + 1 < pending_.size() && pending_[end + 1] == '\\')
                    return end - at + 2;
            }
            return 0;
        }
        if (kind == '(' || kind == ')')  // a character set: ASCII stays ASCII
            return at + 2 < pending_.size() ? 3 : 0;
        return 2;
    }

    void csi(const std::string& params, char final)
    {
        const bool private_mode = !params.empty() && params[0] == '?';
        std::vector<int> p;
        std::size_t i = private_mode ? 1 : 0;
        do {
            const std::size_t semi = params.find(';', i);
            const std::string part = params.substr(i, semi == std::string::npos ? std::string::npos : semi - i);
            p.push_back(part.empty() ? 0 : std::atoi(part.c_str()));
            i = semi == std::string::npos ? params.size() + 1 : semi + 1;
        } while (i <= params.size());
        const auto arg = [&p](std::size_t k, int otherwise) {
            return k < p.size() && p[k] != 0 ? p[k] : otherwise;
        };
        switch (final) {
        case 'H':
        case 'f':
            row_ = std::clamp(arg(0, 1) - 1, 0, kRows - 1);
            col_ = std::clamp(arg(1, 1) - 1, 0, kColumns - 1);
            break;
        case 'G':
            col_ = std::clamp(arg(0, 1) - 1, 0, kColumns - 1);
            break;
        case 'A': row_ = std::max(row_ - arg(0, 1), 0); break;
        case 'B': row_ = std::min(row_ + arg(0, 1), kRows - 1); break;
        case 'C': col_ = std::min(col_ + arg(0, 1), kColumns - 1); break;
        case 'D': col_ = std::max(col_ - arg(0, 1), 0); break;
        case 'J':
            if (p[0] == 2)
                clear();
            break;
        case 'K':
            for (int c = std::min(col_, kColumns - 1); c < kColumns; ++c)
                cells_[row_][c] = Cell{};
            break;
        case 'm':
            for (int v : p)
                reverse_ = v == 7 ? true : (v == 0 || v == 27) ? false : reverse_;
            break;
        case 'h':
        case 'l':
            if (private_mode && p[0] == 25)
                cursor_shown_ = final == 'h';
            break;
        case 'n':
            if (p[0] == 6)
                replies_ += "\x1b[" + std::to_string(row_ + 1) + ";" + std::to_string(std::min(col_, kColumns - 1) + 1) + "R";
            break;
        default:
            break;
        }
    }

    // A character at the cursor, in the columns this narrow terminal gives
    // it: East Asian wide characters take two, ambiguous ones one.
    void put(const std::string& glyph)
    {
        wchar_t wc = 0;
        std::mbstate_t mb{};
        const int width = std::mbrtowc(&wc, glyph.data(), glyph.size(), &mb) == glyph.size()
                              ? std::max(wcwidth(wc), 1)
                              : 1;
        if (col_ + width > kColumns) {
            col_ = 0;
            row_ = std::min(row_ + 1, kRows - 1);
        }
        cells_[row_][col_] = Cell{glyph, reverse_};
        if (width == 2)
            cells_[row_][col_ + 1] = Cell{"", reverse_};
        col_ += width;
    }

    Cell cells_[kRows][kColumns];
    int row_ = 0, col_ = 0;
    bool reverse_ = false, cursor_shown_ = true;
    std::string pending_, replies_;
};

// ---------------------------------------------------------------------------
// cardsel on a pseudo-terminal

class Session {
public:
    explicit Session(const std::string& dir)
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            fail("cannot open a pseudo-terminal");
        const std::string slave = ptsname(master_);
        winsize size{};
        size.ws_row = kRows;
        size.ws_col = kColumns;
        ioctl(master_, TIOCSWINSZ, &size);
        pid_ = fork();
        if (pid_ < 0)
            fail("cannot fork");
        if (pid_ == 0)
            run_program(slave, dir);
    }

    ~Session()
    {
        kill(pid_, SIGTERM);
        int status;
        waitpid(pid_, &status, 0);
        close(master_);
    }

    pid_t pid() const { return pid_; }
    const Terminal& terminal() const { return terminal_; }

    void send(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const ssize_t n = write(master_, bytes.data(), bytes.size());
            if (n <= 0)
                fail("cannot write to the pseudo-terminal");
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // Reads what comes within `timeout_ms` into the terminal, answering its
    // requests; false when nothing came.  `last_arrival` is the time the
    // last chunk was read.
    bool read_some(int timeout_ms)
    {
        pollfd fd{master_, POLLIN, 0};
        if (poll(&fd, 1, timeout_ms) <= 0)
            return false;
        char buf[1 << 16];
        const ssize_t n = read(master_, buf, sizeof buf);
        last_arrival_ = bench::now_seconds();
        if (n <= 0)
            fail("cardsel left the terminal:\n" + terminal_.dump());
        terminal_.feed(buf, static_cast<std::size_t>(n));
        if (const std::string replies = terminal_.take_replies(); !replies.empty())
            send(replies);
        return true;
    }

    double last_arrival() const { return last_arrival_; }

    void wait_for(const std::string& what, const std::function<bool(const Terminal&)>& shown)
    {
        const double deadline = bench::now_seconds() + 60;
        while (!shown(terminal_)) {
            if (bench::now_seconds() > deadline)
                fail("no " + what + " on the screen:\n" + terminal_.dump());
            read_some(100);
        }
    }

    // Reads until nothing has come for kQuietMs; true when anything came.
    bool wait_quiet()
    {
        bool any = false;
        while (read_some(kQuietMs))
            any = true;
        return any;
    }

private:
    [[noreturn]] void run_program(const std::string& slave, const std::string& dir)
    {
        setsid();
        const int fd = open(slave.c_str(), O_RDWR);
        if (fd < 0)
            _exit(126);
        ioctl(fd, TIOCSCTTY, 0);
        dup2(fd, 0);
        dup2(fd, 1);
        dup2(fd, 2);
        if (fd > 2)
            close(fd);
        close(master_);
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        const char* home = getenv("HOME");
        std::string env_home = std::string("HOME=") + (home ? home : "/");
        char term[] = "TERM=xterm-256color", lang[] = "LANG=C.UTF-8", path[] = "PATH=/usr/bin:/bin",
             shell[] = "SHELL=/bin/sh";
        char* envp[] = {term, lang, path, shell, env_home.data(), nullptr};
        char binary[] = CARDSEL_BINARY;
        char* argv[] = {binary, nullptr};
        execve(binary, argv, envp);
        _exit(127);
    }

    int master_ = -1;
    pid_t pid_ = -1;
    double last_arrival_ = 0;
    Terminal terminal_;
};

// ---------------------------------------------------------------------------
// The files

// One card, "Log search card", whose first choice holds the two keys.
void write_deck(const fs::path& file)
{
    c_data card = blank_card_numbered(1);
    const auto set = [](char* field, std::size_t size, const char* text) {
        std::memset(field, 0, size);
        std::snprintf(field, size, "%s", text);
    };
    set(card.TITLE, sizeof card.TITLE, "Log search card");
    set(card.TEXT_CARD11, sizeof card.TEXT_CARD11, kKey1);
    set(card.TEXT_CARD12, sizeof card.TEXT_CARD12, kKey2);
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr || std::fwrite(&card, sizeof card, 1, out) != 1 || std::fclose(out) != 0)
        fail("cannot write " + file.string());
}

// Log lines of about 100 bytes; one in about 200,000 holds one of the keys,
// and `every` > 0 puts key 1 on every every-th line as well.
std::string log_text(std::size_t bytes, unsigned long long seed, long every = 0)
{
    static const char* const paths[] = {"/api/v1/items", "/api/v1/users", "/static/app.js", "/health", "/login"};
    static const char* const levels[] = {"INFO", "INFO", "INFO", "WARN", "DEBUG"};
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    std::string text;
    text.reserve(bytes + 256);
    char line[256];
    for (long n = 0; text.size() < bytes; ++n) {
        const unsigned long long r = next();
        const char* key = (every > 0 && n % every == every / 2) || r % 200000 == 1 ? kKey1
                          : r % 200000 == 2                                       ? kKey2
                                                                                  : "";
        std::snprintf(line, sizeof line, "2026-12-20T08:%02ld:%02ld.%03ld %s worker-%llu %s GET %s status=%llu %s took=%llums\n",
                      n / 60000 % 60, n / 1000 % 60, n % 1000, levels[r % 5], r % 16, key, paths[(r >> 8) % 5],
                      200 + (r >> 16) % 4, key[0] ? "retry" : "ok", (r >> 24) % 500);
        text += line;
    }
    return text;
}

void write_file(const fs::path& file, const std::string& text)
{
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out) != 0)
        fail("cannot write " + file.string());
}

std::vector<std::string> files_of(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    return names;
}

// ---------------------------------------------------------------------------
// The search through the program

// The start-up road to the card screen.
void start_up(Session& s)
{
    s.wait_for("banner", [](const Terminal& t) { return t.contains(utf8(u8"ＱＵＩＬＶＡＲ")); });
    s.send(" ");
    s.wait_for("name field", [](const Terminal& t) { return t.reverse(11, 21); });
    s.send("deck\r");
    s.wait_for("editor field", [](const Terminal& t) { return t.text(14, 21, 4) == "TYPE" && t.reverse(14, 21); });
    s.send("\r");
    s.wait_for("card screen", [](const Terminal& t) { return t.contains("Log search card"); });
    s.wait_quiet();
}

// "S" and the dialog up to its last field, the report file, which keeps its
// default name; returns when the program waits there for a key.
void open_dialog(Session& s, const std::string& dir)
{
    s.send("S");
    s.wait_for("key field", [](const Terminal& t) { return t.contains(utf8(u8"ＬＯＧ")) && t.reverse(7, 23); });
    s.send("\r\r");
    s.wait_for("directory field", [](const Terminal& t) { return t.reverse(11, 25); });
    s.send(dir + "\r");
    s.wait_for("report field", [](const Terminal& t) { return t.reverse(13, 25) && !t.reverse(11, 25); });
    s.wait_quiet();
}

struct Timing {
    double first_byte;  // to the first byte sent back (the walk's progress)
    double card_screen; // to the last byte of the card screen
};

// The report field's Enter; the seconds to the first byte back and to the
// last byte of `card_screen`.
Timing search(Session& s, const std::string& card_screen)
{
    const double begin = bench::now_seconds();
    s.send("\r");
    const double deadline = begin + 120;
    double first = 0;
    while (s.terminal().snapshot() != card_screen) {
        if (bench::now_seconds() > deadline)
            fail("the card screen did not come back:\n" + s.terminal().dump());
        if (s.read_some(100) && first == 0)
            first = s.last_arrival() - begin;
    }
    const double end = s.last_arrival();
    if (s.wait_quiet()) {
        if (s.terminal().snapshot() != card_screen)
            fail("the screen changed after the card screen:\n" + s.terminal().dump());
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
    std::vector<std::string> rg = {"rg", "-F", "-c", "-e", kKey1, "-e", kKey2};
    std::vector<std::string> grep = {"grep", "-F", "-c", "-e", kKey1, "-e", kKey2};
    rg.insert(rg.end(), c.files.begin(), c.files.end());
    grep.insert(grep.end(), c.files.begin(), c.files.end());
    const std::vector<std::string> env = {"PATH=/usr/bin:/bin"}, c_env = {"LC_ALL=C", "PATH=/usr/bin:/bin"};

    Session session(top_dir);
    start_up(session);
    // The first search of the process, untimed, shows the card screen that
    // every search ends in.
    fs::remove(report);
    open_dialog(session, c.dir);
    const double first = bench::now_seconds();
    session.send("\r");
    session.wait_for("card screen", [](const Terminal& t) { return t.contains("Log search card"); });
    session.wait_quiet();
    const double first_seconds = session.last_arrival() - first;
    const std::string card_screen = session.terminal().snapshot();
    if (!fs::exists(report) || fs::file_size(report) == 0)
        fail("the search wrote no report");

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
    char tmpl[] = "/tmp/e2esearch.XXXXXX";
    if (mkdtemp(tmpl) == nullptr)
        fail("cannot make a temporary directory");
    top_dir = tmpl;
    write_deck(fs::path(top_dir) / "deck.kun");

    big_case.dir = top_dir + "/logs";
    fs::create_directory(big_case.dir);
    for (int f = 0; f < 16; ++f)
        write_file(big_case.dir + "/app" + std::to_string(10 + f) + ".log",
                   log_text(std::size_t{64} << 20, 88172645463325252ull + static_cast<unsigned>(f)));
    big_case.files = files_of(big_case.dir);

    small_case.dir = top_dir + "/small";
    fs::create_directory(small_case.dir);
    std::string small = log_text(1 << 20, 7, 50);
    std::size_t at = 0;
    for (int line = 0; line < 100; ++line)
        at = small.find('\n', at) + 1;
    write_file(small_case.dir + "/app.log", small.substr(0, at));
    small_case.files = files_of(small_case.dir);

    // Into the page cache.
    for (const std::string& f : big_case.files)
        bench::cat_seconds(f.c_str());

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(top_dir);
    return 0;
}
