// The deck as web pages: what each page says and links to, that a card's
// text never becomes markup, and that the site leaves every other file in
// its directory alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "tools_support.h"

namespace {

namespace fs = std::filesystem;

// Each entry serves a check below: markup characters in the title, a choice and a command; a
// choice to card 7, which is not stored; a document that is not there; and card 2, which leaves
// choice 2 blank between two choices that both lead to card 1.
const char kDeck[] =
    "card 1\ntitle <b>Tom & \"Jerry's\"</b>\ndate 96/12/20\n"
    "choice 1 -> 2\n  text a<i>b</i>\n  text 二行目\n  doc guide.txt\n  exec echo <&>\n"
    "choice 2 -> 7\n  text gone\n  doc absent.txt\n"
    "card 2\ntitle two\n"
    "choice 1 -> 1\n  text back\n"
    "choice 3 -> 1\n  text again\n";

// Every file below `dir` with its bytes.
std::map<std::string, std::string> files_below(const fs::path& dir)
{
    std::map<std::string, std::string> files;
    // Names are taken relative to `dir`, so two maps of the same directory compare directly.
    // Directories themselves are skipped: an empty one leaves no entry.
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), dir).string()] = tools_test::read_file(entry.path());
    return files;
}

bool has(const std::string& page, const std::string& text) { return page.find(text) != std::string::npos; }

std::string card_page(int n)
{
    // Seven digits with leading zeros, so 12 gives "0000012.html". The largest int has ten digits,
    // which with ".html" and the closing null fill the 16 bytes exactly.
    char name[16];
    std::snprintf(name, sizeof name, "%07d.html", n);
    return name;
}

// GoogleTest makes a new fixture object for each test, so the deck, the document and the site
// directory are set up afresh every time and no test sees another's pages.
class HtmlTest : public testing::Test {
protected:
    void SetUp() override
    {
        tools_test::write_file(dir_ / "deck.kun", tools_test::deck_bytes(kDeck));
        // The document in Shift-JIS with DOS line ends: "<script>案内</script>".
        tools_test::write_file(dir_ / "guide.txt", "<script>\x88\xC4\x93\xE0</script>\r\nline 2\r\n\x1A");
        // This makes the site's directory as well as img, so mkdeck meets a directory that already
        // holds files. One of them, 0000002.htm, differs from a card page's name by a single
        // letter.
        fs::create_directories(site_ / "img");
        tools_test::write_file(site_ / "notes.txt", "my own notes");
        tools_test::write_file(site_ / "img/logo.png", "not really a png");
        tools_test::write_file(site_ / "0000002.htm", "an old page of mine");
    }

    // Reads what the last mkdeck run left in the site, so a test calls it only after that run.
    std::string page(const std::string& name) { return tools_test::read_file(site_ / name); }

    // Members are initialised in the order of their declaration, and site_ is built from dir_, so
    // dir_ has to come first.
    tools_test::TempDir dir_;
    fs::path site_ = dir_.path() / "site";
};

