/*
 * Builds deck files in memory for the tests and runs programs as child processes, capturing what
 * they print. A description is parsed into bytes, which a test may alter in place and write to
 * disk. A run sends both output streams to files in a temporary directory of its own, waits for
 * the child, then reads them back before that directory goes.
 */
#include "tools_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tools/deck_parse.h"

extern char** environ;

namespace tools_test {

std::string deck_bytes(const std::string& description)
{
    const deck::ParseResult result = deck::parse(description);
    // EXPECT rather than ASSERT, which could not be used in a function that returns a value; the
    // message is evaluated only when there is an error.
    EXPECT_FALSE(result.error) << result.error->line << ": " << result.error->message;
    return result.bytes();
}

void patch(std::string& file, long place, std::size_t offset, const std::string& bytes)
{
    // Places count from 1, so place 3 starts at 2 * CARD_SIZE. As many bytes go as come, so later
    // records stay where they are.
    file.replace((place - 1) * CARD_SIZE + offset, bytes.size(), bytes);
}

void set_field(std::string& file, long place, const card_field& f, const std::string& text)
{
    std::string padded = text;
    // Also cuts a text longer than the field, so the next field is never touched.
    padded.resize(f.width, '\0');
    patch(file, place, f.offset, padded);
}

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

TempDir::TempDir()
{
    std::string templ = (std::filesystem::temp_directory_path() / "deck_tools.XXXXXX").string();
    // mkdtemp puts the name it made into templ itself.
    if (::mkdtemp(templ.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary directory");
    path_ = templ;
}

TempDir::~TempDir()
{
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

Run run(const std::vector<std::string>& argv, const std::vector<std::string>* env)
{
    TempDir outputs;
    const std::string out = outputs / "out", err = outputs / "err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Files, unlike pipes, cannot fill up and block the child while the parent waits.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT, 0600);
    std::vector<char*> args, envp;
    // The pointers borrow from argv, which outlives the spawn.
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (env != nullptr) {
        for (const std::string& e : *env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
    }
    pid_t pid = 0;
    Run result;
    const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(),
                                       env != nullptr ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    // The status stays -1 here, which no finished child gives.
    if (spawned != 0) {
        result.err = "cannot start " + argv[0];
        return result;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by signal 11 gives 139.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = read_file(out);
    result.err = read_file(err);
    return result;
}

Run mkdeck(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{MKDECK_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv);
}

std::string find_program(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    // For "/usr/bin:/bin", 13 long, start goes 0, 9, 14 and the loop ends.
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

}  // namespace tools_test
