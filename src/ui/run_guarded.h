#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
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
// job (or of `onDone`) never escapes: an AppException shows its message in the floating notice
// of the context's window, and any other exception shows "Lỗi: " and its description there,
// since no caller is left to hand it to. `onDone` then is not called.
//
// `job` takes no arguments; `onDone` takes its result (nothing when `job` returns void) and may
// be left out.
template<class Job, class Done> void runGuarded(QWidget *context, Job job, Done onDone)
{
    using Result = std::invoke_result_t<Job &>;
    struct Outcome
    {
        std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> value {};
        std::exception_ptr error;
    };
    const QPointer<QWidget> guard(context);
    databaseJobRunner()([guard, job = std::move(job), onDone = std::move(onDone)]() mutable {
        auto outcome = std::make_shared<Outcome>();
        try {
            if constexpr (std::is_void_v<Result>) {
                job();
                outcome->value = true;
            } else {
                outcome->value.emplace(job());
            }
        } catch (...) {
            outcome->error = std::current_exception();
        }
        guarded_detail::postToUiThread([guard, outcome, onDone]() mutable {
            if (guard && !outcome->error) {
                try {
                    if constexpr (std::is_void_v<Result>)
                        onDone();
                    else
                        onDone(std::move(*outcome->value));
                    return;
                } catch (...) {
                    outcome->error = std::current_exception();
                }
            }
            if (outcome->error)
                guarded_detail::reportFailure(guard, outcome->error);
        });
    });
}

// The same without a result handler: the job's refusals still show.
template<class Job> void runGuarded(QWidget *context, Job job)
{
    if constexpr (std::is_void_v<std::invoke_result_t<Job &>>)
        runGuarded(context, std::move(job), [] {});
    else
        runGuarded(context, std::move(job), [](auto &&) {});
}