TEST_F(HtmlTest, PagesEscapeTheCardsTextAndLinkTheChoices)
{
    const tools_test::Run html = tools_test::mkdeck({"--html", dir_ / "deck.kun", site_.string()});
    ASSERT_EQ(html.status, 0) << html.err;
    // The title as every HTML page must show it: all five characters that matter to markup (<, >,
    // &, and both quotes) are replaced by entities.
    const std::string title = "&lt;b&gt;Tom &amp; &quot;Jerry&#39;s&quot;&lt;/b&gt;";

    const std::string index = page("index.html");
    EXPECT_TRUE(has(index, "<meta charset=\"utf-8\">"));
    EXPECT_TRUE(has(index, "<tr><td><a href=\"0000001.html\">0000001</a></td><td><a href=\"0000001.html\">" +
                               title + "</a></td><td>96/12/20</td></tr>"))
        << index;
    EXPECT_TRUE(has(index, "<a href=\"0000002.html\">two</a>"));

    const std::string one = page("0000001.html");
    EXPECT_TRUE(has(one, "<title>0000001 " + title + "</title>")) << one;
    EXPECT_TRUE(has(one, "<h1><span class=\"number\">0000001</span>" + title + "</h1>"));
    // The two text lines of choice 1 are joined by the page's own <br>, which is markup, while the
    // <i> typed in the card is not.
    EXPECT_TRUE(has(one, "<a href=\"0000002.html\" data-choice=\"1\">a&lt;i&gt;b&lt;/i&gt;<br>二行目</a>")) << one;
    EXPECT_TRUE(has(one, "参照：<a href=\"doc-guide.txt.html\">guide.txt</a>"));
    EXPECT_TRUE(has(one, "実行：<code>echo &lt;&amp;&gt;</code>"));
    EXPECT_TRUE(has(one, "<span class=\"dangling\">gone</span>")) << "a dangling choice is no link";
    EXPECT_TRUE(has(one, "absent.txt <span class=\"dangling\">（見つかりません）</span>"));
    // Card 2 leads here by choices 1 and 3, yet it is listed once with both numbers.
    EXPECT_TRUE(has(one, "<li><a href=\"0000002.html\">0000002 two</a>（選択肢 1, 3）</li>")) << one;
    // These tags occur in the card's text alone, so finding one in the page means that some text
    // went out unescaped. The page's own markup must therefore not use <b> or <i>.
    for (const char* markup : {"<b>", "<i>", "<&>"})
        EXPECT_FALSE(has(one, markup)) << markup;

    const std::string two = page("0000002.html");
    EXPECT_TRUE(has(two, "<li><a href=\"0000001.html\">0000001 " + title + "</a>（選択肢 1）</li>")) << two;
    EXPECT_TRUE(has(two, "<li><span class=\"digit\">②</span><span class=\"blank\">（空き）</span></li>"));

    const std::string doc = page("doc-guide.txt.html");
    EXPECT_TRUE(has(doc, "<pre>&lt;script&gt;案内&lt;/script&gt;\nline 2\n</pre>")) << doc;

    // The search's words are a script's strings: a quote or a backslash of
    // a card ends none of them.
    const std::string words = page("search.js");
    // An entry is the card's number, its title and the text of its choices, joined by an escaped
    // line end; the text of the dangling choice is there too. Here the escaping is that of a
    // script string, so < and & stay as they are while each double quote gets a backslash.
    EXPECT_TRUE(has(words, "[1,\"<b>Tom & \\\"Jerry's\\\"</b>\",\"a<i>b</i>\\n二行目\\ngone\"],")) << words;
}

// The pages are marked Japanese and speak it: the words of the site, not
// only the cards, are the programs' language.
TEST_F(HtmlTest, PagesSpeakJapanese)
{
    const tools_test::Run html = tools_test::mkdeck({"--html", dir_ / "deck.kun", site_.string()});
    ASSERT_EQ(html.status, 0) << html.err;
    for (const char* name : {"index.html", "0000001.html", "0000002.html", "doc-guide.txt.html"}) {
        const std::string text = page(name);
        EXPECT_TRUE(has(text, "<html lang=\"ja\">")) << name;
        // Every page but the index must hold these words; the index is let off.
        EXPECT_TRUE(has(text, "カード・タイトル一覧") || std::string(name) == "index.html") << name;
        // The phrases carry brackets or punctuation so that they match visible words and not the
        // markup: ">From<" does not hit id="from". A phrase added here must not occur in kDeck or
        // guide.txt, or the test fails on the card's own text.
        for (const char* english : {"All cards", "Document:", "Command:", ">From<", "(blank)", "(choice", "No card",
                                    "not found", "cards.", "(no title)", ">Card<", ">Title<", ">Date<"})
            EXPECT_FALSE(has(text, english)) << name << " says " << english;
    }
    EXPECT_TRUE(has(page("0000002.html"), "<h2 id=\"from\">このカードへ来るカード</h2>"));
    EXPECT_TRUE(has(page("index.html"), "<th>NO</th><th>タイトル</th><th>日付</th>"));
    EXPECT_TRUE(has(page("index.html"), "カード 2 枚。"));
}

