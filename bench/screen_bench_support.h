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

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using SteadyClock = std::chrono::steady_clock;

inline double ms(SteadyClock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The median and the 99th percentile of timed samples.
struct Stats
{
    double median;
    double p99;
};

inline Stats statsOf(std::vector<double> samples)
{
    if (samples.empty())
        return {std::nan(""), std::nan("")};
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples[std::min(samples.size() - 1, samples.size() * 99 / 100)]};
}

// One line of a benchmark's table: the median and p99 of what was measured, of what it is held
// against (`against`: its floor, or the host's own till), and their ratios.
inline void printRatio(const char *name, const char *measured, const std::vector<double> &samples,
    const char *against, const std::vector<double> &baseline)
{
    const Stats s = statsOf(samples);
    const Stats b = statsOf(baseline);
    std::printf("%-30s %s median %8.2f ms  p99 %8.2f ms | %s median %7.3f ms  p99 %7.3f ms"
                " | ratio median %6.2f×  p99 %6.2f×\n",
        name, measured, s.median, s.p99, against, b.median, b.p99, s.median / b.median, s.p99 / b.p99);
}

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
