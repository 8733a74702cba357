#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QThread;

// The database's one background thread. Jobs run on it one at a time, in the order posted;
// a job that is not ready yet waits in the queue while later ready jobs run past it, and
// the worker itself never blocks on it. A person's change takes its place ahead of the runs
// of watched lists waiting at the end of the queue: a list read again a moment later shows
// the change too, while a change behind them would wait for every one of them (over the LAN,
// a crossing of the link each).
class DatabaseWorker
{
public:
    enum class Turn {
        inOrder, // after every job posted before it
        reRead, // a watched list's run: a person's change posted later may go first
        aheadOfReReads, // a person's change: after every job posted before it but the re-reads
                        // at the queue's end
    };

    DatabaseWorker();
    ~DatabaseWorker();
    DatabaseWorker(const DatabaseWorker &) = delete;
    DatabaseWorker &operator=(const DatabaseWorker &) = delete;

    // Runs `work` on the worker after every job posted before it; `work` must not throw and
    // sends its own answer back (PostedJob). Returns false, running nothing, once the worker is
    // stopped. With `ready`, the job runs only once `ready()` holds on the worker, checked
    // again after each job and each wake().
    bool post(std::function<void()> work, std::function<bool()> ready = {},
        Turn turn = Turn::inOrder);

    // Checks the waiting jobs again: what they wait for may have changed.
    void wake();

    // Lets the jobs posted so far finish, then ends the thread. Later posts are refused; a job
    // still not ready then is dropped. Must not be called from the worker itself.
    void stop();

    bool isCurrentThread() const;

private:
    struct Job
    {
        std::function<void()> work;
        std::function<bool()> ready;
        Turn turn = Turn::inOrder;
    };
    void drain();
    void quitWhenIdle();

    std::unique_ptr<QThread> thread_;
    std::deque<Job> jobs_; // guarded by mutex_
    QObject *host_ = nullptr; // lives on the worker; its queue is the job queue
    std::mutex mutex_;
    bool stopped_ = false;
};
