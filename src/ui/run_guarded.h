#pragma once

#include "data/db/job_outcome.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

// Runs `task` on the database worker, one task at a time in the order given.
using JobRunner = std::function<void(std::function<void()> task)>;

// The runner that `runGuarded` posts its jobs to. Until the database's own worker is set here,
// it is a dedicated pool of one thread, which keeps the same order and one-at-a-time rule.
const JobRunner &databaseJobRunner();
void setDatabaseJobRunner(JobRunner runner);

// The text a person sees for a failed action: an AppException's own message, unchanged; for
// any other exception "Lỗi: " and its description.
QString noticeTextFor(std::exception_ptr error);

// An error's own description, for a screen that shows it after "Lỗi: " in place of its
// content: an AppException's message unchanged, another exception's description.
QString errorTextOf(std::exception_ptr error);

namespace guarded_detail {
// Calls `step` later on the UI thread.
void postToUiThread(std::function<void()> step);
// Shows `error` in the floating notice of `context`'s window, replacing the notice shown.
// With `context` gone there is no screen to show it on: an AppException is dropped, as its
// screen no longer cares; anything else is logged.
void reportFailure(QWidget *context, std::exception_ptr error);
} // namespace guarded_detail

// Runs `job` on the database worker and hands its result to `onDone` on the UI thread, but
// only while `context` still exists; a screen closed meanwhile gets nothing. A failure of the
// job goes to `onFailure` there instead, for flows that answer some failures themselves (a PIN
// pad, a busy flag to clear, an error shown in place of the content). Nothing escapes into the
// event loop: whatever `onDone` or `onFailure` throw (`onFailure` may rethrow the failure it
// got) shows in the floating notice of the context's window, an AppException as its message
// and anything else as "Lỗi: " and its description. A failure that arrives after `context` is
// gone has nobody to answer it and is dropped, or logged when it is not an AppException.
//
// `job` takes no arguments; `onDone` takes its result (nothing when `job` returns void);
// `onFailure` takes the std::exception_ptr.
namespace guarded_detail {
// Runs `job` through `lane` and brings its outcome back to the UI thread for `onDone` or
// `onFailure`, as runGuarded describes; the one path every job's result takes.
template<class Job, class Done, class Failed>
void runOnLane(const JobRunner &lane, QWidget *context, Job job, Done onDone, Failed onFailure)
{
    using Result = std::invoke_result_t<Job &>;
    const QPointer<QWidget> guard(context);
    lane([guard, job = std::move(job), onDone = std::move(onDone),
             onFailure = std::move(onFailure)]() mutable {
        auto outcome = std::make_shared<JobOutcome<Result>>();
        outcome->capture(job);
        postToUiThread([guard, outcome, onDone, onFailure]() mutable {
            if (guard) {
                try {
                    outcome->deliver(onDone, onFailure);
                    return;
                } catch (...) {
                    outcome->error = std::current_exception();
                }
            }
            if (outcome->error)
                reportFailure(guard, outcome->error);
        });
    });
}

template<class Job> auto ignoreResult()
{
    if constexpr (std::is_void_v<std::invoke_result_t<Job &>>)
        return [] {};
    else
        return [](auto &&) {};
}

inline auto rethrowFailure()
{
    return [](std::exception_ptr failure) { std::rethrow_exception(failure); };
}
} // namespace guarded_detail

// The lane for work that holds no database connection and may take long: PDF and XLSX
// rendering, encryption, receipt rasters, printer input and output. Several run at once, so a
// slow export or a dead printer never holds up the database worker and the live queries.
const JobRunner &backgroundJobRunner();

template<class Job, class Done, class Failed>
void runGuarded(QWidget *context, Job job, Done onDone, Failed onFailure)
{
    guarded_detail::runOnLane(databaseJobRunner(), context, std::move(job), std::move(onDone),
        std::move(onFailure));
}

// The same with the failure shown as a notice: an AppException's message in the floating
// notice of the context's window, anything else as "Lỗi: " and its description, since no
// caller is left to hand it to. `onDone` then is not called.
template<class Job, class Done> void runGuarded(QWidget *context, Job job, Done onDone)
{
    runGuarded(context, std::move(job), std::move(onDone), guarded_detail::rethrowFailure());
}

// The same without a result handler: the job's refusals still show.
template<class Job> void runGuarded(QWidget *context, Job job)
{
    runGuarded(context, std::move(job), guarded_detail::ignoreResult<Job>());
}

// As runGuarded, on the background lane: for work that touches no database connection (it gets
// what it needs from a database job first). Results and failures come back the same way.
template<class Job, class Done, class Failed>
void runInBackground(QWidget *context, Job job, Done onDone, Failed onFailure)
{
    guarded_detail::runOnLane(backgroundJobRunner(), context, std::move(job), std::move(onDone),
        std::move(onFailure));
}

template<class Job, class Done> void runInBackground(QWidget *context, Job job, Done onDone)
{
    runInBackground(context, std::move(job), std::move(onDone), guarded_detail::rethrowFailure());
}

// The store that `get` yields now (for example `services.stores()->settings()`), or null after showing
// in the floating notice of `context`'s window why it cannot be reached (the data is not open).
// Asked on the UI thread when an action starts; the job that uses the store then holds it.
template<class Get> auto reachStore(QWidget *context, Get get) -> decltype(get())
{
    try {
        return get();
    } catch (...) {
        guarded_detail::reportFailure(context, std::current_exception());
        return nullptr;
    }
}
