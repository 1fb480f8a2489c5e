// The deck as web pages: what each page says and links to, that a card's
// text never becomes markup, and that the site leaves every other file in
// its directory alone.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "tools_support.h"

namespace {

namespace fs = std::filesystem;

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
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), dir).string()] = tools_test::read_file(entry.path());
    return files;
}

bool has(const std::string& page, const std::string& text) { return page.find(text) != std::string::npos; }

class HtmlTest : public testing::Test {
protected:
    void SetUp() override
    {
        tools_test::write_file(dir_ / "deck.kun", tools_test::deck_bytes(kDeck));
        // The document in Shift-JIS with DOS line ends: "<script>案内</script>".
        tools_test::write_file(dir_ / "guide.txt", "<script>\x88\xC4\x93\xE0</script>\r\nline 2\r\n\x1A");
        fs::create_directories(site_ / "img");
        tools_test::write_file(site_ / "notes.txt", "my own notes");
        tools_test::write_file(site_ / "img/logo.png", "not really a png");
        tools_test::write_file(site_ / "0000002.htm", "an old page of mine");
    }

    std::string page(const std::string& name) { return tools_test::read_file(site_ / name); }

    tools_test::TempDir dir_;
    fs::path site_ = dir_.path() / "site";
};

TEST_F(HtmlTest, PagesEscapeTheCardsTextAndLinkTheChoices)
{
    const tools_test::Run html = tools_test::mkdeck({"--html", dir_ / "deck.kun", site_.string()});
    ASSERT_EQ(html.status, 0) << html.err;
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
    EXPECT_TRUE(has(one, "<a href=\"0000002.html\">a&lt;i&gt;b&lt;/i&gt;<br>二行目</a>")) << one;
    EXPECT_TRUE(has(one, "Document: <a href=\"doc-guide.txt.html\">guide.txt</a>"));
    EXPECT_TRUE(has(one, "Command: <code>echo &lt;&amp;&gt;</code>"));
    EXPECT_TRUE(has(one, "<span class=\"dangling\">gone</span>")) << "a dangling choice is no link";
    EXPECT_TRUE(has(one, "absent.txt <span class=\"dangling\">(not found)</span>"));
    EXPECT_TRUE(has(one, "<li><a href=\"0000002.html\">0000002 two</a> (choices 1, 3)</li>")) << one;
    for (const char* markup : {"<b>", "<i>", "<&>"})
        EXPECT_FALSE(has(one, markup)) << markup;

    const std::string two = page("0000002.html");
    EXPECT_TRUE(has(two, "<li><a href=\"0000001.html\">0000001 " + title + "</a> (choice 1)</li>")) << two;
    EXPECT_TRUE(has(two, "<li><span class=\"blank\">(blank)</span></li>"));

    const std::string doc = page("doc-guide.txt.html");
    EXPECT_TRUE(has(doc, "<pre>&lt;script&gt;案内&lt;/script&gt;\nline 2\n</pre>")) << doc;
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
    fs::create_symlink("kept.txt", docs / "inner");
    fs::create_symlink(dir_ / "s.txt", docs / "shadow");
    fs::create_symlink("/", docs / "d");
    const char* const names[] = {"inner", "kept.txt", "shadow", "d/etc/hosts", "/etc/hosts", "../s.txt"};
    std::string description = "card 1\ntitle one\n";
    for (int k = 1; k <= 5; ++k)
        description += "choice " + std::to_string(k) + " -> 1\n  text " + names[k - 1] + "\n  doc " + names[k - 1] + "\n";
    description += "card 2\ntitle two\nchoice 1 -> 1\n  text up\n  doc ../s.txt\n";
    tools_test::write_file(dir_ / "links.kun", tools_test::deck_bytes(description));

    const tools_test::Run html =
        tools_test::mkdeck({"--html", dir_ / "links.kun", site_.string(), "--documents", docs.string()});
    ASSERT_EQ(html.status, 0) << html.err;
    for (const auto& [name, bytes] : files_below(site_))
        EXPECT_FALSE(has(bytes, "SECRET") || has(bytes, "localhost")) << name << " publishes a file outside";
    const std::string pages = page("0000001.html") + page("0000002.html");
    std::set<std::string> left_out;
    for (const char* name : names)
        if (has(pages, std::string(name) + " <span class=\"dangling\">(outside the documents' directory)"))
            left_out.insert(name);
    EXPECT_EQ(left_out, (std::set<std::string>{"shadow", "d/etc/hosts", "/etc/hosts", "../s.txt"})) << pages;
    EXPECT_TRUE(has(page("doc-inner.html"), "published"));
    EXPECT_TRUE(has(page("doc-kept.txt.html"), "published"));

    const tools_test::Run check =
        tools_test::mkdeck({"--check", dir_ / "links.kun", "--documents", docs.string()});
    std::set<std::string> reported;
    for (const char* name : names)
        if (has(check.out, std::string(": ") + name + " lies outside " + docs.string()))
            reported.insert(name);
    EXPECT_EQ(reported, left_out) << check.out;
}

TEST_F(HtmlTest, LeavesOtherFilesInItsDirectoryAlone)
{
    const auto before = files_below(site_);
    for (int run = 0; run < 2; ++run) {
        const tools_test::Run html = tools_test::mkdeck({"--html", dir_ / "deck.kun", site_.string()});
        ASSERT_EQ(html.status, 0) << html.err;
    }
    auto after = files_below(site_);
    std::set<std::string> own{"index.html", "0000001.html", "0000002.html", "doc-guide.txt.html"};
    if (!tools_test::find_program("dot").empty())
        own.insert("map.svg");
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
    EXPECT_TRUE(has(svg, "xlink:href=\"0000001.html\"")) << svg;
    EXPECT_TRUE(has(svg, "xlink:href=\"0000002.html\""));
}

TEST_F(HtmlTest, WithoutGraphvizTheSiteHasNoMapAndSaysWhy)
{
    const std::vector<std::string> env{"PATH=" + dir_.path().string()};
    const tools_test::Run html = tools_test::run({MKDECK_BINARY, "--html", dir_ / "deck.kun", site_.string()}, &env);
    ASSERT_EQ(html.status, 0) << html.err;
    EXPECT_TRUE(has(html.err, "apt-get install graphviz")) << html.err;
    EXPECT_FALSE(fs::exists(site_ / "map.svg"));
    EXPECT_FALSE(has(page("index.html"), "map.svg"));
}

// A documents' directory that is not there is a wrong call, not a deck
// whose every document is missing.
TEST_F(HtmlTest, RefusesADocumentsDirectoryThatIsNotThere)
{
    const tools_test::Run html =
        tools_test::mkdeck({"--html", dir_ / "deck.kun", site_.string(), "--documents", dir_ / "absent"});
    EXPECT_EQ(html.status, 2);
    EXPECT_TRUE(has(html.err, "documents' directory")) << html.err;
    EXPECT_FALSE(fs::exists(site_ / "index.html"));
}

TEST_F(HtmlTest, FailsWhenItsDirectoryCannotBeMade)
{
    tools_test::write_file(dir_ / "file", "in the way");
    const tools_test::Run html = tools_test::mkdeck({"--html", dir_ / "deck.kun", dir_ / "file"});
    EXPECT_EQ(html.status, 1);
    EXPECT_TRUE(has(html.err, "mkdeck: cannot create")) << html.err;
    EXPECT_EQ(tools_test::read_file(dir_ / "file"), "in the way");
}

}  // namespace
