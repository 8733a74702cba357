#pragma once

#include "domain/app_exception.h"
#include "ui/notice_host.h"
#include "ui/run_guarded.h"

#include <QString>
#include <QWidget>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// How the administration screens reach their stores and run their jobs: every store call goes
// through runGuarded, so it runs on the database worker and its refusals show as notices.

// The store that `get` yields now (for example `services.settings()`), or null after showing
// in the floating notice of `context`'s window why it cannot be reached (the data is not open).
template<class Get> auto reachStore(QWidget *context, Get get) -> decltype(get())
{
    try {
        return get();
    } catch (const AppException &refusal) {
        showNotice(context, refusal.message());
        return nullptr;
    }
}

// Runs the void `job` like runGuarded, and calls `after(ok)` on the UI thread once it ended,
// whether it succeeded or failed, before a failure is shown as a notice: for screens that must
// clear a busy flag or re-read something in every case. Nothing is called when `context` is
// gone by then.
template<class Job, class After> void runGuardedThen(QWidget *context, Job job, After after)
{
    runGuarded(
        context,
        [job = std::move(job)]() mutable -> std::exception_ptr {
            try {
                job();
                return nullptr;
            } catch (...) {
                return std::current_exception();
            }
        },
        [after = std::move(after)](std::exception_ptr failure) mutable {
            after(!failure);
            if (failure)
                std::rethrow_exception(failure); // runGuarded shows it
        });
}

// The result of a read whose failure the screen shows in place of its content.
template<class T> struct ReadOutcome
{
    std::optional<T> value;
    // The error's own text (an AppException's message) when the read failed.
    QString error;
};

// The text an error shows after "Lỗi: ".
inline QString errorTextOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppException &refusal) {
        return refusal.message();
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QStringLiteral("không xác định");
    }
}

// Runs the read `job` through runGuarded and hands `done` its value or its error, on the UI
// thread while `context` exists, so the screen can show "Lỗi: …" where the data would be.
template<class Job, class Done> void readGuarded(QWidget *context, Job job, Done done)
{
    using Value = std::invoke_result_t<Job &>;
    runGuarded(
        context,
        [job = std::move(job)]() mutable {
            ReadOutcome<Value> outcome;
            try {
                outcome.value.emplace(job());
            } catch (...) {
                outcome.error = errorTextOf(std::current_exception());
            }
            return outcome;
        },
        std::move(done));
}
