#include "cardsel/log_ahead.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "cardsel/log_matcher.h"
#include "cardsel/log_report.h"
#include "platform/dos.h"
#include "platform/filemap.h"

namespace log_ahead {
namespace {

// A search's hits not yet taken by the walk.  A search that runs far ahead
// waits once it holds this many bytes, so that frequent keys cannot fill
// the memory with the report of files the walk has not reached.
constexpr std::size_t kHeldBytes = std::size_t{4} << 20;

// (<chrono> itself cannot be included under the Shift-JIS execution
// character set; <condition_variable> brings its durations.)
// How long the walk waits for a search before it pauses: a signal that
// arrives while a large file is searched is acted on about this late.
constexpr std::chrono::milliseconds kPauseEvery{20};

// Thrown through the scan when its hits are no longer wanted.
struct Dropped {};

struct Job {
    int fd = -1;
    std::string name;
    std::mutex m;
    std::condition_variable changed;
    std::deque<Hit> hits;
    std::size_t held = 0;
    bool done = false;
    // Set under m, but also read between the scan's blocks without it.
    std::atomic<bool> dropped{false};
    const char* error = nullptr;
    // Where the hits go at once when the walk runs the search itself.
    const std::function<void(const Hit&)>* direct = nullptr;

    void put(Hit hit)
    {
        if (direct != nullptr) {
            (*direct)(hit);
            return;
        }
        std::unique_lock<std::mutex> lock(m);
        changed.wait(lock, [this] { return held < kHeldBytes || dropped; });
        if (dropped)
            throw Dropped{};
        held += hit.echo.size() + hit.block.size();
        hits.push_back(std::move(hit));
        changed.notify_all();
    }

    void finish(const char* why)
    {
        std::lock_guard<std::mutex> lock(m);
        done = true;
        error = why;
        changed.notify_all();
    }
};

// One file's search: mapped, then what it grew by, read after the map; a
// file that cannot be mapped is read through.  A read error, or a handle
// that cannot be moved past the map, ends the input the way the end of the
// file does.  `pause` runs between the scan's blocks.
const char* search(Job& job, const std::string& k1, const std::string& k2, const log_matcher::BetweenFn& pause)
{
    const pc::FileMap map(job.fd);
    const std::string_view mapped = map.bytes();
    const bool can_read = mapped.empty() || dos::seek(job.fd, static_cast<std::int64_t>(mapped.size())) >= 0;
    const int fd = job.fd;
    const auto read = [fd, can_read](char* buf, std::size_t n) {
        const int got = can_read ? dos::read(fd, buf, static_cast<unsigned>(n)) : 0;
        return got > 0 ? static_cast<std::size_t>(got) : std::size_t{0};
    };
    try {
        log_matcher::scan(mapped, [&map](std::size_t end) { return map.holds(end); }, read, k1, k2,
                      [&job](const log_matcher::Window& window) {
                          job.put(Hit{std::string(window[log_matcher::kUnderTest]),
                                      log_report::block(job.name, window)});
                      },
                      pause);
    } catch (const std::bad_alloc&) {
        return "memory allocation error !!\n";
    } catch (const Dropped&) {
    }
    return nullptr;
}

// A search on the walk's own thread, its hits handed over as they come and
// the walk's pause between the blocks.
void run_here(Job& job, const std::string& k1, const std::string& k2,
              const std::function<void(const Hit&)>& on_hit, const Pause& pause)
{
    struct Closer {
        int fd;
        ~Closer() { dos::close(fd); }
    } closer{job.fd};
    job.direct = &on_hit;
    job.error = search(job, k1, k2, pause);
    job.done = true;
}

// A search thread's pause: a search whose hits are no longer wanted stops
// at the next block, so the walk that dropped it need not wait for a file
// of gigabytes to be searched to the end.
void stop_if_dropped(const Job& job)
{
    if (job.dropped.load(std::memory_order_relaxed))
        throw Dropped{};
}

}  // namespace

struct Searches::State {
    std::string k1, k2;
    Pause pause;
    std::mutex m;
    std::condition_variable queued;
    std::deque<std::unique_ptr<Job>> jobs;  // every search added, by number
    std::size_t next = 0;                    // the first search no thread has taken
    int first = 0;                           // the number of jobs.front()
    bool closing = false;
    std::vector<std::thread> threads;

    void work()
    {
        for (;;) {
            Job* job;
            {
                std::unique_lock<std::mutex> lock(m);
                queued.wait(lock, [this] { return closing || next < jobs.size(); });
                if (next >= jobs.size())
                    return;
                job = jobs[next++].get();
            }
            const char* error = search(*job, k1, k2, [job] { stop_if_dropped(*job); });
            dos::close(job->fd);
            job->finish(error);
        }
    }
};

Searches::Searches(std::string key1, std::string key2, unsigned threads, Pause pause) : state_(new State)
{
    state_->k1 = std::move(key1);
    state_->k2 = std::move(key2);
    state_->pause = std::move(pause);
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    // Where the system gives no more threads, fewer search; where it gives
    // none, the walk runs each search itself at its turn.
    try {
        for (unsigned i = 0; i < threads; ++i)
            state_->threads.emplace_back([s = state_.get()] { s->work(); });
    } catch (const std::system_error&) {
    }
}

// The searches not taken are dropped: their threads stop waiting and end.
Searches::~Searches()
{
    {
        std::lock_guard<std::mutex> lock(state_->m);
        state_->closing = true;
        for (auto& job : state_->jobs) {
            std::lock_guard<std::mutex> job_lock(job->m);
            job->hits.clear();
            job->dropped = true;
            job->changed.notify_all();
        }
        for (std::size_t i = state_->next; i < state_->jobs.size(); ++i)
            dos::close(state_->jobs[i]->fd);
        state_->next = state_->jobs.size();
    }
    state_->queued.notify_all();
    for (std::thread& t : state_->threads)
        t.join();
}

void Searches::add(int fd, std::string name)
{
    auto job = std::make_unique<Job>();
    job->fd = fd;
    job->name = std::move(name);
    {
        std::lock_guard<std::mutex> lock(state_->m);
        state_->jobs.push_back(std::move(job));
    }
    state_->queued.notify_one();
}

const char* Searches::take(int n, const std::function<void(const Hit&)>& on_hit)
{
    Job* job;
    {
        std::lock_guard<std::mutex> lock(state_->m);
        job = state_->jobs[static_cast<std::size_t>(n - state_->first)].get();
        if (state_->threads.empty())
            state_->next = static_cast<std::size_t>(n - state_->first) + 1;
    }
    if (state_->threads.empty())
        run_here(*job, state_->k1, state_->k2, on_hit, state_->pause);
    std::deque<Hit> batch;
    for (;;) {
        bool done;
        {
            std::unique_lock<std::mutex> lock(job->m);
            const auto ready = [job] { return job->done || !job->hits.empty(); };
            while (!job->changed.wait_for(lock, kPauseEvery, ready)) {
                if (state_->pause) {
                    lock.unlock();
                    state_->pause();
                    lock.lock();
                }
            }
            batch.swap(job->hits);
            job->held = 0;
            done = job->done;
            job->changed.notify_all();
        }
        for (const Hit& hit : batch)
            on_hit(hit);
        batch.clear();
        if (done)
            break;
    }
    const char* error = job->error;
    std::lock_guard<std::mutex> lock(state_->m);
    while (state_->first <= n && state_->next > 0) {  // the jobs taken are done with
        state_->jobs.pop_front();
        --state_->next;
        ++state_->first;
    }
    return error;
}

}  // namespace log_ahead
