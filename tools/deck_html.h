// The deck as a static web site: an index of its cards with a search box,
// a page per card that reads like the card with its neighbourhood drawn,
// the documents as pages of their own, and the whole map when the deck is
// small enough to read on one page and Graphviz is there.
#pragma once

#include <string>
#include <vector>

#include "tools/deck_read.h"

namespace deck {

struct SiteResult {
    std::string error;               // empty on success
    std::vector<std::string> notes;  // what was left out and why (no map without dot)
    bool map_failed = false;         // dot was there but could not draw the map
};

// Writes the site into `out_dir`, creating it when missing.  Only the
// site's own files are written (index.html, NNNNNNN.html, doc-*.html,
// search.js, site.js, map.svg), each through a temporary file renamed into
// place, and all synced at once at the end; nothing else in the directory
// is touched.  Only the documents that `documents` finds are published.
// With `progress`, the pages written so far are shown on standard error.
SiteResult write_site(const CardFile& deck, const std::string& deck_name, const Documents& documents,
                      const std::string& out_dir, bool progress = false);

// A UTF-8 text as HTML text or attribute value: &, <, >, " and ' become
// character references, and control characters other than line ends and
// tabs, or bytes that are no UTF-8, become U+FFFD.
std::string html_escape(std::string_view utf8_text);

// The file name of the HTML copy of a document: "doc-" and its name with
// every byte but letters, digits, '.' and '-' written as _XX.
std::string document_page(std::string_view sjis_name);

}  // namespace deck