// A card page follows the card: number, title and date, then choices 1 to
// 5, each with its lines, the card it leads to, its document and its
// command, in that order.
TEST_F(HtmlTest, ACardPageReadsInTheCardsOrder)
{
    // Choices 2 and 4 are left out so that blank ones stand between filled ones, and each text is
    // unique, so its place in the page is unambiguous. Choice 3 leads back to card 1 itself.
    tools_test::write_file(dir_ / "order.kun", tools_test::deck_bytes(
        "card 1\ntitle T-TITLE\ndate 97/01/02\n"
        "choice 1 -> 2\n  text C1-L1\n  text C1-L2\n  doc c1doc.txt\n  exec c1exec\n"
        "choice 3 -> 1\n  text C3-L1\n  exec c3exec\n"
        "choice 5 -> 2\n  text C5-L1\n  text C5-L2\n  doc c5doc.txt\n"
        "card 2\ntitle other\n"));
    const tools_test::Run html = tools_test::mkdeck({"--html", dir_ / "order.kun", site_.string()});
    ASSERT_EQ(html.status, 0) << html.err;
    const std::string one = page("0000001.html");
    const char* const order[] = {"0000001", "T-TITLE", "97/01/02", "①", "C1-L1", "C1-L2", "→ 0000002",
                                 "c1doc.txt", "c1exec", "②", "（空き）", "③", "C3-L1", "→ 0000001", "c3exec",
                                 "④", "⑤", "C5-L1", "C5-L2", "→ 0000002", "c5doc.txt", "<svg"};
    // The search starts at the body because the head's <title> already holds the number and the
    // title.
    std::size_t at = one.find("<body>");
    for (const char* text : order) {
        // Each search starts where the last match began, so a text found only earlier in the page
        // fails. This is how "→ 0000002" can be listed twice: the second search starts at C5-L2
        // and cannot return to the arrow of choice 1. Neighbours in the list must not begin with
        // the same text, or one place would serve both.
        const std::size_t next = one.find(text, at);
        ASSERT_NE(next, std::string::npos) << text << " is not after what comes before it:\n" << one;
        at = next;
    }
    EXPECT_TRUE(has(one, "data-choice=\"3\"")) << "a digit key follows each choice that leads to a card";
    EXPECT_TRUE(has(one, "<script src=\"site.js\" defer></script>"));
}

// Each card page draws its neighbourhood: the cards that lead to it, in
// the left column up to a bound and then counted, the cards it leads to on
// the right, each a link, a card not stored dashed and without one.
TEST_F(HtmlTest, ACardPageDrawsItsNeighbourhood)
{
    // Eleven cards, 2 to 12, lead to card 1, which is more than the left column holds. Card 1
    // itself leads to card 2, which is stored, and to card 99, which is not.
    std::string description = "card 1\ntitle hub\nchoice 1 -> 2\n  text on\nchoice 2 -> 99\n  text gone\n";
    for (int n = 2; n <= 12; ++n)
        description += "card " + std::to_string(n) + "\ntitle c" + std::to_string(n) + "\nchoice 1 -> 1\n  text hub\n";
    tools_test::write_file(dir_ / "hub.kun", tools_test::deck_bytes(description));
    const tools_test::Run html = tools_test::mkdeck({"--html", dir_ / "hub.kun", site_.string()});
    ASSERT_EQ(html.status, 0) << html.err;
    const std::string hub = page("0000001.html");
    // Only the drawing is examined, since the list below it links every one of these cards and
    // would hide the bound.
    const std::string svg = hub.substr(hub.find("<svg"), hub.find("</svg>") - hub.find("<svg"));
    // The column takes eight cards, 2 to 9. The other three, 10 to 12, are only counted, and the
    // link to #from leads to the full list.
    for (int n = 2; n <= 12; ++n)
        EXPECT_EQ(has(svg, "<a href=\"" + card_page(n) + "\">"), n <= 9) << n;
    EXPECT_TRUE(has(svg, "<a href=\"#from\">")) << svg;
    EXPECT_TRUE(has(svg, "ほか 3 枚")) << "cards 10 to 12 are counted";
    EXPECT_TRUE(has(svg, "stroke-dasharray")) << "card 99 is not stored";
    EXPECT_TRUE(has(svg, "0000099"));
    EXPECT_EQ(svg.find("<a href=\"0000001.html\">"), std::string::npos) << "the card itself is no link";
    // Every card that leads here is still listed below the drawing.
    EXPECT_TRUE(has(hub, "<a href=\"0000012.html\">0000012 c12</a>"));

    const std::string leaf = page("0000005.html");
    // Card 5 leads to card 1, so its own drawing links the hub.
    EXPECT_TRUE(has(leaf.substr(leaf.find("<svg")), "<a href=\"0000001.html\">")) << leaf;
}

