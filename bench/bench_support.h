// What the benchmarks share: a monotonic clock, the time `cat` takes to
// read a file, the baseline they are measured against, the writing of
// their card files, and temporary directories that go when they end.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

inline double now_seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

[[noreturn]] inline void fail(const char* program, const std::string& why)
{
    std::fprintf(stderr, "%s: %s\n", program, why.c_str());
    std::abort();
}

// Runs `cat NAME` with its output on /dev/null and waits for it.
inline double cat_seconds(const char* name)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char cat[] = "cat";
    std::string file(name);
    char* argv[] = {cat, file.data(), nullptr};
    const double begin = now_seconds();
    pid_t pid;
    if (posix_spawnp(&pid, "cat", &actions, nullptr, argv, environ) != 0)
        fail("cat", "cannot be started");
    int status;
    waitpid(pid, &status, 0);
    const double end = now_seconds();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("cat", "failed");
    return end - begin;
}

// Runs args[0] (looked up in PATH) with its standard output into `out`
// (created or emptied) and the environment `env` (NAME=value), and waits for
// it: the time from before the start to after the end, the process's start
// included.  Exit statuses above `worst_status` abort.
inline double process_seconds(std::vector<std::string> args, const char* out, std::vector<std::string> env,
                              int worst_status = 1)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv, envp;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const double begin = now_seconds();
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        fail(argv[0], "cannot be started");
    int status;
    waitpid(pid, &status, 0);
    const double end = now_seconds();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) > worst_status)
        fail(argv[0], "failed");
    return end - begin;
}

// Each iteration times one `run` (the benchmark's time) and one run of cat
// over `file` right after it, so both see the same machine and the same
// cache.  The counters give cat's time and the ratio, named `ratio`.
template <typename Run>
void time_against_cat(benchmark::State& state, const char* file, const char* ratio, std::int64_t bytes, Run run)
{
    double run_total = 0, cat_total = 0;
    for (auto _ : state) {
        const double took = run();
        state.SetIterationTime(took);
        run_total += took;
        cat_total += cat_seconds(file);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["cat_ms"] = cat_total / n * 1e3;
    state.counters[ratio] = run_total / cat_total;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}

// Writes make(1) to make(count) one after another into a new file `name`,
// thousands of records to a write, then the first `tail` bytes of
// make(count + 1): a file cut short in its last record.
template <typename Make>
void write_records(const char* program, const char* name, long count, Make make, std::size_t tail = 0)
{
    std::FILE* f = std::fopen(name, "wb");
    if (f == nullptr)
        fail(program, std::string("cannot create ") + name);
    using Record = decltype(make(1L));
    std::vector<Record> chunk;
    for (long n = 1; n <= count; ++n) {
        chunk.push_back(make(n));
        if (chunk.size() == 4096 || n == count) {
            std::fwrite(chunk.data(), sizeof(Record), chunk.size(), f);
            chunk.clear();
        }
    }
    if (tail > 0) {
        const Record last = make(count + 1);
        std::fwrite(&last, 1, tail, f);
    }
    if (std::fclose(f) != 0)
        fail(program, std::string("cannot write ") + name);
}

// Removes `dir` when this process ends, however it ends: a normal end, a
// failure's abort, SIGINT, SIGTERM, even SIGKILL.  A child of the process
// waits for the end of a pipe that only the process holds open (no program
// it starts inherits it), then removes the directory; it ignores the
// signals that the terminal sends the whole process group.  A program that
// the benchmark ran may still be writing there as it goes, so the removal
// is tried twice.
inline void remove_at_exit(const char* program, const std::filesystem::path& dir)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        fail(program, "cannot make a pipe");
    // Everything the child needs is made before the fork: a process with
    // threads may fork only into calls that take no lock.
    std::string sh = "sh", c = "-c", script = "rm -rf -- \"$1\" 2>/dev/null || { sleep 1; rm -rf -- \"$1\"; }",
                name = "remove", target = dir.string();
    char* argv[] = {sh.data(), c.data(), script.data(), name.data(), target.data(), nullptr};
    const pid_t pid = fork();
    if (pid < 0)
        fail(program, "cannot fork");
    if (pid == 0) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
            sigaction(sig, &ignore, nullptr);
        close(ends[1]);
        char byte;
        while (read(ends[0], &byte, 1) < 0 && errno == EINTR) {
        }
        execvp("sh", argv);
        _exit(127);
    }
    close(ends[0]);
}

// A fresh temporary directory, removed when the process ends.
inline std::filesystem::path make_temp_dir(const char* program)
{
    std::string tmpl = std::string("/tmp/") + program + ".XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr)
        fail(program, "cannot make a temporary directory");
    remove_at_exit(program, tmpl);
    return tmpl;
}

// A fresh temporary directory, made the current one: the card file name
// holds 19 bytes, so the files live in the current directory.
inline std::filesystem::path enter_temp_dir(const char* program)
{
    std::filesystem::path dir = make_temp_dir(program);
    std::filesystem::current_path(dir);
    return dir;
}

}  // namespace bench
