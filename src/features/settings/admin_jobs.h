#pragma once

#include "ui/jobs.h"

#include <QString>
#include <QWidget>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

// How the administration screens run their jobs: every store call goes through Jobs::db, so
// it runs on the database worker and its refusals show as notices. The stores are reached with
// reachStore (run_guarded.h).

// Runs the void `job` like Jobs::db, and calls `after(ok)` on the UI thread once it ended,
// whether it succeeded or failed, before a failure is shown as a notice: for screens that must
// clear a busy flag or re-read something in every case. Nothing is called when `context` is
// gone by then.
template<class Job, class After>
void runGuardedThen(const Jobs &jobs, QWidget *context, Job job, After after)
{
    jobs.db(
        context, std::move(job), [after]() mutable { after(true); },
        [after](std::exception_ptr failure) mutable {
            after(false);
            std::rethrow_exception(failure); // Jobs::db shows it
        });
}

// The result of a read whose failure the screen shows in place of its content.
template<class T> struct ReadOutcome
{
    std::optional<T> value;
    // The error's own text (an AppException's message) when the read failed.
    QString error;
};

// Runs the read `job` through Jobs::db and hands `done` its value or its error, on the UI
// thread while `context` exists, so the screen can show "Lỗi: …" where the data would be.
template<class Job, class Done>
void readGuarded(const Jobs &jobs, QWidget *context, Job job, Done done)
{
    using Value = std::invoke_result_t<Job &>;
    jobs.db(
        context, std::move(job),
        [done](Value value) mutable {
            done(ReadOutcome<Value> {std::move(value), {}});
        },
        [done](std::exception_ptr failure) mutable {
            done(ReadOutcome<Value> {std::nullopt, errorTextOf(failure)});
        });
}
