#include "cardsel/log_ahead.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "cardsel/log_report.h"
#include "platform/dirsearch.h"
#include "platform/dos.h"
#include "platform/filemap.h"

namespace log_ahead {
namespace {

using log_matcher::Fault;

// A search's hits not yet taken by the walk.  A search that runs ahead
// waits once it holds this many bytes, so that frequent keys cannot fill
// the memory with the report of files the walk has not reached.
constexpr std::size_t kHeldBytes = std::size_t{256} << 10;
// The hits that all the searches not yet taken may hold together: the walk
// queues every file of a directory as it reads it, and most have none.
constexpr std::size_t kAllHeldBytes = std::size_t{64} << 20;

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

// How far a search has come with its file's open.
enum class Opened : unsigned char { not_yet, listed, left_out };

// The room for hits that the searches not yet taken share.
struct Room {
    std::atomic<std::size_t> held{0};
    std::mutex m;
    std::condition_variable freed;
    std::atomic<unsigned> waiting{0};

    void give_back(std::size_t bytes)
    {
        held.fetch_sub(bytes);
        tell();
    }
    void tell()
    {
        if (waiting.load() > 0) {
            std::lock_guard<std::mutex> lock(m);
            freed.notify_all();
        }
    }
};

// What the walk reads of a search it takes comes first, within one cache
// line: a walk of many small files takes each one's result in turn.
struct alignas(64) Job {
    // Set once the thread that ran the search is done with the job: the
    // walk then takes all it holds without the lock.
    std::atomic<bool> finished{false};
    Opened opened = Opened::not_yet;
    bool searched = false;
    bool done = false;
    Fault error = Fault::none;
    // Whoever runs the search claims it first: a thread, or the walk that
    // takes it before any thread has.
    std::atomic<bool> claimed{false};
    // Set under m once the walk takes the search; also read without it.
    std::atomic<bool> taken{false};
    // Set under m, but also read between the scan's blocks without it.
    std::atomic<bool> dropped{false};
    std::size_t held = 0;
    // A vector, not a deque: it costs no allocation until the first hit, and
    // most files of a walk have none.
    std::vector<Hit> hits;
    std::string host, name;
    Room* room = nullptr;
    std::mutex m;
    std::condition_variable changed;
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
        changed.notify_all();
    }

    // A search not yet taken waits while the walk has all the room.
    bool wait_for_room()
    {
        if (taken || room->held.load(std::memory_order_relaxed) < kAllHeldBytes)
            return !dropped;
        ++room->waiting;
        {
            std::unique_lock<std::mutex> lock(room->m);
            room->freed.wait(lock, [this] { return taken || dropped || room->held < kAllHeldBytes; });
        }
        --room->waiting;
        return !dropped;
    }

    // False once the hits are no longer wanted.
    bool put(Hit hit)
    {
        if (direct != nullptr) {
            (*direct)(hit);
            return true;
        }
        if (!wait_for_room())
            return false;
        std::unique_lock<std::mutex> lock(m);
        changed.wait(lock, [this] { return held < kHeldBytes || dropped; });
        if (dropped)
            return false;
        const std::size_t bytes = hit.echo.size() + hit.block.size();
        held += bytes;
        room->held.fetch_add(bytes, std::memory_order_relaxed);
        hits.push_back(std::move(hit));
        changed.notify_all();
        return true;
    }

