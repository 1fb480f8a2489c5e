// The web pages in a real browser: headless Chromium loads the index,
// follows a choice's link to the card it names, draws a card page whose
// title is there to see, finds cards through the index's search box,
// follows a choice by its digit key, and fits the map to its window.

#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "tools_support.h"

namespace {

namespace fs = std::filesystem;

const char kDeck[] =
    "card 1\ntitle Harbour Lights\n"
    "choice 1 -> 3\n  text To the lighthouse\n"
    "choice 2 -> 2\n  text To the quay\n"
    "card 2\ntitle The Quay\nchoice 1 -> 1\n  text Back\n"
    "card 3\ntitle Lighthouse Keeper\nchoice 1 -> 1\n  text Back\n"
    "card 4\ntitle ガイドの部屋\nchoice 1 -> 1\n  text 灯りの下\n  text ＲＥＤ　ＬＡＭＰ\n";

class BrowserTest : public testing::Test {
protected:
    void SetUp() override
    {
        chromium_ = tools_test::find_program("chromium");
        if (chromium_.empty())
            GTEST_SKIP() << "Chromium is not installed (./test installs the chromium package)";
        tools_test::write_file(dir_ / "deck.kun", tools_test::deck_bytes(kDeck));
        const tools_test::Run html = tools_test::mkdeck({"--html", dir_ / "deck.kun", site_.string()});
        ASSERT_EQ(html.status, 0) << html.err;
    }

    // One browser run in a profile of its own, with nothing reaching out to
    // the network; root has to do without the sandbox.
    tools_test::Run browse(const std::vector<std::string>& what)
    {
        std::vector<std::string> argv{chromium_, "--headless", "--disable-gpu", "--no-first-run",
                                      "--disable-background-networking", "--disable-component-update",
                                      "--disable-sync", "--hide-scrollbars",
                                      "--user-data-dir=" + (dir_ / ("profile" + std::to_string(runs_++)))};
        if (::geteuid() == 0)
            argv.push_back("--no-sandbox");
        argv.insert(argv.end(), what.begin(), what.end());
        return tools_test::run(argv);
    }

    std::string dom(const fs::path& page)
    {
        const tools_test::Run run = browse({"--dump-dom", "file://" + page.string()});
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out;
    }

    std::string screenshot(const fs::path& page, const std::string& name)
    {
        const std::string png = dir_ / name;
        const tools_test::Run run = browse({"--window-size=800,600", "--screenshot=" + png, "file://" + page.string()});
        EXPECT_EQ(run.status, 0) << run.err;
        return tools_test::read_file(png);
    }

    // Loads `first` in a frame of a page of the test's own, runs `act` on
    // the frame's document once it is there, and gives what the frame
    // shows after that, as `report` (run on the frame's document when it
    // has loaded again) makes it, or what `act` reported itself.  The
    // browser runs the page until it is done, with time passing only as
    // the page needs it.
    std::string drive(const std::string& first, const std::string& act, const std::string& report,
                      const std::string& frame_size = "width=800 height=600")
    {
        tools_test::write_file(site_ / "drive.html",
            "<!DOCTYPE html><html><body><iframe id=\"f\" " + frame_size + " src=\"" + first +
            "\"></iframe><pre id=\"out\">none</pre><script>\n"
            "var f = document.getElementById('f'), step = 0;\n"
            "function say(t) { document.getElementById('out').textContent = t; }\n"
            "f.onload = function () { var d = f.contentDocument; if (!d) { say('no access'); return; }\n"
            "  if (step++ === 0) { " + act + " } else { say(" + report + "); } };\n"
            "</script></body></html>\n");
        const tools_test::Run run = browse({"--allow-file-access-from-files", "--virtual-time-budget=20000",
                                            "--dump-dom", "file://" + (site_ / "drive.html").string()});
        EXPECT_EQ(run.status, 0) << run.err;
        std::smatch said;
        if (!std::regex_search(run.out, said, std::regex("<pre id=\"out\">([^<]*)</pre>")))
            return "no report in " + run.out;
        return said[1].str();
    }