// A received documents' directory may hold links out of it: the site
// publishes only what lies inside, and the check reports exactly the
// documents that the site leaves out.
TEST_F(HtmlTest, PublishesNoDocumentFromOutsideItsDirectory)
{
    const fs::path docs = dir_.path() / "docs";
    fs::create_directory(docs);
    tools_test::write_file(docs / "kept.txt", "published");
    tools_test::write_file(dir_ / "s.txt", "SECRET beside the documents");
    // A relative link is resolved from the directory that holds it, so "inner" stands for
    // docs/kept.txt and stays inside. The next two lead out: one to a file beside docs, the other
    // to the root, through which d/etc/hosts is reached.
    fs::create_symlink("kept.txt", docs / "inner");
    fs::create_symlink(dir_ / "s.txt", docs / "shadow");
    fs::create_symlink("/", docs / "d");
    // The first two names lie inside, the other four outside. A card has five choices, so the
    // sixth name goes to card 2.
    const char* const names[] = {"inner", "kept.txt", "shadow", "d/etc/hosts", "/etc/hosts", "../s.txt"};
    std::string description = "card 1\ntitle one\n";
    for (int k = 1; k <= 5; ++k)
        description += "choice " + std::to_string(k) + " -> 1\n  text " + names[k - 1] + "\n  doc " + names[k - 1] + "\n";
    description += "card 2\ntitle two\nchoice 1 -> 1\n  text up\n  doc ../s.txt\n";
    tools_test::write_file(dir_ / "links.kun", tools_test::deck_bytes(description));

    const tools_test::Run html =
        tools_test::mkdeck({"--html", dir_ / "links.kun", site_.string(), "--documents", docs.string()});
    ASSERT_EQ(html.status, 0) << html.err;
    // "SECRET" is the content of s.txt, and "localhost" is a word that /etc/hosts usually holds.
    // All files of the site are searched, not just the document pages.
    for (const auto& [name, bytes] : files_below(site_))
        EXPECT_FALSE(has(bytes, "SECRET") || has(bytes, "localhost")) << name << " publishes a file outside";
    const std::string pages = page("0000001.html") + page("0000002.html");
    std::set<std::string> left_out;
    for (const char* name : names)
        if (has(pages, std::string(name) + " <span class=\"dangling\">（文書のディレクトリの外にあります）"))
            left_out.insert(name);
    // Being left out must also be said on the page, with words of its own, so that it is not taken
    // for a missing file.
    EXPECT_EQ(left_out, (std::set<std::string>{"shadow", "d/etc/hosts", "/etc/hosts", "../s.txt"})) << pages;
    EXPECT_TRUE(has(page("doc-inner.html"), "published"));
    EXPECT_TRUE(has(page("doc-kept.txt.html"), "published"));

    const tools_test::Run check =
        tools_test::mkdeck({"--check", dir_ / "links.kun", "--documents", docs.string()});
    std::set<std::string> reported;
    for (const char* name : names)
        if (has(check.out, std::string(": ") + name + " lies outside " + docs.string()))
            reported.insert(name);
    // The check is compared with what the site left out and not with a second list, so the two
    // commands have to agree.
    EXPECT_EQ(reported, left_out) << check.out;
}