    void finish(Fault why)
    {
        {
            std::lock_guard<std::mutex> lock(m);
            done = true;
            error = why;
            changed.notify_all();
        }
        finished.store(true, std::memory_order_release);
    }
};

// A small file read whole into a buffer that each thread keeps from file
// to file; searched where it lies.
class WholeFile : public log_matcher::Source {
public:
    WholeFile(int fd, std::size_t size)
    {
        thread_local std::unique_ptr<char[]> buffer;
        thread_local std::size_t capacity = 0;
        if (capacity < size) {
            buffer.reset(new char[size]);
            capacity = size;
        }
        std::size_t got = 0;
        for (int n = 1; got < size && n > 0; got += static_cast<std::size_t>(n))
            n = std::max(dos::read(fd, buffer.get() + got, static_cast<unsigned>(size - got)), 0);
        bytes_ = {buffer.get(), got};
    }
    std::string_view in_memory() override { return bytes_; }

private:
    std::string_view bytes_;
};

// A large file mapped, and what the map lacks of the length it had when its
// search began read after it.  A file is searched up to that length, so
// that a file that grows meanwhile (the report of another search into this
// directory) cannot keep the search going.  A handle that cannot be moved
// past the map ends the input the way the end of the file does, and so
// does a read error.
class MappedFile : public log_matcher::Source {
public:
    MappedFile(int fd, std::size_t size) : fd_(fd), map_(fd)
    {
        mapped_ = map_.bytes().substr(0, size);
        const bool can_read = mapped_.empty() || dos::seek(fd, static_cast<std::int64_t>(mapped_.size())) >= 0;
        left_ = can_read ? size - mapped_.size() : 0;
    }
    std::string_view in_memory() override { return mapped_; }
    bool holds(std::size_t end) override { return map_.holds(end); }
    std::size_t read(char* buf, std::size_t n) override
    {
        const int got = left_ > 0 ? dos::read(fd_, buf, static_cast<unsigned>(std::min(n, left_))) : 0;
        const std::size_t k = got > 0 ? static_cast<std::size_t>(got) : 0;
        left_ = k > 0 ? left_ - k : 0;
        return k;
    }

private:
    int fd_;
    const pc::FileMap map_;
    std::string_view mapped_;
    std::size_t left_ = 0;
};

// The hits of a search go to its job, each with its block of the report;
// between the blocks a thread's search stops once its hits are no longer
// wanted (the walk that dropped it need not wait for a file of gigabytes to
// be searched to the end), and the walk's own search pauses.
class ToJob : public log_matcher::Sink {
public:
    ToJob(Job& job, std::string_view directory, const Pause* pause)
        : job_(job), directory_(directory), pause_(pause)
    {
    }
    bool hit(const log_matcher::Window& window) override
    {
        std::string name(directory_);
        name += job_.name;
        return job_.put(Hit{std::string(window[log_matcher::kUnderTest]), log_report::block(name, window)});
    }
    bool between() override
    {
        if (pause_ != nullptr && *pause_)
            (*pause_)();
        return !job_.dropped.load(std::memory_order_relaxed);
    }

private:
    Job& job_;
    std::string_view directory_;
    const Pause* pause_;
};

// One file's search, up to the length the file had when it was opened: a
// small file read whole, a large one mapped.
// What every search of one walk shares: its keys, the file never searched
// and the directory part of the names in the blocks.
struct Common {
    std::string k1, k2, directory;
    dos::file_id never;
    // Called once a search meets a file that is mapped, not read whole.
    std::function<void()> on_large_file;
};

Fault search(Job& job, const dos::opened_file& file, const Common& common, const Pause* pause)
{
    const auto size = static_cast<std::size_t>(std::max<std::int64_t>(file.size, 0));
    const std::string& k1 = common.k1;
    const std::string& k2 = common.k2;
    ToJob sink(job, common.directory, pause);
    try {
        if (file.size < kMapFrom) {
            WholeFile source(file.handle, size);
            log_matcher::scan(source, k1, k2, sink);
        } else {
            if (common.on_large_file)
                common.on_large_file();
            MappedFile source(file.handle, size);
            log_matcher::scan(source, k1, k2, sink);
        }
    } catch (const std::bad_alloc&) {
        return Fault::memory;
    }
    return Fault::none;
}

// Opens the job's file and searches it, unless it is the file never
// searched.  The open is the walk's test of whether the user may read the
// file: the listing leaves that test to it for the files searched.
Fault open_and_search(Job& job, const Common& common, const Pause* pause)
{
    const dos::opened_file file = dos::open_found(job.host);
    job.tried_open(file.refused ? Opened::left_out : Opened::listed);
    if (file.refused)
        return Fault::none;
    if (file.handle < 0)
        return Fault::input_open;
    struct Closer {
        int fd;
        ~Closer() { dos::close(fd); }
    } closer{file.handle};
    if (common.never.exists && file.id == common.never)
        return Fault::none;
    job.searched = true;
    return search(job, file, common, pause);
}

}  // namespace

struct Searches::State {
    Common common;
    Pause pause;
    Room room;
    std::mutex m;
    std::condition_variable queued;
    // Every search added, by number, in blocks that stay where they are
    // until the end: a thread may still hold a search the walk has taken
    // among those it passed over.  Only the walk adds them; a block is added
    // under the lock, and the threads read the blocks only under it.  Each
    // block is twice as large as the one before: a search of one file takes
    // little memory, one of a hundred thousand few blocks.
    static constexpr std::size_t kFirstBlock = 64;
    std::vector<std::unique_ptr<Job[]>> blocks;
    std::size_t added = 0;
    std::size_t next = 0;   // the first search no thread has passed
    std::size_t woken = 0;  // how many the threads were woken for
    unsigned idle = 0;      // threads waiting for a search
    bool closing = false;
    // The threads that may search at a time, lowered where the system gives
    // no more; the threads, which the walk starts and, once a large file is
    // met, also the thread that meets it.  Both under the lock.
    unsigned most = 0;
    bool large_met = false;
    bool many_files = false;  // queued at once before the first thread started
    std::vector<std::thread> threads;

