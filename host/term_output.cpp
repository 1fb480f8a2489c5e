#include "host/term_output.h"

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "host/eawidth.h"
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

// Box characters whose stroke runs on to the right, and the stroke that
// carries it through the second column when the terminal draws them in one;
// without it a frame drawn on a narrow terminal would have gaps.
struct RightStroke {
    char32_t box, stroke;
};
constexpr RightStroke kRightStrokes[] = {
    {U'─', U'─'}, {U'┌', U'─'}, {U'└', U'─'}, {U'├', U'─'}, {U'┬', U'─'}, {U'┴', U'─'},
    {U'┼', U'─'}, {U'┠', U'─'}, {U'┰', U'─'}, {U'┸', U'─'}, {U'╂', U'─'},
    {U'━', U'━'}, {U'┏', U'━'}, {U'┗', U'━'}, {U'┣', U'━'}, {U'┳', U'━'}, {U'┻', U'━'},
    {U'╋', U'━'}, {U'┝', U'━'}, {U'┯', U'━'}, {U'┷', U'━'}, {U'┿', U'━'},
};

char32_t second_column_of(char32_t box)
{
    for (const RightStroke& r : kRightStrokes)
        if (r.box == box)
            return r.stroke;
    return U' ';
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
    std::optional<std::pair<int, int>> cursor;  // 0-based row and column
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

    // The shortest way to an absolute position from where the cursor is:
    // within its row a column address is enough.
    std::string move_bytes(int row, int col) const
    {
        std::string full = s.cup(row, col);
        if (s.hpa && cursor && cursor->first == row) {
            std::string in_row = s.hpa(col);
            if (in_row.size() < full.size())
                return in_row;
        }
        return full;
    }

    void move_to(int row, int col, std::string& out)
    {
        const std::pair<int, int> at{row, col};
        if (cursor == at)
            return;
        out += move_bytes(row, col);
        cursor = at;
    }

    // Draws [from, to) of `row` at the terminal's cursor.  After the last
    // column the terminal's cursor waits to wrap, a state terminals handle
    // differently, so its position counts as unknown.
    void draw(const Row& row, int r, int from, int to, std::string& out)
    {
        emit_glyphs(row, from, to, attr, out);
        if (to < kColumns)
            cursor = std::pair{r, to};
        else
            cursor.reset();
    }

    // Between two changed runs: rewriting the unchanged glyphs of the gap
    // can take fewer bytes than a cursor move, counting the attribute switch
    // that the next run needs either way.
    bool rewrite_is_cheaper(const Row& row, int r, int gap_from, int gap_to) const
    {
        std::string rewrite, jump = move_bytes(r, gap_to);
        std::optional<Video> through_gap = attr, over_gap = attr;
        emit_glyphs(row, gap_from, gap_to, through_gap, rewrite);
        switch_attr(through_gap, row[gap_to].attr, rewrite);
        switch_attr(over_gap, row[gap_to].attr, jump);
        return rewrite.size() < jump.size();
    }

    void draw_row(const Row& next, int r, std::string& out)
    {
        Row& old = front[r];
        const auto runs = changed_runs(old, next);
        for (std::size_t i = 0; i < runs.size(); ++i) {
            int from = runs[i].first;
            if (i > 0 && rewrite_is_cheaper(next, r, runs[i - 1].second, from))
                from = runs[i - 1].second;
            else
                move_to(r, from, out);
            draw(next, r, from, runs[i].second, out);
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
