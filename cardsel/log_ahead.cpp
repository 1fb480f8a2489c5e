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
#include "platform/dirsearch.h"
#include "platform/dos.h"
#include "platform/filemap.h"

namespace log_ahead {
namespace {

// A search's hits not yet taken by the walk.  A search that runs ahead
// waits once it holds this many bytes, so that frequent keys cannot fill
// the memory with the report of files the walk has not reached: the walk
// keeps a few hundred searches queued at most.
constexpr std::size_t kHeldBytes = std::size_t{256} << 10;

// A file smaller than this is read whole into the thread's own buffer
// instead of mapped: for a small file the map costs more than the read, and
// maps and unmaps from many threads at once wait on each other for the
// process's memory map.
constexpr std::int64_t kMapFrom = std::int64_t{1} << 20;

// (<chrono> itself cannot be included under the Shift-JIS execution
// character set; <condition_variable> brings its durations.)
// How long the walk waits for a search before it pauses: a signal that
// arrives while a large file is searched is acted on about this late.
constexpr std::chrono::milliseconds kPauseEvery{20};

const char kUnopened[] = "input file open error !!\n";
const char kNoMemory[] = "memory allocation error !!\n";

// Thrown through the scan when its hits are no longer wanted.
struct Dropped {};

// How far a search has come with its file's open.
enum class Opened : unsigned char { not_yet, listed, left_out };

struct Job {
    std::string host, name;
    std::mutex m;
    std::condition_variable changed;
    // A vector, not a deque: it costs no allocation until the first hit, and
    // most files of a walk have none.
    std::vector<Hit> hits;
    std::size_t held = 0;
    Opened opened = Opened::not_yet;
    bool searched = false;
    bool done = false;
    // Set under m, but also read between the scan's blocks without it.
    std::atomic<bool> dropped{false};
    // Counts each change the walk waits for (the open tried, a hit, the
    // end), under m: the walk watches it for a moment before it sleeps.
    std::atomic<unsigned> changes{0};
    const char* error = nullptr;
    // Where the hits go at once when the walk runs the search itself.
    const std::function<void(const Hit&)>* direct = nullptr;
    const std::function<void()>* direct_listed = nullptr;

    void tried_open(Opened how)
    {
        if (direct != nullptr) {
            opened = how;
            if (how == Opened::listed && *direct_listed)
                (*direct_listed)();
            return;
        }
        std::lock_guard<std::mutex> lock(m);
        opened = how;
        changes.fetch_add(1, std::memory_order_release);
        changed.notify_all();
    }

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
        changes.fetch_add(1, std::memory_order_release);
        changed.notify_all();
    }

