#pragma once

#include "services/app_services.h"
#include "data/db/app_database.h"
#include "data/db/tables/table_classes.h"
#include "data/device/device_store.h"
#include "support/wait_for.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// The real service graph on a data folder of its own, for the shell's widget tests.
class ShellFixture
{
public:
    // The data lives in `subfolder` of a temporary folder (the folder itself when empty); the
    // services read `clock` and aim their timers with `timers` (the event loop's when empty).
    explicit ShellFixture(
        const QString &subfolder = {}, Clock clock = systemClock, TimerFactory timers = {});
    ~ShellFixture();

    AppServices &services() { return *services_; }
    QString folder() const { return folder_; }
    QString root() const { return dir_.path(); }
    MemoryDeviceStore &deviceStore() { return *deviceStore_; }

    // Starts the graph and waits until the data is ready and the disclaimer state is known.
    void startReady();

    // Runs `job` on the database worker and waits for its result.
    template<class Job> auto onWorker(Job job) -> decltype(job());

    // Stores the disclaimer acceptance, as the disclaimer page does.
    void acceptDisclaimer();
    // Adds an active staff account with a placeholder PIN and returns its row.
    StaffUser addStaff(const QString &name, StaffRole role, bool mustChangePin = false);
    // Makes `user` the signed-in person.
    void signIn(const StaffUser &user);
    // Accepts the disclaimer, adds the owner (and the person of `role`) and signs that person
    // in: the state in which the home screen shows.
    StaffUser signedInAs(StaffRole role);

private:
    QTemporaryDir dir_;
    QString folder_;
    std::shared_ptr<MemoryDeviceStore> deviceStore_ = std::make_shared<MemoryDeviceStore>();
    std::unique_ptr<AppServices> services_;
};

template<class Job> auto ShellFixture::onWorker(Job job) -> decltype(job())
{
    using Result = decltype(job());
    const std::shared_ptr<AppDatabase> db = services_->database();
    if (!db)
        throw std::logic_error("the data is not open");
    bool done = false;
    std::exception_ptr failure;
    if constexpr (std::is_void_v<Result>) {
        db->run(
            std::move(job), services_.get(), [&] { done = true; },
            [&](std::exception_ptr e) { failure = e, done = true; });
        if (!waitFor([&] { return done; }))
            throw std::runtime_error("the job did not end");
        if (failure)
            std::rethrow_exception(failure);
    } else {
        std::optional<Result> result;
        db->run(
            std::move(job), services_.get(), [&](Result r) { result = std::move(r), done = true; },
            [&](std::exception_ptr e) { failure = e, done = true; });
        if (!waitFor([&] { return done; }))
            throw std::runtime_error("the job did not end");
        if (failure)
            std::rethrow_exception(failure);
        return std::move(*result);
    }
}
