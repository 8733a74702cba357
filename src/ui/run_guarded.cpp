#include "ui/run_guarded.h"

#include "data/db/database_error.h"
#include "domain/app_exception.h"
#include "ui/notice_host.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>
#include <QtDebug>

namespace {

// One thread, so jobs run one at a time in the order posted, as they will on the database's
// own worker. It belongs to the application, whose end waits for the job running then.
JobRunner singleThreadRunner()
{
    auto *pool = new QThreadPool(QCoreApplication::instance());
    pool->setMaxThreadCount(1);
    pool->setExpiryTimeout(-1);
    QPointer<QThreadPool> guard(pool);
    return [guard](std::function<void()> task) {
        if (guard)
            guard->start(std::move(task));
    };
}

JobRunner &currentRunner()
{
    static JobRunner runner;
    return runner;
}

} // namespace

const JobRunner &databaseJobRunner()
{
    JobRunner &runner = currentRunner();
    if (!runner)
        runner = singleThreadRunner();
    return runner;
}

void setDatabaseJobRunner(JobRunner runner)
{
    currentRunner() = std::move(runner);
}

const JobRunner &backgroundJobRunner()
{
    // Owned by the application, whose end waits for the jobs running then.
    static const JobRunner runner = [] {
        QPointer<QThreadPool> pool(new QThreadPool(QCoreApplication::instance()));
        pool->setMaxThreadCount(qMax(2, QThread::idealThreadCount() / 2));
        // A render still running when the program ends must finish while fonts and the
        // rest of the application still exist.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, pool,
            [pool] { pool->waitForDone(); });
        return JobRunner([pool](std::function<void()> task) {
            if (pool)
                pool->start(std::move(task));
        });
    }();
    return runner;
}

QString errorTextOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppException &refusal) {
        return refusal.message();
    } catch (const SqlError &failure) {
        const QString advice = failure.advice();
        if (advice.isEmpty())
            return failure.message();
        return advice + QStringLiteral("\nChi tiết: ") + failure.message();
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QStringLiteral("ngoại lệ không xác định");
    }
}

QString noticeTextFor(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppException &refusal) {
        return refusal.message();
    } catch (const SqlError &failure) {
        // A failure of the machine comes with what to do about it, not as a bare error.
        const QString text = errorTextOf(std::current_exception());
        return failure.advice().isEmpty() ? QStringLiteral("Lỗi: ") + text : text;
    } catch (...) {
        return QStringLiteral("Lỗi: ") + errorTextOf(std::current_exception());
    }
}

namespace guarded_detail {

void postToUiThread(std::function<void()> step)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(step), Qt::QueuedConnection);
}

void reportFailure(QWidget *context, std::exception_ptr error)
{
    const QString text = noticeTextFor(error);
    if (context) {
        showNotice(context, text);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const AppException &) {
    } catch (...) {
        qWarning().noquote() << "Failed after its screen closed:" << text;
    }
}

} // namespace guarded_detail
