/*
 * Builds two JavaScript texts as strings. One assigns the global deckSearch from the stored cards
 * of a deck; the other is a fixed script, with its messages filled in, that reads that global in
 * the browser. They must agree on the entry layout of number, title, lines, which the script takes
 * by index. The first use of the search box adds search.js to the page, and its onload runs the
 * search again, so a query typed before the words arrived is still answered.
 */
#include "tools/deck_search.h"

#include "tools/site_texts.h"

namespace deck {
namespace {

// A text inside a JavaScript string in double quotes.  Control characters
// are U+FFFD already (without_controls), so only the quote, the backslash
// and the line ends that join the lines need escapes.
void append_js_string(std::string& out, std::string_view text)
{
    out += '"';
    for (const char c : text) {
        // Going byte by byte is enough for UTF-8: bytes of a multi-byte character are all 0x80 or
        // above, so none can be taken for a quote, backslash or line end.
        if (c == '"' || c == '\\')
            out += '\\';
        // A raw line end inside a double-quoted JavaScript string is a syntax error, which would
        // stop the whole script from loading.
        if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    out += '"';
}

std::string js_string(std::string_view text)
{
    std::string out;
    append_js_string(out, text);
    return out;
}

// The search and the keys.  The cards' words are loaded only when the
// search box is first used, so that the index of a large deck opens at
// once.
constexpr const char* kScript = R"js((function () {
  "use strict";
  var T = %TEXTS%;

  document.addEventListener("keydown", function (e) {
    if (e.altKey || e.ctrlKey || e.metaKey || e.isComposing) return;
    var t = e.target;
    if (t && (t.tagName === "INPUT" || t.tagName === "TEXTAREA" || t.isContentEditable)) return;
    if (e.key.length === 1 && e.key >= "1" && e.key <= "5") {
      var a = document.querySelector('a[data-choice="' + e.key + '"]');
      if (a) { e.preventDefault(); window.location.href = a.href; }
    }
  });

  var box = document.getElementById("search");
  if (!box) return;
  var hits = document.getElementById("hits"), said = document.getElementById("hits-said");
  var KANA = "\u3002\u300C\u300D\u3001\u30FB\u30F2\u30A1\u30A3\u30A5\u30A7\u30A9\u30E3\u30E5\u30E7\u30C3" +
    "\u30FC\u30A2\u30A4\u30A6\u30A8\u30AA\u30AB\u30AD\u30AF\u30B1\u30B3\u30B5\u30B7\u30B9\u30BB\u30BD" +
    "\u30BF\u30C1\u30C4\u30C6\u30C8\u30CA\u30CB\u30CC\u30CD\u30CE\u30CF\u30D2\u30D5\u30D8\u30DB" +
    "\u30DE\u30DF\u30E0\u30E1\u30E2\u30E4\u30E6\u30E8\u30E9\u30EA\u30EB\u30EC\u30ED\u30EF\u30F3\u309B\u309C";
  var MOST = 50;

  function fold(s) {
    var out = "";
    for (var i = 0; i < s.length; i++) {
      var c = s.charCodeAt(i);
      if (c >= 0xFF01 && c <= 0xFF5E) { out += String.fromCharCode(c - 0xFEE0); continue; }
      if (c === 0x3000) { out += " "; continue; }
      if (c < 0xFF61 || c > 0xFF9F) { out += s.charAt(i); continue; }
      var k = KANA.charCodeAt(c - 0xFF61), next = s.charCodeAt(i + 1);
      var voiced = (c >= 0xFF76 && c <= 0xFF84) || (c >= 0xFF8A && c <= 0xFF8E);
      if (next === 0xFF9E && (voiced || c === 0xFF73)) { k = c === 0xFF73 ? 0x30F4 : k + 1; i++; }
      else if (next === 0xFF9F && c >= 0xFF8A && c <= 0xFF8E) { k += 2; i++; }
      out += String.fromCharCode(k);
    }
    return out.toLowerCase();
  }

  var folded = null, loading = false;
  function load() {
    if (loading || typeof deckSearch !== "undefined") return;
    loading = true;
    var s = document.createElement("script");
    s.src = "search.js";
    s.onload = search;
    document.head.appendChild(s);
  }

  function page(n) { return ("000000" + n).slice(-7) + ".html"; }

  function search() {
    var words = fold(box.value).split(/\s+/).filter(function (w) { return w.length > 0; });
    hits.textContent = "";
    said.textContent = "";
    if (words.length === 0) return;
    if (typeof deckSearch === "undefined") { load(); return; }
    if (folded === null)
      folded = deckSearch.map(function (c) { return fold(c[1] + "\n" + c[2]); });
    var found = 0;
    for (var i = 0; i < folded.length; i++) {
      var all = true;
      for (var w = 0; w < words.length && all; w++) all = folded[i].indexOf(words[w]) >= 0;
      if (!all) continue;
      if (++found > MOST) continue;
      var card = deckSearch[i], li = document.createElement("li"), a = document.createElement("a");
      a.href = page(card[0]);
      a.textContent = ("000000" + card[0]).slice(-7) + " " + card[1];
      li.appendChild(a);
      hits.appendChild(li);
    }
    said.textContent = found === 0 ? T.none :
      T.found.replace("{}", found) + (found > MOST ? T.first.replace("{}", MOST) : "");
  }

  box.addEventListener("focus", load);
  box.addEventListener("input", search);
  box.addEventListener("keydown", function (e) {
    var first = hits.querySelector("a");
    if (e.key === "Enter" && first) { e.preventDefault(); window.location.href = first.href; }
  });
  if (box.value) search();
})();
)js";

}  // namespace

// A deck whose card 1 has the title Start and two lines a and b gives the entry
// [1,"Start","a\nb"], with the line end written as an escape.
std::string search_index_script(const CardFile& deck)
{
    std::string out = "var deckSearch = [\n";
    for (long n = 1; n <= deck.places(); ++n) {
        // Skipped places leave no gap in the array, so an entry's index is not its card number;
        // the script takes the number from the entry itself.
        if (!deck.stored(n))
            continue;
        // The number goes out without leading zeros, and the script pads it for the link: 42
        // becomes 0000042.html.
        out += '[' + std::to_string(n) + ',';
        append_js_string(out, without_controls(utf8_text(deck.text(n, CARD_FIELDS[1]))));
        out += ',';
        std::string lines;
        // Blank lines come back empty and add no separator. The line end is added after
        // without_controls, which would replace it, and it keeps a query word, which holds no
        // white space, from matching across two lines.
        for (int k = 1; k <= 5; ++k)
            for (int line = 1; line <= 2; ++line)
                if (const std::string t = utf8_text(deck.text(n, text_line_field(k, line))); !t.empty())
                    lines += (lines.empty() ? "" : "\n") + without_controls(t);
        append_js_string(out, lines);
        // JavaScript ignores the comma after the last entry, and a deck with no stored card still
        // gives a valid empty array.
        out += "],\n";
    }
    return out + "];\n";
}

std::string site_script()
{
    // The keys found, first and none are the ones the script reads from T. It puts the counts in
    // place of {} itself, so that mark must pass through unchanged.
    const std::string texts = "{found: " + js_string(kSiteTexts.search_found) +
                              ", first: " + js_string(kSiteTexts.search_first) +
                              ", none: " + js_string(kSiteTexts.search_none) + "}";
    std::string script = kScript;
    // 7 is the length of the marker %TEXTS%, which must stay in kScript: without it find gives
    // npos and replace throws.
    script.replace(script.find("%TEXTS%"), 7, texts);
    return script;
}

}  // namespace deck
