#pragma once

#include "data/db/posted_job.h"
#include "domain/cancellation.h"
#include "ui/outcome_notice.h"
#include "ui/run_guarded.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <type_traits>
#include <utility>

// How screens run work off the UI thread, in two lanes. `db` runs on the database worker, one
// job at a time in the order posted: anything that touches SQL. `background` runs on a thread
// pool, several at once, for work that holds no database connection and may take long (PDF and
// XLSX rendering, encryption, receipt rasters, printer input and output), so a slow export or a
// dead printer never holds up the database worker and the live queries; it gets what it needs
// from a database job first. Both answer the same way (PostedJob).
//
// AppServices hands out the program's one Jobs; a copy is cheap and runs on the same lanes.
class Jobs
{
public:
    // `change` runs a person's change on the database worker, ahead of the watched lists'
    // re-reads waiting there (DatabaseWorker::Turn::aheadOfReReads); without it, changes run
    // in turn on `database`.
    Jobs(JobRunner database, JobRunner background, Cancellation closing = {},
        JobRunner change = {})
        : database_(std::move(database))
        , background_(std::move(background))
        , change_(change ? std::move(change) : database_)
        , closing_(std::move(closing))
    {
    }

    // Asked for when the lanes' owner goes (the program closes): a long background job takes a
    // copy and checks it between its steps, so that closing the window never waits for it.
    const Cancellation &closing() const { return closing_; }

    // Runs `job` on the database worker and hands its result to `onDone` on the UI thread, but
    // only while `context` still exists; a screen closed meanwhile gets nothing. A failure of
    // the job goes to `onFailure` there instead, for flows that answer some failures themselves
    // (a PIN pad, a busy flag to clear, an error shown in place of the content). Nothing escapes
    // into the event loop: whatever `onDone` or `onFailure` throw (`onFailure` may rethrow the
    // failure it got) shows in the floating notice of the context's window, an AppException as
    // its message and anything else as "Lỗi: " and its description. A failure that arrives
    // after `context` is gone has nobody to answer it and is logged.
    //
    // `job` takes no arguments; `onDone` takes its result (nothing when `job` returns void);
    // `onFailure` takes the std::exception_ptr.
    template<class Job, class Done, class Failed>
    void db(QWidget *context, Job job, Done onDone, Failed onFailure) const
    {
        onLane(database_, BoundTo<QWidget> {context}, std::move(job), std::move(onDone),
            std::move(onFailure));
    }

    // The same with the failure shown as a notice: an AppException's message in the floating
    // notice of the context's window, anything else as "Lỗi: " and its description, since no
    // caller is left to hand it to. `onDone` then is not called.
    template<class Job, class Done> void db(QWidget *context, Job job, Done onDone) const
    {
        db(context, std::move(job), std::move(onDone), rethrowFailure());
    }

    // The same without a result handler: the job's refusals still show.
    template<class Job> void db(QWidget *context, Job job) const
    {
        db(context, std::move(job), ignoreResult<Job>());
    }

    // As db, for a change a person is waiting to see (a tap, "+", a payment): it goes ahead of
    // the re-reads of watched lists queued on the worker, which then read it too, instead of
    // waiting behind each of them.
    template<class Job, class Done, class Failed>
    void change(QWidget *context, Job job, Done onDone, Failed onFailure) const
    {
        onLane(change_, BoundTo<QWidget> {context}, std::move(job), std::move(onDone),
            std::move(onFailure));
    }
    template<class Job, class Done> void change(QWidget *context, Job job, Done onDone) const
    {
        change(context, std::move(job), std::move(onDone), rethrowFailure());
    }

    // As db, on the background lane: for work that touches no database connection. Results
    // and failures come back the same way.
    template<class Job, class Done, class Failed>
    void background(QWidget *context, Job job, Done onDone, Failed onFailure) const
    {
        onLane(background_, BoundTo<QWidget> {context}, std::move(job), std::move(onDone),
            std::move(onFailure));
    }

    template<class Job, class Done> void background(QWidget *context, Job job, Done onDone) const
    {
        background(context, std::move(job), std::move(onDone), rethrowFailure());
    }

