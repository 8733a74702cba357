#include "data/db/database_worker.h"

#include <QDebug>
#include <QThread>

namespace {

JobRelay *relayTo(QObject *context, std::function<void()> deliver)
{
    Q_ASSERT(context);
    auto *relay = new JobRelay;
    QObject::connect(relay, &JobRelay::finished, context, std::move(deliver), Qt::QueuedConnection);
    return relay;
}

} // namespace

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

bool DatabaseWorker::post(
    std::function<void()> work, QObject *context, std::function<void()> deliver)
{
    std::lock_guard lock(mutex_);
    if (stopped_)
        return false;
    JobRelay *relay = relayTo(context, std::move(deliver));
    relay->moveToThread(thread_.get());
    QMetaObject::invokeMethod(
        host_,
        [work = std::move(work), relay] {
            try {
                work();
            } catch (...) {
                qCritical("A database job let an exception escape; it was dropped.");
            }
            emit relay->finished();
            delete relay;
        },
        Qt::QueuedConnection);
    return true;
}

void DatabaseWorker::deliverLater(QObject *context, std::function<void()> deliver)
{
    JobRelay *relay = relayTo(context, std::move(deliver));
    emit relay->finished();
    delete relay;
}

void DatabaseWorker::stop()
{
    {
        std::lock_guard lock(mutex_);
        if (stopped_)
            return;
        stopped_ = true;
        QThread *thread = thread_.get();
        QMetaObject::invokeMethod(
            host_, [thread] { thread->quit(); }, Qt::QueuedConnection);
    }
    thread_->wait();
}

bool DatabaseWorker::isCurrentThread() const
{
    return QThread::currentThread() == thread_.get();
}
