// The fuzz driver: replays a target's corpus, then mutates inputs from a
// fixed seed for a fixed time, keeping the ones that reach new edges of the
// code.  The inputs run in a child process, each copied first into memory
// shared with the parent, so that when a sanitizer or a failed check aborts
// the child, the parent still has the input and keeps it in the corpus as
// a regression case.
//
//   fuzz_driver TARGET [--corpus DIR] [--seconds N] [--seed S]
//   fuzz_driver --list
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "fuzz/coverage.h"
#include "fuzz/fuzz.h"
#include "fuzz/mutate.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace fuzz {

[[noreturn]] void fuzz_fail(const char* target, const std::string& why)
{
    std::fprintf(stderr, "fuzz target %s: %s\n", target, why.c_str());
    std::fflush(stderr);
    std::abort();
}

namespace {

struct Options {
    const Target* target = nullptr;
    fs::path corpus;
    double seconds = 10;
    std::uint64_t seed = 1;
};

// What the child shares with the parent: the input running now, how many
// ran, for the summary, and how far the replay of the corpus came, so that
// a child started after a failing regression case replays the rest.
struct Shared {
    std::uint64_t execs;
    std::size_t replayed;
    std::size_t size;
    std::uint8_t data[1];
};

Shared* shared_block(std::size_t max_size)
{
    void* p = mmap(nullptr, sizeof(Shared) + max_size, PROT_READ | PROT_WRITE,
                   MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        std::perror("fuzz_driver: mmap");
        std::exit(2);
    }
    return static_cast<Shared*>(p);
}

std::vector<Bytes> load_corpus(const fs::path& dir)
{
    std::vector<fs::path> files;
    if (!dir.empty() && fs::is_directory(dir))
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.is_regular_file())
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<Bytes> inputs;
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return inputs;
}

class Runner {
public:
    Runner(const Options& o, Shared* shared) : o_(o), shared_(shared), seen_(kCoverageSize) {}

    // Runs one input; true when it reached an edge no input reached before.
    bool run(const Bytes& input)
    {
        const std::size_t size = std::min(input.size(), o_.target->max_size);
        shared_->size = size;
        std::copy_n(input.begin(), size, shared_->data);
        ++shared_->execs;
        // An exact block, not the vector's, so that a read past the input
        // is a read past the allocation.
        std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[size == 0 ? 1 : size]);
        std::copy_n(input.begin(), size, exact.get());
        reset_coverage();
        o_.target->run(exact.get(), size);
        // Most of the map stays untouched: it is read a word at a time.
        bool fresh = false;
        for (std::size_t w = 0; w < kCoverageSize; w += sizeof(std::uint64_t)) {
            std::uint64_t word;
            std::memcpy(&word, coverage_map + w, sizeof word);
            if (word == 0)
                continue;
            for (std::size_t i = w; i < w + sizeof word; ++i)
                if (coverage_map[i] != 0 && !seen_[i])
                    seen_[i] = true, fresh = true;
        }
        return fresh;
    }

    // The child's work: the corpus first (on the first start), then
    // mutations until the deadline.
    [[noreturn]] void fuzz(std::vector<Bytes> pool, std::uint64_t seed, Clock::time_point deadline)
    {
        while (shared_->replayed < pool.size())
            run(pool[shared_->replayed++]);
        if (pool.empty())
            pool.emplace_back();
        Mutator mutator(seed, o_.target->dictionary, o_.target->max_size);
        while (Clock::now() < deadline) {
            const Bytes& parent = pool[mutator.below(pool.size())];
            const Bytes& other = pool[mutator.below(pool.size())];
            Bytes child = mutator.mutate(parent, other);
            if (run(child))
                pool.push_back(std::move(child));
        }
        std::fflush(nullptr);
        _exit(0);
    }

private:
    const Options& o_;
    Shared* shared_;
    std::vector<bool> seen_;
};

std::string hex_name(const Bytes& input)
{
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (std::uint8_t b : input)
        h = (h ^ b) * 1099511628211ull;
    char name[32];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(h));
    return name;
}

