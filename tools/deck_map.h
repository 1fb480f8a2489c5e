// The map of a deck: a Graphviz graph of its cards and links, and its
// drawing as SVG through Graphviz's dot when that is installed, under a
// time and a memory limit of its own.
#pragma once

#include <string>

#include "tools/deck_files.h"
#include "tools/deck_read.h"

namespace deck {

// A DOT graph in UTF-8: a node per stored card (number and title), an edge
// per link with its choice at the card it leaves, dashed nodes for the next
// cards that are not stored, and the cards that card 1 does not lead to in
// another colour.  With `page_links` every stored card's node links to its
// page, NNNNNNN.html, as the web pages of the deck use it.
std::string map_dot(const CardFile& deck, bool page_links);

// What dot may take to draw a map: a wall-clock time, after which it is
// killed, and an address space, beyond which its allocations fail.
struct DrawLimits {
    int seconds;
    long long bytes;
};
// For `--map --svg`, which the user asks for on a deck of any size.
inline constexpr DrawLimits kMapLimits{60, 2LL << 30};
// For the site's whole map, which is drawn only for a deck small enough to
// read on one page: dot draws a deck of that size in well under a second.
inline constexpr DrawLimits kSiteMapLimits{10, 2LL << 30};
inline constexpr long kMostCardsOnTheSiteMap = 100;

// Draws a DOT graph into an SVG file through `dot`, written under a
// temporary name and renamed into place (through `batch` when given); the
// drawing fills the window it is shown in.  The error text is empty on
// success; when dot is not installed it is kNoGraphviz.
std::string render_svg(const std::string& dot_graph, const std::string& svg_path, const DrawLimits& limits,
                       FileBatch* batch = nullptr);

// The name of card n's page among the deck's web pages, NNNNNNN.html, which
// the map's nodes link to.
std::string card_page(long n);

// The text of the error render_svg gives when dot is missing.
extern const char* const kNoGraphviz;

}  // namespace deck
