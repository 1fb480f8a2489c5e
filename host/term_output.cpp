#include "host/term_output.h"

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "host/eawidth.h"
#include "host/two_columns.h"
#include "host/utf8.h"

namespace host {
namespace {

// What one terminal column shows.  A two-column glyph sits in its first
// column with `wide` set; its second column holds kContinuation.
constexpr char32_t kContinuation = 0;
// Only in the front: what the terminal shows here is not known.
constexpr char32_t kUnknown = 0xFFFFFFFF;

struct Glyph {
    char32_t ch = U' ';
    bool wide = false;
    Video attr = Video::normal;
    bool operator==(const Glyph&) const = default;
};

using Row = std::array<Glyph, kColumns>;

bool is_continuation(const Glyph& g) { return g.ch == kContinuation; }

// A blank in normal video: what an erase leaves on the terminal.
bool is_blank(const Glyph& g) { return g == Glyph{}; }

// The first column from which the row holds nothing but blanks.
int blank_tail(const Row& row)
{
    int x = kColumns;
    while (x > 0 && is_blank(row[x - 1]))
        --x;
    return x;
}

// A two-cell character always covers its two columns, whatever width the
// terminal gives it.
void pair_glyphs(const Cell& c, bool ambiguous_wide, Glyph* g)
{
    const Width w = east_asian_width(c.ch);
    if (w == Width::wide || (w == Width::ambiguous && ambiguous_wide)) {
        g[0] = {c.ch, true, c.video};
        g[1] = {kContinuation, false, c.video};
        return;
    }
    g[0] = {c.ch, false, c.video};
    g[1] = {w == Width::ambiguous ? second_column_of(c.ch) : U' ', false, c.video};
}

// A pair in the last column has no second column to cover and shows as a
// blank.
Row render_row(const Frame& frame, int y, bool ambiguous_wide)
{
    Row row;
    for (int x = 1; x <= kColumns;) {
        const Cell& c = frame.at(x, y);
        if (c.pair && x < kColumns) {
            pair_glyphs(c, ambiguous_wide, &row[x - 1]);
            x += 2;
        } else {
            row[x - 1] = {c.pair ? U' ' : c.ch, false, c.video};
            ++x;
        }
    }
    return row;
}

// The column ranges [from, to) where `next` differs from `front`.  A range
// never splits a two-column glyph, old or new: the new one is drawn whole,
// and writing over half of an old one blanks its other half on the terminal.
std::vector<std::pair<int, int>> changed_runs(const Row& front, const Row& next)
{
    const auto splits = [&](int x) { return is_continuation(front[x]) || is_continuation(next[x]); };
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < kColumns;) {
        if (front[x] == next[x]) {
            ++x;
            continue;
        }
        int from = x, to = x + 1;
        while (from > 0 && splits(from))
            --from;
        while (to < kColumns && (splits(to) || front[to] != next[to]))
            ++to;
        if (!runs.empty() && runs.back().second >= from)
            runs.back().second = to;
        else
            runs.emplace_back(from, to);
        x = to;
    }
    return runs;
}

}  // namespace

struct TermOutput::Impl {
    TermStrings s;
    bool ambiguous_wide;
    int rows;
    std::array<Row, kRows> front{};
    bool clear_pending = true;
    // What the terminal is known to be in; empty when it is not known.
    std::optional<Video> attr;
    using Position = std::pair<int, int>;  // 0-based row and column
    std::optional<Position> cursor;
    std::optional<bool> cursor_visible;

    // Switches the video attribute, on `state` and into `out`; reverse video
    // is ended with sgr0, as terminals have no "reverse off" everywhere.
    void switch_attr(std::optional<Video>& state, Video a, std::string& out) const
    {
        if (state == a)
            return;
        if (a == Video::reverse && !state)
            out += s.sgr0;
        out += a == Video::reverse ? s.rev : s.sgr0;
        state = a;
    }

    void emit_glyphs(const Row& row, int from, int to, std::optional<Video>& state,
                     std::string& out) const
    {
        for (int x = from; x < to; ++x) {
            const Glyph& g = row[x];
            if (is_continuation(g))
                continue;
            switch_attr(state, g.attr, out);
            append_utf8(out, g.ch);
        }
    }

