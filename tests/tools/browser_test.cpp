// The web pages in a real browser: headless Chromium loads the index,
// follows a choice's link to the card it names, and draws a card page
// whose title is there to see.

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
    "card 3\ntitle Lighthouse Keeper\nchoice 1 -> 1\n  text Back\n";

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
    ASSERT_TRUE(std::regex_search(card, choice, std::regex("<a href=\"([^\"]+)\">To the lighthouse</a>"))) << card;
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

}  // namespace