    void finish(const char* why)
    {
        std::lock_guard<std::mutex> lock(m);
        done = true;
        error = why;
        changes.fetch_add(1, std::memory_order_release);
        changed.notify_all();
    }
};

// The reads of the handle from where it stands: a read error ends the
// input the way the end of the file does.
log_matcher::ReadFn reads_of(int fd)
{
    return [fd](char* buf, std::size_t n) {
        const int got = dos::read(fd, buf, static_cast<unsigned>(n));
        return got > 0 ? static_cast<std::size_t>(got) : std::size_t{0};
    };
}

// The reads of the handle that stop once `left` bytes have come: a file
// is searched up to the length it had when its search began, so that a
// file that grows meanwhile (the report of another search into this
// directory) cannot keep the search going.
log_matcher::ReadFn reads_up_to(int fd, std::size_t left)
{
    return [read = reads_of(fd), left](char* buf, std::size_t n) mutable {
        const std::size_t got = read(buf, std::min(n, left));
        left -= got;
        return got;
    };
}

// A small file read whole into a buffer that each thread keeps from file
// to file.
std::string_view read_whole(int fd, std::size_t size)
{
    thread_local std::unique_ptr<char[]> buffer;
    thread_local std::size_t capacity = 0;
    if (capacity < size) {
        buffer.reset(new char[size]);
        capacity = size;
    }
    const log_matcher::ReadFn read = reads_of(fd);
    std::size_t got = 0;
    for (std::size_t n = 1; got < size && n != 0; got += n)
        n = read(buffer.get() + got, size - got);
    return {buffer.get(), got};
}

// A small file's search takes a few microseconds: the walk that waits for
// one watches for its end this many times, giving way to the other threads
// between, before it sleeps.  A sleep and its wake-up cost two calls into
// the system, for each file, on both sides.
constexpr int kWatchesBeforeSleep = 200;

void watch_for_change(const Job& job, unsigned seen)
{
    for (int i = 0; i < kWatchesBeforeSleep && job.changes.load(std::memory_order_acquire) == seen; ++i)
        std::this_thread::yield();
}

// One file's search, up to the length the file had when it was opened: a
// small file read whole, a large one mapped, and what the map lacks of that
// length read after it; a file that cannot be mapped is read through.  A
// handle that cannot be moved past the map ends the input the way the end
// of the file does.  `pause` runs between the scan's blocks.
const char* search(Job& job, const dos::opened_file& file, const std::string& k1, const std::string& k2,
                   const log_matcher::BetweenFn& pause)
{
    const auto on_hit = [&job](const log_matcher::Window& window) {
        job.put(Hit{std::string(window[log_matcher::kUnderTest]), log_report::block(job.name, window)});
    };
    const auto size = static_cast<std::size_t>(std::max<std::int64_t>(file.size, 0));
    const log_matcher::ReadFn nothing = [](char*, std::size_t) { return std::size_t{0}; };
    const log_matcher::HoldsFn always = [](std::size_t) { return true; };
    try {
        if (file.size < kMapFrom) {
            log_matcher::scan(read_whole(file.handle, size), always, nothing, k1, k2, on_hit, pause);
            return nullptr;
        }
        const pc::FileMap map(file.handle);
        const std::string_view mapped = map.bytes().substr(0, size);
        const bool can_read =
            mapped.empty() || dos::seek(file.handle, static_cast<std::int64_t>(mapped.size())) >= 0;
        const log_matcher::ReadFn read_on = can_read ? reads_up_to(file.handle, size - mapped.size()) : nothing;
        log_matcher::scan(mapped, [&map](std::size_t end) { return map.holds(end); }, read_on, k1, k2, on_hit,
                          pause);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    } catch (const Dropped&) {
    }
    return nullptr;
}

// Opens the job's file and searches it, unless it is the file never
// searched.  The open is the walk's test of whether the user may read the
// file: the listing leaves that test to it for the files searched.
const char* open_and_search(Job& job, const dos::file_id& never, const std::string& k1, const std::string& k2,
                            const log_matcher::BetweenFn& pause)
{
    const dos::opened_file file = dos::open_found(job.host);
    job.tried_open(file.refused ? Opened::left_out : Opened::listed);
    if (file.refused)
        return nullptr;
    if (file.handle < 0)
        return kUnopened;
    struct Closer {
        int fd;
        ~Closer() { dos::close(fd); }
    } closer{file.handle};
    if (never.exists && file.id == never)
        return nullptr;
    job.searched = true;
    return search(job, file, k1, k2, pause);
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
    dos::file_id never;
    std::mutex m;
    std::condition_variable queued;
    std::deque<std::unique_ptr<Job>> jobs;  // every search queued, by number
    std::vector<std::unique_ptr<Job>> unqueued;  // added, not yet queued: the walk's own
    std::size_t next = 0;                    // the first search no thread has taken
    std::size_t woken = 0;                   // how many the threads were woken for
    unsigned idle = 0;                       // threads waiting for a search
    int first = 0;                           // the number of jobs.front()
    bool closing = false;
    // The threads that may search at a time; the walk lowers it where the
    // system gives no more, while the threads read it.
    std::atomic<unsigned> most{0};
    std::vector<std::thread> threads;

    // Threads start when searches are queued, as many as there are searches
    // to run ahead of the walk: a search of one file starts none, since the
    // walk runs it itself, and a thread costs more to start and end than a
    // small file costs to search.
    void add_threads(std::size_t searches)
    {
        if (searches < 2 && threads.empty())
            return;
        try {
            while (threads.size() < most && threads.size() < searches)
                threads.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // Where the system gives no more threads, fewer search; where
            // it gives none, the walk runs each search itself at its turn.
            most = static_cast<unsigned>(threads.size());
        }
    }

    // A thread takes a few searches at a time while many wait, so that the
    // threads meet less often at the queue's lock; never so many that the
    // others stay idle, nor more than one when a few are left.
    static constexpr std::size_t kMostTakenAtOnce = 8;

    void work()
    {
        for (;;) {
            Job* taken[kMostTakenAtOnce];
            std::size_t count;
            {
                std::unique_lock<std::mutex> lock(m);
                ++idle;
                queued.wait(lock, [this] { return closing || next < woken; });
                --idle;
                if (next >= woken)
                    return;
                count = std::clamp<std::size_t>((woken - next) / (2 * std::size_t{std::max(1u, most.load())}), 1, kMostTakenAtOnce);
                for (std::size_t i = 0; i < count; ++i)
                    taken[i] = jobs[next++].get();
            }
            for (std::size_t i = 0; i < count; ++i) {
                Job* job = taken[i];
                job->finish(open_and_search(*job, never, k1, k2, [job] { stop_if_dropped(*job); }));
            }
        }
    }

    // A search on the walk's own thread, its hits handed over as they come
    // and the walk's pause between the blocks.
    void run_here(Job& job, const std::function<void(const Hit&)>& on_hit, const std::function<void()>& on_listed)
    {
        job.direct = &on_hit;
        job.direct_listed = &on_listed;
        job.error = open_and_search(job, never, k1, k2, pause);
        job.done = true;
    }
};

Searches::Searches(std::string key1, std::string key2, unsigned threads, Pause pause) : state_(new State)
{
    state_->k1 = std::move(key1);
    state_->k2 = std::move(key2);
    state_->pause = std::move(pause);
    state_->most = threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency());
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
        state_->next = state_->woken = state_->jobs.size();
    }
    state_->queued.notify_all();
    for (std::thread& t : state_->threads)
        t.join();
}