    // A large file: one thread per core from now on, for the searches
    // queued.  Whoever meets it starts one more thread, and each thread
    // started so the next: no search waits for all of them to start.
    void met_large_file()
    {
        std::lock_guard<std::mutex> lock(m);
        if (large_met)
            return;
        large_met = true;
        add_threads(threads.size() + std::min<std::size_t>(woken - next, 1));
    }
    void start_next_for_large_files()
    {
        std::lock_guard<std::mutex> lock(m);
        if (large_met)
            add_threads(threads.size() + std::min<std::size_t>(woken - next, 1));
    }

    static std::size_t block_of(std::size_t n) { return std::bit_width(n / kFirstBlock + 1) - 1; }
    static std::size_t block_start(std::size_t b) { return kFirstBlock * ((std::size_t{1} << b) - 1); }
    Job& job(std::size_t n)
    {
        const std::size_t b = block_of(n);
        return blocks[b][n - block_start(b)];
    }

    Job& new_job()
    {
        if (added == block_start(blocks.size())) {
            std::unique_ptr<Job[]> block(new Job[kFirstBlock << blocks.size()]);
            std::lock_guard<std::mutex> lock(m);
            blocks.push_back(std::move(block));
        }
        return job(added++);
    }

    // Threads start when searches are queued, as many as there are searches
    // to run ahead of the walk: a search of one file starts none, since the
    // walk runs it itself, and a thread costs more to start and end than a
    // small file costs to search.  A walk that queues kManySearches or
    // more before the first threads start lists a large directory, most
    // likely of small files: until a file too large to read whole is met,
    // no more than kSmallFileThreads start for it.  The walk's own thread,
    // which lists the directory and takes each file's result in turn, then
    // keeps no more threads busy, and more cost their start and only meet
    // at the locks.  Under the lock.
    static constexpr std::size_t kManySearches = 64;
    static constexpr unsigned kSmallFileThreads = 8;

    void add_threads(std::size_t searches)
    {
        if ((searches < 2 && threads.empty()) || closing)
            return;
        if (threads.empty())
            many_files = searches >= kManySearches;
        const unsigned limit = large_met || !many_files ? most : std::min(most, kSmallFileThreads);
        try {
            while (threads.size() < limit && threads.size() < searches)
                threads.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // Where the system gives no more threads, fewer search; where
            // it gives none, the walk runs each search itself at its turn.
            most = static_cast<unsigned>(threads.size());
        }
    }

    // A thread takes a few searches at a time while many wait, so that the
    // threads meet less often at the queue's lock; never so many that the
    // others stay idle, nor more than one when a few are left.  It claims
    // each only as it starts on it: the walk runs one itself that no thread
    // has begun, also one that a thread holds behind a search waiting for
    // the walk.
    static constexpr std::size_t kMostTakenAtOnce = 8;

    void work()
    {
        dos::search_on_own_handles();
        start_next_for_large_files();
        for (;;) {
            Job* taken[kMostTakenAtOnce];
            std::size_t count = 0;
            bool wake_another = false;
            {
                std::unique_lock<std::mutex> lock(m);
                ++idle;
                queued.wait(lock, [this] { return closing || next < woken; });
                --idle;
                if (next >= woken)
                    return;
                const std::size_t want = std::clamp<std::size_t>(
                    (woken - next) / (2 * std::size_t{std::max(1u, most)}), 1, kMostTakenAtOnce);
                for (; count < want && next < woken; ++next)
                    taken[count++] = &job(next);
                wake_another = next < woken && idle > 0;
            }
            if (wake_another)
                queued.notify_one();
            for (std::size_t i = 0; i < count; ++i) {
                Job& job = *taken[i];
                if (!job.taken.load(std::memory_order_relaxed) && !job.claimed.exchange(true))
                    job.finish(open_and_search(job, common, nullptr));
            }
        }
    }

    // A search on the walk's own thread, its hits handed over as they come
    // and the walk's pause between the blocks.
    void run_here(Job& job, const std::function<void(const Hit&)>& on_hit, const std::function<void()>& on_listed)
    {
        job.direct = &on_hit;
        job.direct_listed = &on_listed;
        job.error = open_and_search(job, common, &pause);
        job.done = true;
        job.finished = true;
    }