TEST_F(HtmlTest, LeavesOtherFilesInItsDirectoryAlone)
{
    const auto before = files_below(site_);
    // The second run finds the pages of the first already there, so replacing them is tested as
    // well as creating them.
    for (int run = 0; run < 2; ++run) {
        const tools_test::Run html = tools_test::mkdeck({"--html", dir_ / "deck.kun", site_.string()});
        ASSERT_EQ(html.status, 0) << html.err;
    }
    auto after = files_below(site_);
    // absent.txt has no page of its own, as there is nothing to show. A new file written by the
    // site must be added here.
    std::set<std::string> own{"index.html", "0000001.html", "0000002.html", "doc-guide.txt.html", "search.js",
                              "site.js"};
    if (!tools_test::find_program("dot").empty())
        own.insert("map.svg");
    // erase returns 1 only for a name that was there, so this demands each of the site's files and
    // also removes it. What remains must equal the earlier map in names and in bytes.
    for (const std::string& name : own)
        EXPECT_EQ(after.erase(name), 1u) << name;
    EXPECT_EQ(after, before) << "nothing but the site's own files is written, and no temporary file stays";
}

TEST_F(HtmlTest, MapLinksEachCardToItsPage)
{
    if (tools_test::find_program("dot").empty())
        GTEST_SKIP() << "Graphviz's dot is not installed (./test installs the graphviz package)";
    const tools_test::Run html = tools_test::mkdeck({"--html", dir_ / "deck.kun", site_.string()});
    ASSERT_EQ(html.status, 0) << html.err;
    EXPECT_TRUE(has(page("index.html"), "<a href=\"map.svg\">"));
    const std::string svg = page("map.svg");
    // The links are bare file names, which work because map.svg lies beside the pages.
    EXPECT_TRUE(has(svg, "xlink:href=\"0000001.html\"")) << svg;
    EXPECT_TRUE(has(svg, "xlink:href=\"0000002.html\""));
    EXPECT_TRUE(has(svg, "<svg width=\"100%\" height=\"100%\"")) << "the map fits the window";
}

TEST_F(HtmlTest, WithoutGraphvizTheSiteHasNoMapAndSaysWhy)
{
    // The PATH names only the test's directory, which holds no dot. mkdeck itself is started by
    // MKDECK_BINARY.
    const std::vector<std::string> env{"PATH=" + dir_.path().string()};
    const tools_test::Run html = tools_test::run({MKDECK_BINARY, "--html", dir_ / "deck.kun", site_.string()}, &env);
    // A missing dot is no failure: the site is complete without its map, and the reason goes to
    // the error stream and to the index.
    ASSERT_EQ(html.status, 0) << html.err;
    EXPECT_TRUE(has(html.err, "apt-get install graphviz")) << html.err;
    EXPECT_FALSE(fs::exists(site_ / "map.svg"));
    EXPECT_FALSE(has(page("index.html"), "map.svg"));
    EXPECT_TRUE(has(page("index.html"), "Graphviz の dot がインストールされていません")) << page("index.html");
}

// A deck of many cards: the whole map is not drawn, and the index, the
// error stream and the status say so; every card page still has its
// drawing.  The site is synced once, not page by page, and a terminal sees
// how far it has come.
class LargeSiteTest : public HtmlTest {
protected:
    // HtmlTest::SetUp is not called, so there is no deck.kun, and mkdeck has to make the site's
    // directory itself.
    void SetUp() override
    {
        std::string description;
        // The cards form a ring: n % 150 + 1 takes 1 to 2, 149 to 150, and 150 back to 1.
        for (int n = 1; n <= kCards; ++n)
            description += "card " + std::to_string(n) + "\ntitle c" + std::to_string(n) + "\nchoice 1 -> " +
                           std::to_string(n % kCards + 1) + "\n  text on\n";
        tools_test::write_file(dir_ / "large.kun", tools_test::deck_bytes(description));
    }
    // This has to stay above the 100 cards up to which a map is drawn. The expected messages spell
    // out 150, so they change with it.
    static constexpr int kCards = 150;
};

