// The scripts of the deck's web site: search.js, the words of every card
// for the index's search box, and site.js, the search itself and the
// digit keys that follow a card's choices.  Both run in the page, from
// the site's own files, with no server and no library; search.js is a
// script that assigns the words (a page opened from a file may not fetch
// a data file, but it may load a script).
#pragma once

#include <string>

#include "tools/deck_read.h"

namespace deck {

// search.js: for each stored card, its number, its title and the text
// lines of its choices, as UTF-8 in JavaScript strings.
std::string search_index_script(const CardFile& deck);

// site.js: the search folds the words of the cards and of the query alike
// (full-width letters, digits and signs to their ASCII forms, half-width
// katakana to full-width, the voiced marks joined to their kana, and upper
// case to lower), so that "ＧＵＩＤＥ", "guide" and "Guide" find each other
// and "ｶﾞｲﾄﾞ" finds "ガイド"; a card is found when every word of the query
// is somewhere in its title or its choices' lines.
std::string site_script();

}  // namespace deck
