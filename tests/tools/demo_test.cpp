// The demo deck, built afresh from demo/ into a directory of the test's own
// with its documents, through the three deck verbs.

#include <gtest/gtest.h>

#include <string>

#include "tools_support.h"

namespace {

class DemoDeck : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string demo = std::string(SOURCE_DIR) + "/demo/";
        const tools_test::Run build = tools_test::mkdeck({demo + "demo.txt", dir_ / "demo.kun"});
        ASSERT_EQ(build.status, 0) << build.err;
        for (const char* doc : {"guide.txt", "keys.txt", "edit.txt"}) {
            const tools_test::Run sjis = tools_test::mkdeck({"--sjis", demo + doc, dir_ / doc});
            ASSERT_EQ(sjis.status, 0) << sjis.err;
        }
    }
    tools_test::TempDir dir_;
};

// Card 11 asks the reader to store card 20 themselves, so its choice to
// card 20 is meant to lead nowhere until they do; nothing else is found.
TEST_F(DemoDeck, ChecksCleanButForTheCardLeftForTheReader)
{
    const tools_test::Run check = tools_test::mkdeck({"--check", dir_ / "demo.kun"});
    EXPECT_EQ(check.status, 1) << check.err;
    EXPECT_EQ(check.out,
              "card 0000011: dangling: choice 2 -> 0000020: no card is stored there\n"
              "13 cards, 1 findings\n");
}

TEST_F(DemoDeck, MapsAndPublishes)
{
    const tools_test::Run map = tools_test::mkdeck({"--map", dir_ / "demo.kun"});
    EXPECT_EQ(map.status, 0) << map.err;
    EXPECT_NE(map.out.find("\"0000001\" [label=\"0000001\\nようこそ　ＱＵＩＬＶＡＲ　カード案内\"];"),
              std::string::npos)
        << map.out;
    EXPECT_NE(map.out.find("\"0000011\" -> \"0000020\" [taillabel=\"2\"];"), std::string::npos);

    const tools_test::Run html = tools_test::mkdeck({"--html", dir_ / "demo.kun", dir_ / "site"});
    ASSERT_EQ(html.status, 0) << html.err;
    for (int n = 1; n <= 13; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "%07d.html", n);
        EXPECT_TRUE(std::filesystem::exists(dir_.path() / "site" / name)) << name;
    }
    const std::string guide = tools_test::read_file(dir_.path() / "site" / "doc-guide.txt.html");
    const std::string source = tools_test::read_file(std::string(SOURCE_DIR) + "/demo/guide.txt");
    const std::string first_line = source.substr(0, source.find('\n'));
    EXPECT_NE(guide.find(first_line), std::string::npos) << "the document comes back as the UTF-8 it was written in";
}

}  // namespace
