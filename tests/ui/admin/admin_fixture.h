#pragma once

#include "services/store_graph.h"
#include "app/stack_router.h"
#include "data/repositories/audit_repository.h"
#include "data/repositories/settings_repository.h"
#include "data/repositories/staff_repository.h"
#include "domain/pin.h"
#include "shell/shell_fixture.h"
#include "ui/notice_host.h"
#include "widget_test_support.h"

#include <gtest/gtest.h>

#include <memory>

// The real service graph on a temporary database, a router over it, and a signed-in person:
// what an administration screen needs. Store calls of the tests themselves run on the
// database worker, as the screens' do.
class AdminFixture : public testing::Test
{
protected:
    static inline const QString kOwnerPin = QStringLiteral("258147");

    void SetUp() override { shell.startReady(); }

    AppServices &services() { return shell.services(); }

    // Accepts the disclaimer, adds the owner (and the person of `role`) and signs that person
    // in.
    StaffUser signInAs(StaffRole role)
    {
        me = shell.signedInAs(role);
        return me;
    }

    // Shows `screen` as a window of its own, so it has a place for notices.
    void show(QWidget &screen)
    {
        screen.resize(1100, 800);
        screen.show();
    }

    // Runs `job` with the stores of the open data on the database worker.
    template<class Job> auto onWorker(Job job) { return shell.onWorker(std::move(job)); }

    std::shared_ptr<SettingsRepository> settings() { return services().stores()->settings(); }
    std::shared_ptr<StaffRepository> staff() { return services().stores()->staff(); }
    std::shared_ptr<AuditRepository> audit() { return services().stores()->audit(); }

    // Gives account `id` the PIN `pin` (the fixture's accounts have none that can be typed).
    void givePin(qint64 id, const QString &pin)
    {
        AppDatabase &db = *services().database();
        const pin::PinHash hash = pin::hashPin(pin);
        onWorker([&db, id, hash] {
            const auto &t = db.staffUsers();
            t.update(StaffUsersCompanion {.pinHash = hash.hash,
                         .pinSalt = hash.salt,
                         .pinIterations = qint64(hash.iterations)},
                t.id.equals(id));
        });
    }

    // The staff row `id` as stored now.
    StaffUser stored(qint64 id)
    {
        auto store = staff();
        return *onWorker([store, id] { return store->byId(id); });
    }

    // How many audit rows carry `action`.
    qint64 auditCount(const QString &action)
    {
        AppDatabase &db = *services().database();
        return onWorker([&db, action] {
            const SqlResult result = db.select(
                QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action = ?1"), {action});
            return std::get<qint64>(result.rows.first().first());
        });
    }

    static QString noticeOf(const QWidget &screen)
    {
        const NoticeHost *host = NoticeHost::findForWindow(&screen);
        return host ? host->currentText() : QString();
    }

    ShellFixture shell;
    StackRouter router {[this] { return shell.services().redirectState(); }};
    StaffUser me;
};
