#pragma once

#include "data/db/job_outcome.h"

#include <QObject>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

// Runs `task` on some thread of its own choosing (the database worker, a thread pool); it may
// also drop a task it can no longer run.
using JobRunner = std::function<void(std::function<void()> task)>;

// Carries the end of one job to the thread of the job's context object. A queued signal is the
// delivery that stays safe when the context is destroyed meanwhile: Qt then drops the call.
class JobRelay : public QObject
{
    Q_OBJECT
signals:
    void finished();
};

// One job on its way: made on the thread of `context` when the job is posted, run by whichever
// thread takes it, and answered on the thread of `context`, from its event loop, with
// `onDone(result)` (`onDone()` for a job without result) or `onFailed(std::exception_ptr)`.
// Nothing is answered when `context` is gone by then, nor when the job is dropped unrun. This
// is the one way every job's result or failure comes back, whichever lane ran it.
//
// Held by shared_ptr, so that the copyable tasks of a runner carry move-only jobs and handlers.
template<class Job, class Done, class Failed> class PostedJob
{
public:
    using Result = std::invoke_result_t<Job &>;

    PostedJob(QObject *context, Job job, Done onDone, Failed onFailed)
        : job_(std::move(job))
        , answer_(std::make_shared<Answer>(std::move(onDone), std::move(onFailed)))
        , relay_(new JobRelay)
    {
        QObject::connect(
            relay_, &JobRelay::finished, context,
            [answer = answer_] { answer->outcome.deliver(answer->onDone, answer->onFailed); },
            Qt::QueuedConnection);
    }
    ~PostedJob() { relay_->deleteLater(); }
    PostedJob(const PostedJob &) = delete;
    PostedJob &operator=(const PostedJob &) = delete;

    // Runs the job on the calling thread and sends its outcome back; at most once.
    void run() noexcept
    {
        answer_->outcome.capture(job_);
        emit relay_->finished();
    }

    // Sends `error` back in place of a job that cannot run.
    void fail(std::exception_ptr error) noexcept
    {
        answer_->outcome.error = std::move(error);
        emit relay_->finished();
    }

private:
    struct Answer
    {
        Answer(Done done, Failed failed)
            : onDone(std::move(done))
            , onFailed(std::move(failed))
        {
        }

        JobOutcome<Result> outcome;
        Done onDone;
        Failed onFailed;
    };

    Job job_;
    // Shared with the relay's connection alone, so that no cycle keeps a dropped job alive.
    std::shared_ptr<Answer> answer_;
    // Deleted on its own thread, whichever thread lets the job go.
    JobRelay *relay_;
};

template<class Job, class Done, class Failed>
auto makePostedJob(QObject *context, Job job, Done onDone, Failed onFailed)
{
    return std::make_shared<PostedJob<Job, Done, Failed>>(
        context, std::move(job), std::move(onDone), std::move(onFailed));
}

// Runs `job` through `lane` and answers on the thread of `context` as PostedJob describes.
template<class Job, class Done, class Failed>
void postThrough(const JobRunner &lane, QObject *context, Job job, Done onDone, Failed onFailed)
{
    auto posted = makePostedJob(context, std::move(job), std::move(onDone), std::move(onFailed));
    lane([posted] { posted->run(); });
}
