// A card's neighbourhood as a small drawing for its web page: the cards
// whose choices lead to it on the left, the card in the middle, and the
// cards its choices lead to on the right, each a box with its number and
// title that links to its page.  Laid out here, in columns, so that a card
// of any deck gets its drawing at once, however large the deck.
#pragma once

#include <string>
#include <vector>

namespace deck {

struct NeighbourBox {
    std::string number;  // seven digits, or the text of a next card that is no number
    std::string title;   // UTF-8
    std::string href;    // the card's page; empty for a card that is not stored
};

struct Neighbourhood {
    NeighbourBox card;
    std::vector<NeighbourBox> from;  // the cards leading here, in their order
    long more_from = 0;              // further cards leading here, not drawn
    std::string more_href;           // where they are listed
    struct Lead {
        int choice;  // 1 to 5
        NeighbourBox to;
    };
    std::vector<Lead> to;  // the choices that lead somewhere, in their order
};

// The most cards drawn on the left; the rest are counted in one box.
inline constexpr std::size_t kMostCardsFrom = 8;

// The drawing as an inline SVG element, every text escaped.
std::string neighbourhood_svg(const Neighbourhood& n);

}  // namespace deck
