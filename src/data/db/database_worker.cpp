#include "data/db/database_worker.h"

#include "domain/log_categories.h"

#include <QThread>

#include <iterator>

DatabaseWorker::DatabaseWorker()
    : thread_(std::make_unique<QThread>())
    , host_(new QObject)
{
    thread_->setObjectName(QStringLiteral("korvane-database"));
    host_->moveToThread(thread_.get());
    thread_->start();
}

DatabaseWorker::~DatabaseWorker()
{
    stop();
    delete host_;
}

bool DatabaseWorker::post(std::function<void()> work, std::function<bool()> ready, Turn turn)
{
    std::lock_guard lock(mutex_);
    if (stopped_)
        return false;
    auto place = jobs_.end();
    if (turn == Turn::aheadOfReReads) {
        while (place != jobs_.begin() && std::prev(place)->turn == Turn::reRead)
            --place;
    }
    jobs_.insert(place, Job {std::move(work), std::move(ready), turn});
    QMetaObject::invokeMethod(host_, [this] { drain(); }, Qt::QueuedConnection);
    return true;
}

void DatabaseWorker::wake()
{
    std::lock_guard lock(mutex_);
    if (!jobs_.empty())
        QMetaObject::invokeMethod(host_, [this] { drain(); }, Qt::QueuedConnection);
}

// Runs the first ready job, then schedules itself again while jobs are left: one job per
// event keeps the thread's own events (quitting among them) flowing.
void DatabaseWorker::drain()
{
    Job job;
    {
        std::lock_guard lock(mutex_);
        auto it = jobs_.begin();
        while (it != jobs_.end() && it->ready && !it->ready())
            ++it;
        if (it == jobs_.end())
            return;
        job = std::move(*it);
        jobs_.erase(it);
    }
    try {
        job.work();
    } catch (...) {
        qCCritical(lcDatabase, "A database job let an exception escape; it was dropped.");
    }
    wake();
}

void DatabaseWorker::stop()
{
    {
        std::lock_guard lock(mutex_);
        if (stopped_)
            return;
        stopped_ = true;
        QMetaObject::invokeMethod(host_, [this] { quitWhenIdle(); }, Qt::QueuedConnection);
    }
    thread_->wait();
}

// Ends the thread once no job can run any more; jobs that still wait for their turn then are
// dropped, their callers never called.
void DatabaseWorker::quitWhenIdle()
{
    std::deque<Job> dropped;
    {
        std::lock_guard lock(mutex_);
        for (const Job &job : jobs_) {
            if (!job.ready || job.ready()) {
                QMetaObject::invokeMethod(host_, [this] { quitWhenIdle(); }, Qt::QueuedConnection);
                return;
            }
        }
        dropped.swap(jobs_);
    }
    if (!dropped.empty())
        qCWarning(lcDatabase,
            "%d database jobs were dropped at closing while waiting for their turn.",
            int(dropped.size()));
    thread_->quit();
}

bool DatabaseWorker::isCurrentThread() const
{
    return QThread::currentThread() == thread_.get();
}