TEST_F(LargeSiteTest, HasNoWholeMapButEveryCardItsNeighbourhood)
{
    const tools_test::Run html = tools_test::mkdeck({"--html", dir_ / "large.kun", site_.string()});
    ASSERT_EQ(html.status, 0) << html.err;
    EXPECT_TRUE(has(html.err, "no map.svg: the deck's 150 cards are more than the 100")) << html.err;
    EXPECT_FALSE(fs::exists(site_ / "map.svg"));
    const std::string index = page("index.html");
    EXPECT_TRUE(has(index, "カードが 150 枚あるため、全体図はありません")) << index;
    EXPECT_FALSE(has(index, "map.svg"));
    // The first, a middle and the last card stand for all; the last one's link goes to card 1. The
    // <rect right after the link picks the one in the drawing, not the one in the text.
    for (const int n : {1, 75, 150})
        EXPECT_TRUE(has(page(card_page(n)), "<a href=\"" + card_page(n % kCards + 1) + "\"><rect")) << n;
}

TEST_F(LargeSiteTest, SyncsOnceAndShowsProgressOnATerminal)
{
    if (tools_test::find_program("strace").empty() || tools_test::find_program("script").empty())
        GTEST_SKIP() << "strace and script are not installed";
    const std::string trace = dir_ / "trace";
    // The leak check of a sanitized build cannot run under a tracer.
    const std::vector<std::string> env{"PATH=/usr/bin:/bin", "ASAN_OPTIONS=detect_leaks=0"};
    // -f also follows child processes, and -qq keeps strace's own notes out of the trace, so that
    // each line stands for one call.
    const tools_test::Run traced = tools_test::run({"strace", "-f", "-qq", "-e", "trace=fsync,fdatasync,syncfs", "-o",
                                                    trace, MKDECK_BINARY, "--html", dir_ / "large.kun", site_.string()},
                                                   &env);
    ASSERT_EQ(traced.status, 0) << traced.err;
    const std::string calls = tools_test::read_file(trace);
    // One line in the trace means one sync for all 150 pages; syncfs covers the whole file system
    // that holds them.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), '\n'), 1) << calls;
    EXPECT_TRUE(has(calls, "syncfs(")) << calls;
    EXPECT_FALSE(has(traced.err, "pages written")) << "no progress where no one watches";

    // script runs the command on a pseudo-terminal, and its -e passes on the command's exit
    // status. What mkdeck shows there arrives in script's output, so the progress is looked for in
    // out and not in err.
    const tools_test::Run terminal = tools_test::run(
        {"script", "-qec", std::string(MKDECK_BINARY) + " --html " + dir_ / "large.kun" + " " + site_.string(),
         "/dev/null"});
    EXPECT_EQ(terminal.status, 0) << terminal.out;
    EXPECT_TRUE(has(terminal.out, "150 of 150 card pages written")) << terminal.out;
}

// A documents' directory that is not there is a wrong call, not a deck
// whose every document is missing.
TEST_F(HtmlTest, RefusesADocumentsDirectoryThatIsNotThere)
{
    const tools_test::Run html =
        tools_test::mkdeck({"--html", dir_ / "deck.kun", site_.string(), "--documents", dir_ / "absent"});
    // Status 2 marks a wrong call, while work that fails on the way, as in the next test, ends
    // with 1.
    EXPECT_EQ(html.status, 2);
    EXPECT_TRUE(has(html.err, "documents' directory")) << html.err;
    // SetUp has already made the site's directory, so the missing index is what shows that nothing
    // was written.
    EXPECT_FALSE(fs::exists(site_ / "index.html"));
}

TEST_F(HtmlTest, FailsWhenItsDirectoryCannotBeMade)
{
    tools_test::write_file(dir_ / "file", "in the way");
    const tools_test::Run html = tools_test::mkdeck({"--html", dir_ / "deck.kun", dir_ / "file"});
    EXPECT_EQ(html.status, 1);
    EXPECT_TRUE(has(html.err, "mkdeck: cannot create")) << html.err;
    // The file that stands where the directory should go is neither removed nor overwritten.
    EXPECT_EQ(tools_test::read_file(dir_ / "file"), "in the way");
}

}  // namespace
