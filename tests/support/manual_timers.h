/*
 * Hands out timers that count no time: the test finds them with pending() or waiting() and runs
 * them with fire(). The list here and the timer's owner share one Entry, so a cancel through the
 * handle shows in the list, and the entry outlives its handle.
 */
#pragma once

#include "data/backup/auto_backup_scheduler.h"

#include <QList>

#include <algorithm>
#include <functional>
#include <memory>

// Timers that fire only when the test says so.
class ManualTimers
{
public:
    struct Entry
    {
        qint64 ms;
        std::function<void()> fire;
        bool cancelled = false;
    };

    TimerFactory factory()
    {
        // Captures this, so the object must outlive every call of the factory.
        return [this](qint64 ms, std::function<void()> fire) -> std::unique_ptr<OneShotTimer> {
            auto entry = std::make_shared<Entry>(Entry {ms, std::move(fire)});
            made_.append(entry);
            return std::make_unique<Handle>(entry);
        };
    }

    // The newest timer still waiting, or null.
    std::shared_ptr<Entry> pending() const
    {
        for (auto it = made_.crbegin(); it != made_.crend(); ++it)
            if (!(*it)->cancelled)
                return *it;
        return nullptr;
    }
    qsizetype waiting() const
    {
        return std::count_if(made_.cbegin(), made_.cend(), [](const auto &e) { return !e->cancelled; });
    }
    void fire(const std::shared_ptr<Entry> &entry)
    {
        // Set before the callback runs, so that pending() called from inside it skips this entry
        // and finds a timer the callback has just made.
        entry->cancelled = true;
        entry->fire();
    }

private:
    class Handle : public OneShotTimer
    {
    public:
        explicit Handle(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}
        ~Handle() override { entry_->cancelled = true; }
        void cancel() override { entry_->cancelled = true; }

    private:
        std::shared_ptr<Entry> entry_;
    };
    QList<std::shared_ptr<Entry>> made_;
};