// Keeps a failing input beside the corpus, unless the corpus has it already
// (a regression case that still fails).
void keep_failure(const Options& o, const std::vector<Bytes>& corpus, const Bytes& input, const char* kind)
{
    if (std::find(corpus.begin(), corpus.end(), input) != corpus.end()) {
        std::fprintf(stderr, "fuzz_driver: a regression case of the corpus fails (%s)\n", kind);
        return;
    }
    const fs::path dir = o.corpus.empty() ? fs::path(".") : o.corpus;
    fs::create_directories(dir);
    const fs::path file = dir / (std::string(kind) + "-" + hex_name(input));
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(input.data()),
                                                static_cast<std::streamsize>(input.size()));
    std::fprintf(stderr, "fuzz_driver: %s input kept in %s\n", kind, file.c_str());
}

// Waits for the child; one that is still running well past the deadline
// hangs and is stopped.  Returns the kind of failure, or nullptr.
const char* wait_child(pid_t pid, Clock::time_point deadline)
{
    const auto give_up = deadline + std::chrono::seconds(10);
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            break;
        if (Clock::now() > give_up) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return "hang";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return nullptr;
    return "crash";
}

// A run stops after this many failing inputs: they are most likely one
// fault met again and again.
constexpr int kMostFailures = 5;

int fuzz_target(const Options& o)
{
    const std::vector<Bytes> corpus = load_corpus(o.corpus);
    Shared* shared = shared_block(o.target->max_size);
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(o.seconds));

    char tmpl[] = "/tmp/fuzzcards.XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (dir == nullptr) {
        std::perror("fuzz_driver: mkdtemp");
        return 2;
    }

    int failures = 0;
    for (std::uint64_t start = 0;; ++start) {
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid < 0) {
            std::perror("fuzz_driver: fork");
            return 2;
        }
        if (pid == 0) {
            if (chdir(dir) != 0)
                _exit(2);
            Runner(o, shared).fuzz(corpus, o.seed * 1000003 + start, deadline);
        }
        const char* failure = wait_child(pid, deadline);
        if (failure == nullptr)
            break;
        ++failures;
        keep_failure(o, corpus, Bytes(shared->data, shared->data + shared->size), failure);
        const bool replay_done = shared->replayed >= corpus.size();
        if ((Clock::now() >= deadline && replay_done) || failures == kMostFailures)
            break;
    }
    fs::remove_all(dir);
    std::printf("fuzz %s: %llu inputs from %zu corpus files, seed %llu, %d failing\n", o.target->name,
                static_cast<unsigned long long>(shared->execs), corpus.size(),
                static_cast<unsigned long long>(o.seed), failures);
    return failures == 0 ? 0 : 1;
}

const Target* find_target(const char* name)
{
    for (const Target& t : targets())
        if (std::strcmp(t.name, name) == 0)
            return &t;
    return nullptr;
}

[[noreturn]] void usage()
{
    std::fprintf(stderr,
                 "usage: fuzz_driver TARGET [--corpus DIR] [--seconds N] [--seed S]\n"
                 "       fuzz_driver --list\n");
    std::exit(2);
}

}  // namespace

const std::vector<Target>& targets()
{
    static const std::vector<Target> all = {key_decoder_target, card_reader_target, line_editor_target,
                                            text_screen_target};
    return all;
}

}  // namespace fuzz

int main(int argc, char** argv)
{
    using namespace fuzz;
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const Target& t : targets())
            std::printf("%s\n", t.name);
        return 0;
    }
    if (argc < 2)
        usage();
    Options o;
    o.target = find_target(argv[1]);
    if (o.target == nullptr) {
        std::fprintf(stderr, "fuzz_driver: no target named %s (see --list)\n", argv[1]);
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--corpus" && has_value)
            o.corpus = argv[++i];
        else if (arg == "--seconds" && has_value)
            o.seconds = std::atof(argv[++i]);
        else if (arg == "--seed" && has_value)
            o.seed = std::strtoull(argv[++i], nullptr, 10);
        else
            usage();
    }
    return fuzz_target(o);
}
