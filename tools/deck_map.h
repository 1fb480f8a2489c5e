// The map of a deck: a Graphviz graph of its cards and links, and its
// drawing as SVG through Graphviz's dot when that is installed.
#pragma once

#include <string>

#include "tools/deck_read.h"

namespace deck {

// A DOT graph in UTF-8: a node per stored card (number and title), an edge
// per link labelled with its choice, dashed nodes for the next cards that
// are not stored, and the cards that card 1 does not lead to in another
// colour.  With `page_links` every stored card's node links to its page,
// NNNNNNN.html, as the web pages of the deck use it.
std::string map_dot(const CardFile& deck, bool page_links);

// Draws a DOT graph into an SVG file through `dot`, written under a
// temporary name and renamed into place.  The error text is empty on
// success; when dot is not installed it says how to install it.
std::string render_svg(const std::string& dot_graph, const std::string& svg_path);

// The name of card n's page among the deck's web pages, NNNNNNN.html, which
// the map's nodes link to.
std::string card_page(long n);

// The text of the error render_svg gives when dot is missing.
extern const char* const kNoGraphviz;

}  // namespace deck
