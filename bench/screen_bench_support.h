#pragma once

// The set-up the screen benchmarks share: the program's services on a fresh data folder, and
// a member of staff signed in as the program would. Each takes the benchmark's own way of
// spinning the event loop until something holds.

#include "services/app_services.h"
#include "data/db/app_database.h"
#include "data/db/tables/table_classes.h"
#include "data/device/device_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

// Runs the event loop until `done` holds; false after `timeoutMs`. It sleeps between events (a
// timer wakes it now and then), so that the UI thread's CPU time is the screen's own work.
inline bool spinUntilSleeping(const std::function<bool()> &done, qint64 timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    QTimer wake;
    wake.start(20);
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The services on `folder`, started, once their database is open; null (after a line on
// stderr) when it does not open.
template<class Spin>
std::unique_ptr<AppServices> openedServices(const QString &folder, Spin spinUntil)
{
    auto services = std::make_unique<AppServices>(
        AppServicesOptions {folder, std::make_shared<MemoryDeviceStore>(), systemClock, nullptr, {}});
    services->start();
    if (!spinUntil([&] { return services->dataState() == DatabaseConnection::State::ready; })) {
        std::fprintf(stderr, "the data did not open\n");
        return nullptr;
    }
    return services;
}

// Reads the staff member `staffId` on the database worker and signs them in.
template<class Spin> void signInStaff(AppServices &services, qint64 staffId, QObject *context, Spin spinUntil)
{
    std::optional<StaffUser> user;
    const std::shared_ptr<AppDatabase> db = services.database();
    db->run(
        [db, staffId] {
            const auto &staff = db->staffUsers();
            return staff.select().where(staff.id.equals(staffId)).getSingle();
        },
        context, [&](StaffUser read) { user = read; }, [](std::exception_ptr) {});
    spinUntil([&] { return user.has_value(); });
    services.session().signIn(*user);
}
