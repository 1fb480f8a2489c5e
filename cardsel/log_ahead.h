// The log search's files searched ahead of the walk on all the processor's
// cores.  The walk still takes each file's hits in its own order, so the
// screen and the report come out as from one file after the other.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "cardsel/log_matcher.h"

namespace log_ahead {

// A hit of a file: its line for the screen and its block of the report.
struct Hit {
    std::string echo;
    std::string block;
};

// What became of a search taken.
struct Outcome {
    // The fatal error that ended it (also a file that could not be opened).
    log_matcher::Fault error = log_matcher::Fault::none;
    bool left_out = false;  // the user may not read the file: it is no file of the walk
    bool searched = false;  // the file was searched: not left out, nor the file never searched
};

// What the walk's thread does now and then while it waits for a search or
// runs one itself: act on the signals that have arrived (it may end the
// program, or throw).  The search threads never call it.
using Pause = std::function<void()>;

class Searches {
public:
    // At most `threads` searches at a time; 0: one per core.  The threads
    // start as searches are queued, no more than there are searches to run;
    // a search queued alone runs on the walk's thread when it is taken.
    Searches(std::string key1, std::string key2, unsigned threads = 0, Pause pause = {});
    ~Searches();
    Searches(const Searches&) = delete;
    Searches& operator=(const Searches&) = delete;

    // The file that is never searched, whatever name leads to it (the
    // report): the one the host path `host` leads to now, if any.
    void never_search(const std::string& host);

    // The directory that the names given to add() follow in the blocks of
    // their hits (its last separator included); none at first.
    void name_in(std::string directory);

    // Queues the search of the file at the host path `host`, named `name`
    // in the blocks of its hits; the search opens it.  The searches are
    // numbered from 0 in the order they are added: its number.  Queued
    // searches start at start() or at the first take(): a walk queues many
    // at once and wakes the threads once for all of them.
    int add(std::string host, std::string name);
    void start();

    // Hands the hits of search `n` to on_hit, in the order of the file, as
    // they come.  Before them, as soon as the search has tried to open its
    // file, on_listed runs unless the file is left out: one the user may not
    // read is left out of the walk as the listing leaves out every other
    // such file, so the walk shows it nowhere.  Searches may be taken in any
    // order, each once (a walk queues them as the directory is read and
    // takes them sorted); one that no thread has begun runs on the caller's
    // thread.  The searches not yet taken hold their hits up to a bound,
    // then wait for their turn.
    Outcome take(int n, const std::function<void(const Hit&)>& on_hit, const std::function<void()>& on_listed = {});

    // Search `n` is taken soon: its state is brought to the caller's
    // processor ahead of the take (a walk of many small files takes each
    // one's result in turn, and each was last changed on another core).
    void will_take(int n) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace log_ahead
