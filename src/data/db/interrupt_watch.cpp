#include "data/db/interrupt_watch.h"

#include <sqlite3.h>

#include <algorithm>

namespace {

// How often the stop flag is looked at: a client that went away frees the host within this.
constexpr std::chrono::milliseconds stopPoll {20};

} // namespace

InterruptWatch::~InterruptWatch()
{
    {
        const std::lock_guard lock(mutex_);
        quitting_ = true;
        db_ = nullptr;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

std::unique_ptr<InterruptWatch::Watching> InterruptWatch::watch(sqlite3 *db,
    std::chrono::steady_clock::time_point deadline, std::shared_ptr<const std::atomic<bool>> stop)
{
    {
        const std::lock_guard lock(mutex_);
        db_ = db;
        deadline_ = deadline;
        stop_ = std::move(stop);
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
    }
    wake_.notify_all();
    return std::unique_ptr<Watching>(new Watching(*this));
}

InterruptWatch::Watching::~Watching()
{
    watch_.unwatch();
}

void InterruptWatch::unwatch()
{
    const std::lock_guard lock(mutex_);
    db_ = nullptr;
    stop_.reset();
}

// The interrupt is made under the lock, so it never reaches a connection after its watch
// ended (nor one that closed since). It is made again at every look until the watch ends:
// SQLite forgets an interrupt that comes before it starts reading a text.
void InterruptWatch::run()
{
    std::unique_lock lock(mutex_);
    while (!quitting_) {
        if (!db_) {
            wake_.wait(lock);
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline_ || (stop_ && stop_->load())) {
            sqlite3_interrupt(db_);
            wake_.wait_for(lock, stopPoll);
            continue;
        }
        wake_.wait_until(lock, std::min(deadline_, now + stopPoll));
    }
}
