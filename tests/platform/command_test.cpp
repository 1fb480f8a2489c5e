// The command interpreter: the lines it runs itself (drive changes, cd,
// type) and the lines it hands to the shell, with their statuses and
// signals, on a process without a terminal.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>

#include "platform/command.h"
#include "platform/dirsearch.h"
#include "platform/sjis.h"
#include "support.h"

namespace {

// Standard output into a file for the length of a scope.
class CapturedOutput {
public:
    CapturedOutput() : saved_(::dup(STDOUT_FILENO))
    {
        const int fd = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
    }
    ~CapturedOutput() { restore(); }
    std::string text()
    {
        restore();
        return file_bytes("stdout.txt");
    }

private:
    void restore()
    {
        if (saved_ >= 0) {
            ::dup2(saved_, STDOUT_FILENO);
            ::close(saved_);
            saved_ = -1;
        }
    }
    int saved_;
};

class Interpreter : public MachineTest {};

TEST_F(Interpreter, CdAndDriveChangesActOnTheProgramsOwnDirectory)
{
    std::filesystem::create_directories("log/sub");
    const std::string start = dos::current_directory();
    EXPECT_EQ(pc::run_command("b:"), 0);
    EXPECT_EQ(dos::current_directory(), start);
    EXPECT_EQ(pc::run_command("cd log"), 0);
    EXPECT_EQ(dos::current_directory(), start + "\\log");
    EXPECT_EQ(pc::run_command("CD sub"), 0);
    EXPECT_EQ(pc::run_command(("CD " + start).c_str()), 0);
    EXPECT_EQ(dos::current_directory(), start);
    EXPECT_EQ(pc::run_command("cd\\tmp"), 0);
    EXPECT_EQ(dos::current_directory(), "A:\\tmp");
    EXPECT_EQ(pc::run_command(("cd " + start).c_str()), 0);

    // A missing directory says so where the user is looking, and stays put.
    EXPECT_NE(pc::run_command("cd nowhere; touch x"), 0);
    EXPECT_EQ(dos::current_directory(), start);
    EXPECT_NE(screen_row(1).find("nowhere; touch x"), std::string::npos) << screen_row(1);
    EXPECT_FALSE(std::filesystem::exists("x"));
}

TEST_F(Interpreter, TypeShowsTheShiftJisFileInTheTerminalsEncoding)
{
    write_file("DOC1.TXT", "\x93\xfa\x96\x7b\x8c\xea\r\nline\x1b[2J two\r\n\x1a hidden");
    CapturedOutput out;
    EXPECT_EQ(pc::run_command("type DOC1.TXT | more"), 0);
    EXPECT_EQ(pc::run_command("TYPE   DOC1.TXT"), 0);
    EXPECT_NE(pc::run_command("type missing.txt | more"), 0);
    EXPECT_NE(pc::run_command("type            | more"), 0);
    const std::string text = out.text();
    // Control characters do not reach the terminal; the text ends at 0x1A.
    const std::string shown = "日本語\r\nline?[2J two\r\n";
    EXPECT_EQ(text.substr(0, 2 * shown.size()), shown + shown);
    EXPECT_NE(text.find("missing.txt"), std::string::npos);
    EXPECT_EQ(text.find("hidden"), std::string::npos);
}

TEST_F(Interpreter, OtherLinesGoToTheShellInTheTerminalsEncoding)
{
    EXPECT_EQ(pc::run_command("echo \x83\x65\x83\x58\x83\x67 > out.txt"), 0);
    EXPECT_EQ(file_bytes("out.txt"), "テスト\n");
    EXPECT_EQ(pc::run_command("exit 3"), 3);
    EXPECT_EQ(pc::run_command("kill -9 $$"), 128 + SIGKILL);
    EXPECT_EQ(pc::run_command("           "), 0);

    // Ctrl+C reaches the launched program, not the interpreter, which gets
    // its own handling back afterwards.
    struct sigaction before{}, after{};
    ::sigaction(SIGINT, nullptr, &before);
    EXPECT_EQ(pc::run_command("kill -INT $PPID; kill -INT $$"), 128 + SIGINT);
    ::sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(before.sa_handler, after.sa_handler);
}

TEST_F(Interpreter, QuotedTextReachesTheShellAsOneWord)
{
    for (const std::string text : {"a;rm -rf x", "$(id) `id` \"q\"", "it's", "  ", "\x83\x5c\\"}) {
        const std::string line = "printf %s " + pc::shell_quoted(text) + " > out.txt";
        EXPECT_EQ(pc::run_command(line.c_str()), 0) << text;
        EXPECT_EQ(sjis::from_utf8(file_bytes("out.txt")), text);
    }
}

// Every readable, visible, ordinary file is delivered, also one whose name
// Shift-JIS cannot show: "〓" stands for what cannot be shown (a byte that
// is no UTF-8, a character without a Shift-JIS form, a control character, a
// backslash), and the host name still opens the file.
TEST_F(Interpreter, TheDirectorySearchDeliversReadableVisibleFilesInNameOrder)
{
    std::filesystem::create_directories("d/sub.log");
    for (const char* name : {"b.log", "B.LOG", "a.txt", ".hidden", "\xe3\x83\x86.txt", "back\\slash.log",
                             "caf\xc3\xa9.log", "caf\xff.log", "tab\t.log"})
        write_file(std::string("d/") + name, "x");
    ::mkfifo("d/pipe.log", 0644);
    std::filesystem::create_symlink("b.log", "d/c-link.log");
    std::filesystem::create_symlink("missing", "d/dangling.log");
    dos::find_t found;
    std::vector<std::pair<std::string, std::string>> names;
    for (int state = dos::findfirst("d\\*.*", &found); state == 0; state = dos::findnext(&found)) {
        names.emplace_back(found.name, found.host);
        const dos::opened_file file = dos::open_found(found.host);
        EXPECT_GE(file.handle, 0) << found.host;
        EXPECT_EQ(file.size, 1) << found.host;
        ::close(file.handle);
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"B.LOG", "d/B.LOG"},
        {"a.txt", "d/a.txt"},
        {"b.log", "d/b.log"},
        {"back\x81\xacslash.log", "d/back\\slash.log"},
        {"c-link.log", "d/c-link.log"},
        {"caf\x81\xac.log", "d/caf\xc3\xa9.log"},  // the same name shown: the host names decide
        {"caf\x81\xac.log", "d/caf\xff.log"},
        {"tab\x81\xac.log", "d/tab\t.log"},
        {"\x83\x65.txt", "d/\xe3\x83\x86.txt"},
    };
    EXPECT_EQ(names, expected);
    EXPECT_NE(dos::findfirst("nowhere\\*.*", &found), 0);
    EXPECT_LT(dos::open_found("d/pipe.log").handle, 0);
}

// A large directory is listed whole and in order.
TEST_F(Interpreter, AHundredThousandFiles)
{
    std::filesystem::create_directory("many");
    for (int i = 0; i < 100000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "many/%06d.log", (i * 7919) % 100000);
        ::close(::open(name, O_WRONLY | O_CREAT, 0644));
    }
    dos::find_t found;
    int count = 0;
    std::string last;
    for (int state = dos::findfirst("many\\*.*", &found); state == 0; state = dos::findnext(&found)) {
        EXPECT_LT(last, found.name);
        last = found.name;
        ++count;
    }
    EXPECT_EQ(count, 100000);
}

}  // namespace
