#pragma once

#include "data/db/app_database.h"
#include "data/db/posted_job.h"

#include <QList>
#include <QSemaphore>

#include <functional>
#include <memory>

// A lane whose tasks wait until the test lets them run, on the test's thread: shows which
// lane a piece of work went to, and what is already there while it has not run.
class HeldLane
{
public:
    JobRunner runner()
    {
        return [tasks = tasks_](std::function<void()> task) { tasks->append(std::move(task)); };
    }
    qsizetype waiting() const { return tasks_->size(); }
    // Runs the tasks waiting now (not those they post); their answers come from the event loop.
    void runWaiting()
    {
        const QList<std::function<void()>> now = std::exchange(*tasks_, {});
        for (const auto &task : now)
            task();
    }

private:
    std::shared_ptr<QList<std::function<void()>>> tasks_
        = std::make_shared<QList<std::function<void()>>>();
};

// Holds the database worker inside one task until open() (or the end of the test), so that
// jobs posted meanwhile wait in its queue in order.
class WorkerHold
{
public:
    explicit WorkerHold(AppDatabase &db)
    {
        db.post([gate = gate_] {
            gate->acquire();
            gate->release();
        });
    }
    ~WorkerHold() { open(); }
    WorkerHold(const WorkerHold &) = delete;
    WorkerHold &operator=(const WorkerHold &) = delete;

    void open()
    {
        if (!opened_)
            gate_->release();
        opened_ = true;
    }

private:
    std::shared_ptr<QSemaphore> gate_ = std::make_shared<QSemaphore>(0);
    bool opened_ = false;
};