void Searches::never_search(const std::string& host) { state_->never = dos::id_of(host); }

// The search waits with the walk until start(): the walk queues many at
// once, under one lock.
void Searches::add(std::string host, std::string name)
{
    auto job = std::make_unique<Job>();
    job->host = std::move(host);
    job->name = std::move(name);
    state_->unqueued.push_back(std::move(job));
}

// Threads that are busy find the new searches when they are done: only
// idle ones need the wake-up, which costs the walk a call into the system.
void Searches::start()
{
    if (state_->unqueued.empty())
        return;
    bool wake;
    std::size_t untaken;
    {
        std::lock_guard<std::mutex> lock(state_->m);
        for (auto& job : state_->unqueued)
            state_->jobs.push_back(std::move(job));
        state_->woken = state_->jobs.size();
        wake = state_->idle > 0;
        untaken = state_->woken - state_->next;
    }
    state_->unqueued.clear();
    if (wake)
        state_->queued.notify_all();
    state_->add_threads(untaken);
}

Outcome Searches::take(int n, const std::function<void(const Hit&)>& on_hit, const std::function<void()>& on_listed)
{
    start();
    // Only the walk changes the queue of searches, so it may read it
    // without the lock; the threads only read it too.
    Job* job = state_->jobs[static_cast<std::size_t>(n - state_->first)].get();
    bool told = state_->threads.empty();  // on_listed has had its turn
    if (told) {
        state_->next = static_cast<std::size_t>(n - state_->first) + 1;
        state_->run_here(*job, on_hit, on_listed);
    }
    std::vector<Hit> batch;
    unsigned seen = 0;
    for (;;) {
        bool done;
        Opened opened;
        watch_for_change(*job, seen);
        {
            std::unique_lock<std::mutex> lock(job->m);
            const auto ready = [job, told] {
                return job->done || !job->hits.empty() || (!told && job->opened != Opened::not_yet);
            };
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
            opened = job->opened;
            seen = job->changes.load(std::memory_order_relaxed);
            job->changed.notify_all();
        }
        if (!told && opened == Opened::listed && on_listed)
            on_listed();
        told = told || opened != Opened::not_yet;
        for (const Hit& hit : batch)
            on_hit(hit);
        batch.clear();
        if (done)
            break;
    }
    const Outcome outcome{job->error, job->opened == Opened::left_out, job->searched};
    // The searches taken are done with; they are let go of a few dozen at a
    // time, each time under the lock the threads share.
    constexpr int kLetGoEvery = 64;
    if (n + 1 - state_->first < kLetGoEvery)
        return outcome;
    std::lock_guard<std::mutex> lock(state_->m);
    while (state_->first <= n && state_->next > 0) {
        state_->jobs.pop_front();
        --state_->next;
        --state_->woken;
        ++state_->first;
    }
    return outcome;
}

}  // namespace log_ahead
