// The map of a deck: the DOT graph as it is written, and its drawing
// through Graphviz, or a plain word on how to install it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tools/deck_map.h"
#include "tools_support.h"

namespace {

// Card 1 has a title that DOT must not read as its own syntax, a link to
// card 2, one to a card never stored and a blank choice; card 3 is reached
// by nothing.
const char kDeck[] =
    "card 1\ntitle say \"hi\" \\\\ ようこそ\n"
    "choice 1 -> 2\n  text on\n"
    "choice 2 -> 9\n  text nowhere\n"
    "choice 3 -> 3\n"
    "card 2\ntitle two\nchoice 5 -> 1\n  text back\n"
    "card 3\ntitle three\nchoice 1 -> 9\n  text also nowhere\n";

const char kDot[] =
    "digraph deck {\n"
    "  graph [charset=\"UTF-8\", mclimit=0.1, nslimit=2, nslimit1=2];\n"
    "  node [shape=box, style=rounded, fontname=\"sans-serif\"];\n"
    "  edge [fontname=\"sans-serif\", labelfontsize=10];\n"
    "  \"0000001\" [label=\"0000001\\nsay \\\"hi\\\" \\\\ ようこそ\"];\n"
    "  \"0000002\" [label=\"0000002\\ntwo\"];\n"
    "  \"0000003\" [label=\"0000003\\nthree\", color=\"#b22222\", fontcolor=\"#b22222\", "
    "style=\"rounded,filled\", fillcolor=\"#fde4e1\"];\n"
    "  \"0000009\" [label=\"0000009\\n(not stored)\", style=\"rounded,dashed\", fontcolor=\"#666666\"];\n"
    "  \"0000001\" -> \"0000002\" [taillabel=\"1\"];\n"
    "  \"0000001\" -> \"0000009\" [taillabel=\"2\"];\n"
    "  \"0000002\" -> \"0000001\" [taillabel=\"5\"];\n"
    "  \"0000003\" -> \"0000009\" [taillabel=\"1\"];\n"
    "}\n";

class MapTest : public testing::Test {
protected:
    void SetUp() override { tools_test::write_file(dir_ / "deck.kun", tools_test::deck_bytes(kDeck)); }
    tools_test::TempDir dir_;
};

TEST_F(MapTest, WritesTheGraphInUtf8)
{
    const tools_test::Run map = tools_test::mkdeck({"--map", dir_ / "deck.kun"});
    EXPECT_EQ(map.status, 0) << map.err;
    EXPECT_EQ(map.out, kDot);
}

TEST_F(MapTest, DrawsSvgThroughDot)
{
    if (tools_test::find_program("dot").empty())
        GTEST_SKIP() << "Graphviz's dot is not installed (./test installs the graphviz package)";
    const tools_test::Run map = tools_test::mkdeck({"--map", dir_ / "deck.kun", "--svg", dir_ / "map.svg"});
    ASSERT_EQ(map.status, 0) << map.err;
    const std::string svg = tools_test::read_file(dir_ / "map.svg");
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("say &quot;hi&quot; \\ ようこそ"), std::string::npos) << svg;
    EXPECT_NE(svg.find("stroke-dasharray"), std::string::npos) << "the dangling node is dashed";
}

// A title of a received deck may hold control bytes, which are no XML: the
// graph and its drawing hold U+FFFD in their place.
TEST_F(MapTest, ControlBytesOfATitleBecomeReplacementCharacters)
{
    tools_test::write_file(dir_ / "odd.kun",
                           tools_test::deck_bytes("card 1\ntitle a\\x01b\\x1B]0;t\\x07\nchoice 1 -> \"\\x02\"\n  text x\n"));
    const auto no_controls = [](const std::string& text) {
        return std::none_of(text.begin(), text.end(), [](char c) { return c != '\n' && c >= 0 && c < 0x20; });
    };
    const tools_test::Run map = tools_test::mkdeck({"--map", dir_ / "odd.kun"});
    ASSERT_EQ(map.status, 0) << map.err;
    EXPECT_TRUE(no_controls(map.out)) << map.out;
    EXPECT_NE(map.out.find("a\xEF\xBF\xBD" "b\xEF\xBF\xBD]0;t\xEF\xBF\xBD"), std::string::npos) << map.out;
    if (tools_test::find_program("dot").empty())
        return;
    const tools_test::Run svg = tools_test::mkdeck({"--map", dir_ / "odd.kun", "--svg", dir_ / "odd.svg"});
    ASSERT_EQ(svg.status, 0) << svg.err;
    EXPECT_TRUE(no_controls(tools_test::read_file(dir_ / "odd.svg")));
}

// Without dot on the PATH the command fails, says how to get Graphviz, and
// leaves no file behind.
TEST_F(MapTest, SaysHowToInstallGraphvizWhenDotIsMissing)
{
    const std::vector<std::string> env{"PATH=" + dir_.path().string()};
    const tools_test::Run map =
        tools_test::run({MKDECK_BINARY, "--map", dir_ / "deck.kun", "--svg", dir_ / "map.svg"}, &env);
    EXPECT_EQ(map.status, 1);
    EXPECT_NE(map.err.find("apt-get install graphviz"), std::string::npos) << map.err;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1)
        << "only deck.kun is there";
}

}  // namespace
