// The command interpreter: one command line at a time, waited for.
#include "platform/command.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/handover.h"
#include "platform/condrv.h"
#include "platform/dos.h"
#include "platform/job.h"
#include "platform/pager.h"
#include "platform/sjis.h"
#include "platform/textscreen.h"

namespace pc {
namespace {

std::function<int(std::string_view)>& stand_in()
{
    static std::function<int(std::string_view)> hook;
    return hook;
}

// The terminal rows that the text shown when it was lent takes.
int rows_lent_with = 0;

// A message of the interpreter, given in UTF-8 with Shift-JIS pieces
// already converted.  It goes where the user is looking: the terminal while
// it is lent, the text screen otherwise.
void say(const std::string& utf8_text)
{
    if (host::handover() != host::Handover::held)
        write_terminal(utf8_text + "\r\n");
    else
        con_write(sjis::from_utf8(utf8_text) + "\r\n");
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool same_word(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The rest of the line after a leading command word, or nullopt-like false.
bool starts_with_word(std::string_view line, std::string_view word, std::string_view* rest)
{
    if (line.size() < word.size() || !same_word(line.substr(0, word.size()), word))
        return false;
    const std::string_view after = line.substr(word.size());
    if (!after.empty() && after.front() != ' ' && after.front() != '\t' && after.front() != '\\')
        return false;
    *rest = trimmed(after);
    return true;
}

bool is_drive_change(std::string_view line)
{
    return line.size() == 2 && dos::has_drive_prefix(line);
}

int change_directory(std::string_view sjis_dir)
{
    if (sjis_dir.empty()) {
        say(sjis::to_utf8(dos::current_directory()));
        return 0;
    }
    const std::string dir(sjis_dir);
    if (::chdir(dos::host_name(dir.c_str()).c_str()) == 0)
        return 0;
    const char* why = errno == ENOENT || errno == ENOTDIR ? "ディレクトリがありません" : std::strerror(errno);
    say(std::string(why) + ": " + sjis::to_utf8(dir));
    return 1;
}

// The document name of a "type" line: what stands after "type", without a
// final "| more".
std::string_view document_of(std::string_view rest)
{
    if (const std::size_t bar = rest.rfind('|'); bar != std::string_view::npos &&
                                                 same_word(trimmed(rest.substr(bar + 1)), "more"))
        rest = trimmed(rest.substr(0, bar));
    return rest;
}

int show_document(std::string_view name)
{
    if (name.empty()) {
        say("ファイル名がありません");
        return 1;
    }
    // The display takes its keys from the keyboard, in the program's raw
    // modes: keys typed ahead of it, at its prompts and after it reach each
    // reader in turn.
    host::hold_keys();
    return type_file(std::string(name), rows_lent_with);
}

// What the text screen shows from its top-left to the cursor, for the
// terminal: the echo of the line that is about to run.
std::string shown_before_launch()
{
    const TextScreen& s = text_screen();
    std::string text;
    for (int y = 1; y <= s.cursor_y(); ++y) {
        std::string row = s.row_text(y);
        if (y == s.cursor_y())
            row.resize(static_cast<std::size_t>(s.cursor_x() - 1));
        else
            row.erase(row.find_last_not_of(' ') + 1);
        text += sjis::to_utf8(row);
        if (y < s.cursor_y())
            text += "\r\n";
    }
    if (s.cursor_x() > 1)
        text += "\r\n";
    return text;
}

void lend_terminal()
{
    const std::string shown = shown_before_launch();
    host::lend(shown);
    rows_lent_with = 0;
    for (std::size_t at = shown.find('\n'); at != std::string::npos; at = shown.find('\n', at + 1))
        ++rows_lent_with;
}

// Starts a program and waits for it, as system() does: Ctrl+C and Ctrl+\ are
// meant for the program, so they are ignored here meanwhile.
int spawn_and_wait(const std::string& program, char* const argv[])
{
    struct sigaction ignore{}, old_int{}, old_quit{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &old_int);
    ::sigaction(SIGQUIT, &ignore, &old_quit);
    const int ws = run_job(program, argv);
    const int error = errno;
    ::sigaction(SIGINT, &old_int, nullptr);
    ::sigaction(SIGQUIT, &old_quit, nullptr);

    if (ws < 0) {
        say("起動できません: " + program + " (" + std::strerror(error) + ")");
        return -1;
    }
    if (WIFSIGNALED(ws)) {
        say(std::string("(シグナル ") + std::to_string(WTERMSIG(ws)) + " で終わりました: " +
            ::strsignal(WTERMSIG(ws)) + ")");
        return 128 + WTERMSIG(ws);
    }
    return WEXITSTATUS(ws);
}

std::string login_shell()
{
    const char* shell = std::getenv("SHELL");
    return shell != nullptr && shell[0] == '/' ? shell : "/bin/sh";
}

int run_shell()
{
    std::string shell = login_shell();
    char* argv[] = {shell.data(), nullptr};
    return spawn_and_wait(shell, argv);
}

int run_by_sh(std::string_view sjis_line)
{
    std::string sh = "/bin/sh", flag = "-c", line = sjis::to_utf8(sjis_line);
    char* argv[] = {sh.data(), flag.data(), line.data(), nullptr};
    return spawn_and_wait(sh, argv);
}

// What the lent terminal shows on its last row while a key is waited for
// after a launched program, so that the wait does not look like a hang.
constexpr char kKeyPrompt[] = "何かキーを押してください / press any key";

// A program launched: the terminal is lent for it and kept lent afterwards
// for the key wait, in the program's raw modes, until the launcher takes it
// back.  The prompt shows only if a key is waited for before that.
template <class Run>
int launched(Run run)
{
    lend_terminal();
    const int status = run();
    host::hold_keys(kKeyPrompt);
    return status;
}

int interpret(std::string_view line)
{
    const std::string_view command = trimmed(line);
    std::string_view rest;
    if (is_drive_change(command))
        return 0;  // one drive: the current directory stays what it is
    if (starts_with_word(command, "cd", &rest))
        return change_directory(rest);
    if (starts_with_word(command, "type", &rest))
        return launched([&] { return show_document(document_of(rest)); });
    if (same_word(command, "command.com") || same_word(command, "command"))
        return launched(run_shell);
    return launched([&] { return run_by_sh(line); });
}

}  // namespace

int run_command(const char* sjis_line)
{
    if (stand_in())
        return stand_in()(sjis_line);
    return interpret(sjis_line);
}

void take_terminal_back() { host::take_back(); }

void tell_user(const std::string& utf8_text)
{
    if (!utf8_text.empty())
        say(utf8_text);
}

void set_command_stand_in(std::function<int(std::string_view)> hook) { stand_in() = std::move(hook); }

std::string shell_quoted(std::string_view sjis_text)
{
    std::string quoted = "'";
    for (char c : sjis_text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

}  // namespace pc