    // The shortest way to a position from `from`, where the cursor stands
    // (empty when that is not known): an absolute address always works; to
    // a row a few below, steps down and a column address may be shorter,
    // and within the row a column address, a move to the right or a few
    // steps to the left.
    std::string move_bytes(const std::optional<Position>& from, int row, int col) const
    {
        std::string best = s.cup(row, col);
        const auto consider = [&best](std::string way) {
            if (way.size() < best.size())
                best = std::move(way);
        };
        if (from && row > from->first && !s.cud1.empty() && s.hpa) {
            const auto down = static_cast<std::size_t>(row - from->first);
            if (down * s.cud1.size() < best.size()) {
                std::string steps;
                for (std::size_t i = 0; i < down; ++i)
                    steps += s.cud1;
                consider(steps + s.hpa(col));
            }
        }
        if (from && from->first == row) {
            if (s.hpa)
                consider(s.hpa(col));
            if (s.cuf && col > from->second)
                consider(s.cuf(col - from->second));
            const auto back = static_cast<std::size_t>(from->second - col);
            if (!s.cub1.empty() && col < from->second && back * s.cub1.size() < best.size()) {
                std::string steps;
                for (std::size_t i = 0; i < back; ++i)
                    steps += s.cub1;
                consider(std::move(steps));
            }
        }
        return best;
    }

    void move_to(int row, int col, std::string& out)
    {
        const Position at{row, col};
        if (cursor == at)
            return;
        out += move_bytes(cursor, row, col);
        cursor = at;
    }

    // Writes the glyphs of [from, to) at the cursor.  After the last column
    // the terminal's cursor waits to wrap, a state terminals handle
    // differently, so its position counts as unknown.
    void write(const Row& row, int r, int from, int to, std::string& out)
    {
        emit_glyphs(row, from, to, attr, out);
        if (to < kColumns)
            cursor = Position{r, to};
        else
            cursor.reset();
    }

    // The blanks [b, e) of a run that ends at `to`, the cursor standing at b,
    // in the fewest bytes.  Erased cells take the terminal's current video
    // on some terminals, so normal video goes first.  Erasing to the end of
    // the row serves when nothing but blanks follow in the row (`tail` is
    // where they begin), and takes any later runs of the row with it: then
    // the row is done and the answer is true.  Otherwise the blanks are
    // erased for their own length, with a move past them when the run goes
    // on, or written.
    bool blank_out(const Row& row, int r, int b, int e, int to, int tail, bool more_runs, std::string& out)
    {
        const auto n = static_cast<std::size_t>(e - b);
        if (b >= tail && !s.el.empty() && (more_runs || s.el.size() < n)) {
            switch_attr(attr, Video::normal, out);
            out += s.el;
            return true;
        }
        const std::string erase = s.ech && n > 1 ? s.ech(static_cast<int>(n)) : std::string();
        const std::string skip = e < to ? move_bytes(Position{r, b}, r, e) : std::string();
        if (erase.empty() || erase.size() + skip.size() >= n) {
            write(row, r, b, e, out);
            return false;
        }
        switch_attr(attr, Video::normal, out);
        out += erase;
        out += skip;
        cursor = Position{r, e < to ? e : b};
        return false;
    }

    // Draws [from, to) of `row`, the cursor standing at `from`, in stretches
    // of glyphs and of blanks; says whether the rest of the row is done too.
    bool draw(const Row& row, int r, int from, int to, int tail, bool more_runs, std::string& out)
    {
        for (int x = from; x < to;) {
            int b = x;
            while (b < to && !is_blank(row[b]))
                ++b;
            write(row, r, x, b, out);
            if (b == to)
                break;
            int e = b;
            while (e < to && is_blank(row[e]))
                ++e;
            if (blank_out(row, r, b, e, to, tail, more_runs, out))
                return true;
            x = e;
        }
        return false;
    }

