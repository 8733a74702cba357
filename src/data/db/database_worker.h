#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QThread;

// Carries the end of one job from the worker to the thread of the job's context object.
// A queued signal is the delivery that stays safe when the context is destroyed meanwhile:
// Qt then drops the call.
class JobRelay : public QObject
{
    Q_OBJECT
signals:
    void finished();
};

// The database's one background thread. Jobs run on it one at a time, in the order posted;
// a job that is not ready yet waits in the queue while later ready jobs run past it, and
// the worker itself never blocks on it.
class DatabaseWorker
{
public:
    DatabaseWorker();
    ~DatabaseWorker();
    DatabaseWorker(const DatabaseWorker &) = delete;
    DatabaseWorker &operator=(const DatabaseWorker &) = delete;

    // Runs `work` on the worker after every job posted before it, then `deliver` on the
    // thread of `context`, unless `context` is gone by then. `work` must not throw.
    // Returns false, running neither, once the worker is stopped. With `ready`, the job runs
    // only once `ready()` holds on the worker, checked again after each job and each wake().
    bool post(std::function<void()> work, QObject *context, std::function<void()> deliver,
        std::function<bool()> ready = {});

    // Checks the waiting jobs again: what they wait for may have changed.
    void wake();

    // Runs `deliver` on the thread of `context` from its event loop, as a job's end would.
    static void deliverLater(QObject *context, std::function<void()> deliver);

    // Lets the jobs posted so far finish, then ends the thread. Later posts are refused; a job
    // still not ready then is dropped. Must not be called from the worker itself.
    void stop();

    bool isCurrentThread() const;

private:
    struct Job
    {
        std::function<void()> work;
        std::function<bool()> ready;
        JobRelay *relay;
    };
    void drain();
    void quitWhenIdle();

    std::unique_ptr<QThread> thread_;
    std::deque<Job> jobs_; // guarded by mutex_
    QObject *host_ = nullptr; // lives on the worker; its queue is the job queue
    std::mutex mutex_;
    bool stopped_ = false;
};