    // The hits of a search that its thread has finished, taken without its
    // lock: no one else touches the job any more.
    void take_finished(Job& job, const std::function<void(const Hit&)>& on_hit,
                       const std::function<void()>& on_listed)
    {
        job.taken.store(true, std::memory_order_relaxed);
        if (job.held > 0)
            room.give_back(job.held);
        job.held = 0;
        if (job.opened == Opened::listed && on_listed)
            on_listed();
        for (const Hit& hit : job.hits)
            on_hit(hit);
        std::vector<Hit>().swap(job.hits);
    }

    void take_running(Job& job, const std::function<void(const Hit&)>& on_hit,
                      const std::function<void()>& on_listed);
};

Searches::Searches(std::string key1, std::string key2, unsigned threads, Pause pause) : state_(new State)
{
    state_->common.k1 = std::move(key1);
    state_->common.k2 = std::move(key2);
    state_->pause = std::move(pause);
    state_->most = threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency());
    state_->common.on_large_file = [state = state_.get()] { state->met_large_file(); };
}

// The searches not taken are dropped: their threads stop waiting and end.
Searches::~Searches()
{
    {
        std::lock_guard<std::mutex> lock(state_->m);
        state_->closing = true;
        for (std::size_t n = 0; n < state_->added; ++n) {
            Job& job = state_->job(n);
            if (job.finished.load(std::memory_order_acquire))
                continue;
            std::lock_guard<std::mutex> job_lock(job.m);
            job.hits.clear();
            job.dropped = true;
            job.changed.notify_all();
        }
        state_->next = state_->woken = state_->added;
    }
    {
        std::lock_guard<std::mutex> lock(state_->room.m);
        state_->room.freed.notify_all();
    }
    state_->queued.notify_all();
    for (std::thread& t : state_->threads)
        t.join();
}

void Searches::never_search(const std::string& host) { state_->common.never = dos::id_of(host); }

void Searches::name_in(std::string directory) { state_->common.directory = std::move(directory); }

// The search waits with the walk until start(): the walk queues many at
// once, under one lock.
int Searches::add(std::string host, std::string name)
{
    Job& job = state_->new_job();
    job.host = std::move(host);
    job.name = std::move(name);
    job.room = &state_->room;
    return static_cast<int>(state_->added) - 1;
}

// Threads that are busy find the new searches when they are done: only
// idle ones need the wake-up, which costs the walk a call into the system.
// The walk wakes one of them, and each thread woken wakes the next while
// searches are left: the calls are spread over the threads, and a batch
// that one thread can search alone wakes no more.
void Searches::start()
{
    if (state_->woken == state_->added)
        return;
    bool wake;
    {
        std::lock_guard<std::mutex> lock(state_->m);
        state_->woken = state_->added;
        wake = state_->idle > 0;
        state_->add_threads(state_->woken - state_->next);
    }
    if (wake)
        state_->queued.notify_one();
}

void Searches::will_take(int n) const
{
    if (static_cast<std::size_t>(n) < state_->added)
        __builtin_prefetch(&state_->job(static_cast<std::size_t>(n)));
}

Outcome Searches::take(int n, const std::function<void(const Hit&)>& on_hit, const std::function<void()>& on_listed)
{
    start();
    // Only the walk adds searches, so it may find one without the lock.
    Job& job = state_->job(static_cast<std::size_t>(n));
    if (job.finished.load(std::memory_order_acquire))
        state_->take_finished(job, on_hit, on_listed);
    else
        state_->take_running(job, on_hit, on_listed);
    return {job.error, job.opened == Opened::left_out, job.searched};
}

// A search that a thread may still run: its hits are taken as they come,
// and one that no thread has begun runs here.
void Searches::State::take_running(Job& job, const std::function<void(const Hit&)>& on_hit,
                                   const std::function<void()>& on_listed)
{
    {
        std::lock_guard<std::mutex> lock(job.m);
        job.taken = true;
        job.changed.notify_all();
    }
    room.tell();
    bool told = !job.claimed.exchange(true);  // on_listed has had its turn
    if (told)
        run_here(job, on_hit, on_listed);
    std::vector<Hit> batch;
    for (;;) {
        bool done;
        Opened opened;
        {
            std::unique_lock<std::mutex> lock(job.m);
            const auto ready = [&job, told] {
                return job.done || !job.hits.empty() || (!told && job.opened != Opened::not_yet);
            };
            while (!job.changed.wait_for(lock, kPauseEvery, ready)) {
                if (pause) {
                    lock.unlock();
                    pause();
                    lock.lock();
                }
            }
            batch.swap(job.hits);
            if (job.held > 0)
                room.give_back(job.held);
            job.held = 0;
            done = job.done;
            opened = job.opened;
            job.changed.notify_all();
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
}

}  // namespace log_ahead