    // Between two changed runs: rewriting the unchanged glyphs of the gap
    // can take fewer bytes than a cursor move, counting the attribute switch
    // that the next run needs either way.  The run before the gap has left
    // the terminal in the video of its last cell, the cursor at the gap.
    bool rewrite_is_cheaper(const Row& row, int r, int gap_from, int gap_to) const
    {
        const std::optional<Video> after_run = row[gap_from - 1].attr;
        std::string rewrite, jump = move_bytes(Position{r, gap_from}, r, gap_to);
        std::optional<Video> through_gap = after_run, over_gap = after_run;
        emit_glyphs(row, gap_from, gap_to, through_gap, rewrite);
        switch_attr(through_gap, row[gap_to].attr, rewrite);
        switch_attr(over_gap, row[gap_to].attr, jump);
        return rewrite.size() < jump.size();
    }

    void draw_row(const Row& next, int r, std::string& out)
    {
        Row& old = front[r];
        const auto runs = changed_runs(old, next);
        const int tail = blank_tail(next);
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const int from = runs[i].first;
            int to = runs[i].second;
            while (i + 1 < runs.size() && rewrite_is_cheaper(next, r, to, runs[i + 1].first))
                to = runs[++i].second;
            move_to(r, from, out);
            if (draw(next, r, from, to, tail, i + 1 < runs.size(), out))
                break;
        }
        old = next;
    }

    void clear_terminal(std::string& out)
    {
        // Some terminals clear in the current colours, so normal video goes first.
        out += s.sgr0;
        out += s.clear;
        attr = Video::normal;
        cursor.reset();
        for (Row& row : front)
            row.fill(Glyph{});
        clear_pending = false;
    }

    void place_cursor(const Frame& frame, std::string& out)
    {
        if (!frame.cursor_shown) {
            // A hidden cursor's position does not show; it is placed when it appears.
            if (cursor_visible != false)
                out += s.civis;
            cursor_visible = false;
            return;
        }
        move_to(std::min(frame.cursor_y, rows) - 1, frame.cursor_x - 1, out);
        if (cursor_visible != true)
            out += s.cnorm;
        cursor_visible = true;
    }

    void forget_rows(int from, int to)
    {
        for (int r = from; r < to; ++r)
            front[r].fill(Glyph{kUnknown});
    }
};

namespace {

int checked_rows(int rows)
{
    if (rows < 1 || rows > kRows)
        throw std::invalid_argument("TermOutput: rows must be 1.." + std::to_string(kRows) +
                                    ", not " + std::to_string(rows));
    return rows;
}

}  // namespace

TermOutput::TermOutput(TermStrings strings, bool ambiguous_wide, int rows)
    : impl_(std::make_shared<Impl>())
{
    if (!strings.cup)
        throw std::invalid_argument("TermOutput: the terminal has no cursor addressing");
    impl_->s = std::move(strings);
    impl_->ambiguous_wide = ambiguous_wide;
    impl_->rows = checked_rows(rows);
}

void TermOutput::update(const Frame& frame, std::string& out)
{
    Impl& m = *impl_;
    if (m.clear_pending)
        m.clear_terminal(out);
    for (int r = 0; r < m.rows; ++r)
        m.draw_row(render_row(frame, r + 1, m.ambiguous_wide), r, out);
    for (int n = frame.bells; n > 0; --n)
        out += m.s.bel;
    m.place_cursor(frame, out);
}

void TermOutput::invalidate()
{
    impl_->clear_pending = true;
    impl_->attr.reset();
    impl_->cursor.reset();
    impl_->cursor_visible.reset();
}

// What was drawn under the other assumption may have pushed whole rows out
// of place, so every cell is drawn again (without clearing: no flicker).
void TermOutput::set_ambiguous_wide(bool wide)
{
    if (wide == impl_->ambiguous_wide)
        return;
    impl_->ambiguous_wide = wide;
    impl_->forget_rows(0, kRows);
}

// Rows that come into view have not been drawn for a while.
void TermOutput::set_rows(int rows)
{
    checked_rows(rows);
    if (rows > impl_->rows)
        impl_->forget_rows(impl_->rows, rows);
    impl_->rows = rows;
}

}  // namespace host