    // For an action whose outcome outlives the screen that started it (a file saved, then its
    // audit row and the last backup's time): `onDone`, or `onFailure` with the failure, runs on
    // the UI thread whatever became of that screen, so that what follows the work always
    // happens. They touch the screen only through a QPointer they check, and tell the person
    // through `notice`, which finds the window they are on now; what they throw is told there
    // too. Without `onFailure` the failure itself is told through `notice`.
    template<class Job, class Done, class Failed>
    void db(const OutcomeNotice &notice, Job job, Done onDone, Failed onFailure) const
    {
        onLane(database_, Outliving {notice}, std::move(job), std::move(onDone),
            std::move(onFailure));
    }
    template<class Job, class Done>
    void db(const OutcomeNotice &notice, Job job, Done onDone) const
    {
        db(notice, std::move(job), std::move(onDone), tellFailure(notice));
    }
    template<class Job, class Done, class Failed>
    void background(const OutcomeNotice &notice, Job job, Done onDone, Failed onFailure) const
    {
        onLane(background_, Outliving {notice}, std::move(job), std::move(onDone),
            std::move(onFailure));
    }
    template<class Job, class Done>
    void background(const OutcomeNotice &notice, Job job, Done onDone) const
    {
        background(notice, std::move(job), std::move(onDone), tellFailure(notice));
    }

    // For work whose outcome belongs to an object that outlives every screen (a service of the
    // open data) rather than to a window: runs `job` on the database worker, or on the
    // background lane, and answers `owner` while it exists. Every failure goes to `onFailure`,
    // which answers it in full (no window to show it in); one that arrives after `owner` is
    // gone is logged.
    template<class Job, class Done, class Failed>
    void dbFor(QObject *owner, Job job, Done onDone, Failed onFailure) const
    {
        onLane(database_, BoundTo<QObject> {owner}, std::move(job), std::move(onDone),
            std::move(onFailure));
    }
    template<class Job, class Done, class Failed>
    void backgroundFor(QObject *owner, Job job, Done onDone, Failed onFailure) const
    {
        onLane(background_, BoundTo<QObject> {owner}, std::move(job), std::move(onDone),
            std::move(onFailure));
    }

    // A result handler that takes whatever `Job` returns and does nothing with it.
    template<class Job> static auto ignoreResult()
    {
        if constexpr (std::is_void_v<std::invoke_result_t<Job &>>)
            return [] {};
        else
            return [](auto &&) {};
    }

private:
    static auto rethrowFailure()
    {
        return [](std::exception_ptr failure) { std::rethrow_exception(failure); };
    }
    static auto tellFailure(const OutcomeNotice &notice)
    {
        return [notice](std::exception_ptr failure) { notice.failure(failure); };
    }

    // Who hears a job's answer: a screen or an owner while it exists. What the handlers throw
    // shows in the guard's window when the guard is a window, and goes to the log when it is an
    // owner with no window.
    template<class Guard> struct BoundTo
    {
        explicit BoundTo(Guard *context)
            : guard(context)
        {
        }
        bool wanted() const { return !guard.isNull(); }
        void tell(std::exception_ptr error) const
        {
            if constexpr (std::is_base_of_v<QWidget, Guard>)
                guarded_detail::reportFailure(guard.data(), error);
            else
                guarded_detail::reportFailure(nullptr, error);
        }
        QPointer<Guard> guard;
    };
    // An action that outlives its screen: always heard; what the handlers throw is told in the
    // window the person is on.
    struct Outliving
    {
        bool wanted() const { return true; }
        void tell(std::exception_ptr error) const { notice.failure(error); }
        OutcomeNotice notice;
    };

    // The answer travels to the application object, which outlives every screen, so that a
    // failure still reaches the log after its screen closed; `to` decides who hears it. Nothing
    // the handlers throw escapes into the event loop.
    template<class Answered, class Job, class Done, class Failed>
    static void onLane(
        const JobRunner &lane, Answered to, Job job, Done onDone, Failed onFailure)
    {
        auto done = [to, onDone = std::move(onDone)](auto &&...result) mutable {
            if (!to.wanted())
                return;
            try {
                onDone(std::forward<decltype(result)>(result)...);
            } catch (...) {
                to.tell(std::current_exception());
            }
        };
        auto failed = [to, onFailure = std::move(onFailure)](std::exception_ptr error) mutable {
            if (!to.wanted()) {
                guarded_detail::reportFailure(nullptr, error);
                return;
            }
            try {
                onFailure(error);
            } catch (...) {
                to.tell(std::current_exception());
            }
        };
        postThrough(lane, QCoreApplication::instance(), std::move(job), std::move(done),
            std::move(failed));
    }

    JobRunner database_;
    JobRunner background_;
    JobRunner change_;
    Cancellation closing_;
};
