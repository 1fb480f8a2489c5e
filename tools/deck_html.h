// The deck as a static web site: an index of its cards, a page per card with
// its choices as links and the cards that lead to it, the documents as
// pages of their own, and the map when Graphviz is there.
#pragma once

#include <string>
#include <vector>

#include "tools/deck_read.h"

namespace deck {

struct SiteResult {
    std::string error;               // empty on success
    std::vector<std::string> notes;  // what was left out and why (no map without dot)
};

// Writes the site into `out_dir`, creating it when missing.  Only the
// site's own files are written (index.html, NNNNNNN.html, doc-*.html,
// map.svg), each through a temporary file renamed into place; nothing else
// in the directory is touched.  Only the documents that `documents` finds
// are published.
SiteResult write_site(const CardFile& deck, const std::string& deck_name, const Documents& documents,
                      const std::string& out_dir);

// A UTF-8 text as HTML text or attribute value: &, <, >, " and ' become
// character references, and control characters other than line ends and
// tabs, or bytes that are no UTF-8, become U+FFFD.
std::string html_escape(std::string_view utf8_text);

// The file name of the HTML copy of a document: "doc-" and its name with
// every byte but letters, digits, '.' and '-' written as _XX.
std::string document_page(std::string_view sjis_name);

}  // namespace deck