    std::string chromium_;
    int runs_ = 0;
    tools_test::TempDir dir_;
    fs::path site_ = dir_.path() / "site";
};

// The link is taken from the page as the browser built it, and the page it
// leads to is loaded in turn.
TEST_F(BrowserTest, AChoiceLeadsToItsCardsPage)
{
    const std::string index = dom(site_ / "index.html");
    EXPECT_NE(index.find("Harbour Lights"), std::string::npos) << index;
    std::smatch first;
    ASSERT_TRUE(std::regex_search(index, first, std::regex("<a href=\"([^\"]+)\">Harbour Lights</a>"))) << index;

    const std::string card = dom(site_ / first[1].str());
    std::smatch choice;
    ASSERT_TRUE(std::regex_search(card, choice, std::regex("<a href=\"([^\"]+)\" data-choice=\"1\">To the lighthouse</a>"))) << card;
    const std::string target = dom(site_ / choice[1].str());
    EXPECT_NE(target.find("<h1><span class=\"number\">0000003</span>Lighthouse Keeper</h1>"), std::string::npos)
        << target;
}

// The same page once more with its title taken out must look different:
// the title is drawn, not only present in the markup.
TEST_F(BrowserTest, ACardPageShowsItsTitle)
{
    const std::string page = tools_test::read_file(site_ / "0000003.html");
    std::string untitled = page;
    const std::string heading = "Lighthouse Keeper</h1>";
    ASSERT_NE(untitled.find(heading), std::string::npos);
    untitled.replace(untitled.find(heading), heading.size(), "</h1>");
    tools_test::write_file(site_ / "untitled.html", untitled);

    const std::string with_title = screenshot(site_ / "0000003.html", "titled.png");
    const std::string without = screenshot(site_ / "untitled.html", "untitled.png");
    ASSERT_EQ(with_title.substr(1, 3), "PNG");
    ASSERT_EQ(without.substr(1, 3), "PNG");
    EXPECT_NE(with_title, without);
}

// A query typed into the index's search box, letter by letter, finds the
// card whatever the width and case of its letters, and its first result
// leads to the card's page.
TEST_F(BrowserTest, TheSearchBoxFindsACardAndLeadsToIt)
{
    const struct {
        const char* query;
        const char* arrives;
    } cases[] = {
        {"ｶﾞｲﾄﾞ", "0000004"},      // half-width kana for a full-width title
        {"red lamp", "0000004"},    // two words of the second line, written in full-width letters
        {"ＫＥＥＰＥＲ", "0000003"},  // full-width letters for an ASCII title
        {"LIGHTHOUSE KEEPER", "0000003"},  // upper case for a title in mixed case
        {"the light", "0000001"},   // the first of the cards found: card 1's choice, card 3's title
        {"nowhere", "見つかりません。"},
    };
    for (const auto& c : cases) {
        const std::string act =
            "var box = d.getElementById('search'), q = " + std::string("'") + c.query + "';\n"
            "  box.focus();\n"
            "  for (var i = 0; i < q.length; i++) { box.value += q.charAt(i); box.dispatchEvent(new Event('input')); }\n"
            "  var tries = 0, wait = setInterval(function () {\n"
            "    var a = d.querySelector('#hits a'), said = d.getElementById('hits-said').textContent;\n"
            "    if (a) { clearInterval(wait); a.click(); }\n"
            "    else if (said || ++tries > 500) { clearInterval(wait); say(said); }\n"
            "  }, 10);";
        EXPECT_EQ(drive("index.html", act, "d.querySelector('h1 .number').textContent"), c.arrives) << c.query;
    }
}

// The digit keys follow a card's choices, as in the programs.
TEST_F(BrowserTest, TheDigitKeysFollowTheChoices)
{
    for (const auto& [key, arrives] : {std::pair{"1", "0000003"}, std::pair{"2", "0000002"}}) {
        const std::string act = "d.dispatchEvent(new KeyboardEvent('keydown', {key: '" + std::string(key) +
                                "', bubbles: true}));";
        EXPECT_EQ(drive("0000001.html", act, "d.querySelector('h1 .number').textContent"), arrives) << key;
    }
}

// The map, opened in a window smaller than its drawing, is shrunk to fit.
TEST_F(BrowserTest, TheMapFitsItsWindow)
{
    if (tools_test::find_program("dot").empty())
        GTEST_SKIP() << "Graphviz's dot is not installed (./test installs the graphviz package)";
    const std::string act =
        "var r = d.documentElement.getBoundingClientRect();\n"
        "  say(r.width > 0 && r.width <= 120 && r.height <= 90 ? 'fits' : 'is ' + r.width + 'x' + r.height);";
    EXPECT_EQ(drive("map.svg", act, "''", "width=120 height=90"), "fits");
}

}  // namespace
