#pragma once

#include "ui/notice_host.h"
#include "ui/run_guarded.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

// Runs `job` on the database worker, like runGuarded, but hands its failure to the caller
// instead of showing it, for flows that answer some failures themselves (a PIN pad, an
// approval). On the UI thread, and only while `context` exists, `onResult` gets the result or
// `onFailure` the exception. Whatever either of them throws is shown in the floating notice of
// `context`'s window rather than escaping into the event loop.
template<class Job, class OnResult, class OnFailure>
void callOnWorker(QWidget *context, Job job, OnResult onResult, OnFailure onFailure)
{
    using Result = std::invoke_result_t<Job &>;
    static_assert(!std::is_void_v<Result>, "the job returns the value handed to onResult");
    struct Outcome
    {
        std::optional<Result> value;
        std::exception_ptr error;
    };
    const QPointer<QWidget> guard(context);
    databaseJobRunner()([guard, job = std::move(job), onResult = std::move(onResult),
                            onFailure = std::move(onFailure)]() mutable {
        auto outcome = std::make_shared<Outcome>();
        try {
            outcome->value.emplace(job());
        } catch (...) {
            outcome->error = std::current_exception();
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, outcome, onResult, onFailure]() mutable {
                if (!guard)
                    return;
                try {
                    if (outcome->error)
                        onFailure(outcome->error);
                    else
                        onResult(std::move(*outcome->value));
                } catch (...) {
                    if (guard)
                        showNotice(guard, noticeTextFor(std::current_exception()));
                }
            },
            Qt::QueuedConnection);
    });
}
