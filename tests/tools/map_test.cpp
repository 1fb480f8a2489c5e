// The map of a deck: the DOT graph as it is written, and its drawing
// through Graphviz, or a plain word on how to install it.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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

// A stand-in for dot, first on the PATH: a shell script of the test's own.
class FakeDotTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(bin_);
        tools_test::write_file(dir_ / "deck.kun", tools_test::deck_bytes(kDeck));
    }

    void fake_dot(const std::string& script)
    {
        const std::string path = (bin_ / "dot").string();
        tools_test::write_file(path, "#!/bin/sh\n" + script + "\n");
        ::chmod(path.c_str(), 0755);
    }

    std::vector<std::string> env() const { return {"PATH=" + bin_.string() + ":/usr/bin:/bin"}; }

    tools_test::Run mkdeck(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{MKDECK_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        const auto e = env();
        return tools_test::run(argv, &e);
    }

    // Starts mkdeck without waiting for it.
    pid_t start_mkdeck(const std::vector<std::string>& args)
    {
        std::vector<std::string> strings{MKDECK_BINARY};
        strings.insert(strings.end(), args.begin(), args.end());
        std::vector<std::string> e = env();
        std::vector<char*> argv, envp;
        for (std::string& a : strings)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& v : e)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        return pid;
    }

    // Waits until the fake dot has written its process number; -1 when it
    // never does within a long while.
    pid_t wait_for_dot()
    {
        for (int i = 0; i < 6000; ++i) {
            std::ifstream in(dir_ / "dot.pid");
            pid_t pid = -1;
            if (in >> pid)
                return pid;
            ::usleep(10'000);
        }
        return -1;
    }

    // Whether a process is alive: a zombie, which only waits for someone to
    // collect it, is not.
    static bool alive(pid_t pid)
    {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            return false;
        const std::size_t end = line.rfind(')');
        return end != std::string::npos && end + 2 < line.size() && line[end + 2] != 'Z' && line[end + 2] != 'X';
    }

    // The temporary files left in `dir`: names beginning with a dot.
    static std::vector<std::string> temporaries(const std::filesystem::path& dir)
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.path().filename().string()[0] == '.')
                found.push_back(entry.path().filename().string());
        return found;
    }

    tools_test::TempDir dir_;
    std::filesystem::path bin_ = dir_.path() / "bin";
    std::filesystem::path site_ = dir_.path() / "site";
};

// dot runs with an address space and a processor time of its own, and a
// dot that fails fails the call, once every page is written, and the index
// says so.
TEST_F(FakeDotTest, DotRunsWithinItsOwnLimits)
{
    fake_dot("{ ulimit -v; ulimit -t; } > " + dir_ / "limits" + "\nexit 3");
    const tools_test::Run site = mkdeck({"--html", dir_ / "deck.kun", site_.string()});
    EXPECT_EQ(site.status, 1);
    EXPECT_NE(site.err.find("dot failed to draw the map (exit status 3"), std::string::npos) << site.err;
    EXPECT_EQ(tools_test::read_file(dir_ / "limits"), "2097152\n10\n");
    for (const char* page : {"0000001.html", "0000002.html", "0000003.html", "search.js"})
        EXPECT_TRUE(std::filesystem::exists(site_ / page)) << page;
    EXPECT_NE(tools_test::read_file(site_ / "index.html").find("全体図は描けませんでした"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(site_ / "map.svg"));
    EXPECT_EQ(temporaries(site_), std::vector<std::string>{});

    const tools_test::Run map = mkdeck({"--map", dir_ / "deck.kun", "--svg", dir_ / "map.svg"});
    EXPECT_EQ(map.status, 1);
    EXPECT_EQ(tools_test::read_file(dir_ / "limits"), "2097152\n60\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "map.svg"));
}

// A dot that never ends is killed when its time is up.
TEST_F(FakeDotTest, ADotThatHangsIsStopped)
{
    fake_dot("echo $$ > " + dir_ / "dot.pid" + "\nexec sleep 600");
    const tools_test::Run site = mkdeck({"--html", dir_ / "deck.kun", site_.string()});
    EXPECT_EQ(site.status, 1);
    EXPECT_NE(site.err.find("dot did not draw the map within 10 seconds and was stopped"), std::string::npos)
        << site.err;
    const pid_t dot = wait_for_dot();
    ASSERT_GT(dot, 0);
    EXPECT_FALSE(alive(dot));
    EXPECT_EQ(temporaries(site_), std::vector<std::string>{});
}

// Ctrl+C or a kill while dot draws: the drawing's temporary file goes, dot
// is killed, and mkdeck ends by the signal.
TEST_F(FakeDotTest, AnInterruptLeavesNoTemporaryAndNoDot)
{
    fake_dot("echo $$ > " + dir_ / "dot.pid.new" + "\nmv " + dir_ / "dot.pid.new" + " " + dir_ / "dot.pid" +
             "\nexec sleep 600");
    for (const int signal : {SIGINT, SIGTERM}) {
        std::filesystem::remove(dir_ / "dot.pid");
        const pid_t mkdeck = start_mkdeck({"--html", dir_ / "deck.kun", site_.string()});
        const pid_t dot = wait_for_dot();
        ASSERT_GT(dot, 0);
        ASSERT_EQ(::kill(mkdeck, signal), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(mkdeck, &status, 0), mkdeck);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        for (int i = 0; i < 500 && alive(dot); ++i)
            ::usleep(10'000);
        EXPECT_FALSE(alive(dot)) << "dot outlived mkdeck after signal " << signal;
        EXPECT_EQ(temporaries(site_), std::vector<std::string>{}) << "signal " << signal;
        EXPECT_TRUE(std::filesystem::exists(site_ / "0000003.html")) << "the pages come before the map";
    }
}

}  // namespace
