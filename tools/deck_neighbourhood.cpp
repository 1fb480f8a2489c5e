/*
 * Builds one SVG string by appending shapes at computed coordinates. neighbourhood_svg first
 * counts the rows of both side columns, since the taller one sets the height and the centring that
 * row_y gives to the columns. Each side row then appends its line before its box, and the middle
 * box comes last. Numbers and titles from the caller pass through html_escape in box on their way
 * into the markup.
 */
#include "tools/deck_neighbourhood.h"

#include <algorithm>

#include "tools/deck_html.h"
#include "tools/site_texts.h"

namespace deck {
namespace {

// The grid in pixels of the drawing's own coordinates; the page scales the
// whole to its width.  A box holds a title of 42 columns at 11 pixels.
constexpr int kBoxWidth = 250, kBoxHeight = 40, kRowGap = 10, kColumnGap = 60, kMargin = 4;
// The left edges come to 4, 4 + 250 + 60 = 314 and 4 + 2 * 310 = 624, which makes the drawing 624
// + 250 + 4 = 878 wide.
constexpr int kColumnX[] = {kMargin, kMargin + kBoxWidth + kColumnGap, kMargin + 2 * (kBoxWidth + kColumnGap)};
constexpr int kWidth = kColumnX[2] + kBoxWidth + kMargin;

constexpr const char* kCircled[] = {"", "①", "②", "③", "④", "⑤"};

int row_y(int row, int rows_in_column, int rows)
{
    // A column is moved down by half the rows it lacks. With 2 of 5 rows, row 0 starts at 4 + 3 *
    // 50 / 2 = 79.
    return kMargin + row * (kBoxHeight + kRowGap) + (rows - rows_in_column) * (kBoxHeight + kRowGap) / 2;
}

std::string num(int v) { return std::to_string(v); }

// One box: a link to the card's page when there is one, dashed when the
// card is not stored, drawn stronger for the card of the page.
std::string box(const NeighbourBox& b, int x, int y, bool the_card)
{
    // the_card is tested before href, so the middle box keeps its strong, solid outline even with
    // an empty href.
    const std::string stroke = the_card ? "#333" : b.href.empty() ? "#999" : "#777";
    std::string out = "<rect x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(kBoxWidth) +
                      "\" height=\"" + num(kBoxHeight) + "\" rx=\"5\" fill=\"" +
                      (the_card ? "#eef3fb" : "#fff") + "\" stroke=\"" + stroke + "\"" +
                      (the_card ? " stroke-width=\"2\"" : "") +
                      (b.href.empty() && !the_card ? " stroke-dasharray=\"4 3\"" : "") + "/>";
    out += "<text x=\"" + num(x + 8) + "\" y=\"" + num(y + 16) + "\" font-size=\"12\" fill=\"#555\">" +
           html_escape(b.number) + "</text>";
    out += "<text x=\"" + num(x + 8) + "\" y=\"" + num(y + 32) + "\" font-size=\"11\">" +
           html_escape(b.title) + "</text>";
    out += "<title>" + html_escape(b.number + (b.title.empty() ? "" : " " + b.title)) + "</title>";
    if (!b.href.empty() && !the_card)
        return "<a href=\"" + html_escape(b.href) + "\">" + out + "</a>\n";
    return out + "\n";
}

std::string line(int x1, int y1, int x2, int y2, bool arrow)
{
    return "<line x1=\"" + num(x1) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x2) + "\" y2=\"" + num(y2) +
           "\" stroke=\"#999\"" + (arrow ? " marker-end=\"url(#lead)\"" : "") + "/>\n";
}

}  // namespace

std::string neighbourhood_svg(const Neighbourhood& n)
{
    const int left = static_cast<int>(n.from.size()) + (n.more_from > 0 ? 1 : 0);
    const int right = static_cast<int>(n.to.size());
    // The 1 keeps a row for the middle card when both sides are empty; 0 rows would give a height
    // of 8 - 10 = -2.
    const int rows = std::max({left, right, 1});
    const int height = 2 * kMargin + rows * (kBoxHeight + kRowGap) - kRowGap;
    const int card_y = row_y(0, 1, rows);
    const int card_mid = card_y + kBoxHeight / 2;

    std::string out = "<svg class=\"neighbourhood\" viewBox=\"0 0 " + num(kWidth) + " " + num(height) +
                      "\" role=\"img\" aria-label=\"" + html_escape(kSiteTexts.neighbourhood) +
                      "\" font-family=\"sans-serif\">\n"
                      "<defs><marker id=\"lead\" viewBox=\"0 0 10 10\" refX=\"10\" refY=\"5\" markerWidth=\"7\" "
                      "markerHeight=\"7\" orient=\"auto\"><path d=\"M0 0L10 5L0 10z\" fill=\"#999\"/></marker></defs>\n";
    for (int i = 0; i < left; ++i) {
        const int y = row_y(i, left, rows);
        out += line(kColumnX[0] + kBoxWidth, y + kBoxHeight / 2, kColumnX[1], card_mid, true);
        if (i < static_cast<int>(n.from.size())) {
            out += box(n.from[i], kColumnX[0], y, false);
        } else {
            // Reached only in the extra row that left counts when more_from is above 0; the
            // sentence takes the number's place and the title stays empty.
            const NeighbourBox more{filled(kSiteTexts.more_from, {std::to_string(n.more_from)}), "", n.more_href};
            out += box(more, kColumnX[0], y, false);
        }
    }
    for (int i = 0; i < right; ++i) {
        const int y = row_y(i, right, rows);
        const Neighbourhood::Lead& lead = n.to[i];
        out += line(kColumnX[1] + kBoxWidth, card_mid, kColumnX[2], y + kBoxHeight / 2, true);
        // The clamp keeps the index inside kCircled: a choice of 7 would show ⑤, and one below 1
        // no sign.
        out += "<text x=\"" + num(kColumnX[2] - 18) + "\" y=\"" + num(y + kBoxHeight / 2 - 4) +
               "\" font-size=\"12\" fill=\"#555\">" + kCircled[std::clamp(lead.choice, 0, 5)] + "</text>\n";
        out += box(lead.to, kColumnX[2], y, false);
    }
    out += box(n.card, kColumnX[1], card_y, true);
    return out + "</svg>\n";
}

}  // namespace deck
