/*
 * Builds the services over a temporary folder and brings them, step by step, to the states the
 * shell tests begin from. startReady() has to come first, because the other steps work on the open
 * database. signedInAs() chains the rest: disclaimer, owner, optional second person, sign-in.
 */
#include "shell_fixture.h"

#include "data/repositories/settings_repository.h"
#include "widget_test_support.h"

#include <QDir>

ShellFixture::ShellFixture(const QString &subfolder, Clock clock, TimerFactory timers)
    : folder_(subfolder.isEmpty() ? dir_.path() : QDir(dir_.path()).filePath(subfolder))
{
    ensureThemed();
    services_ = std::make_unique<AppServices>(
        AppServicesOptions {folder_, deviceStore_, std::move(clock), nullptr, std::move(timers)});
}

// Members are destroyed in reverse order, so the services go before the temporary folder they work
// in.
ShellFixture::~ShellFixture() = default;

void ShellFixture::startReady()
{
    services_->start();
    // has_value() holds for a stored "no" as well as for a "yes": the wait is for an answer, not
    // for consent.
    const bool ready = waitFor([this] {
        return services_->dataState() == DatabaseConnection::State::ready
            && services_->disclaimerAccepted().has_value() && services_->needsOwnerSetup();
    });
    ASSERT_TRUE(ready) << services_->dataError().toStdString();
}

void ShellFixture::acceptDisclaimer()
{
    bool done = false;
    services_->acceptDisclaimer(services_.get(), [&](bool ok) {
        EXPECT_TRUE(ok);
        done = true;
    });
    ASSERT_TRUE(waitFor([&] { return done; }));
}

StaffUser ShellFixture::addStaff(const QString &name, StaffRole role, bool mustChangePin)
{
    AppDatabase &db = *services_->database();
    const qint64 id = onWorker([&db, name, role, mustChangePin] {
        return db.customInsert(
            QStringLiteral("INSERT INTO staff_users (display_name, role, pin_hash, pin_salt, "
                           "pin_iterations, must_change_pin, created_at, updated_at) "
                           "VALUES (?1, ?2, 'x', 'x', 1, ?3, 0, 0)"),
            {name, qint64(role), qint64(mustChangePin ? 1 : 0)}, {QStringLiteral("staff_users")});
    });
    // Reads the row back by its new id, so the caller also gets the columns the insert left to
    // their defaults.
    return onWorker([&db, id] {
        const auto &staff = db.staffUsers();
        return staff.select().where(staff.id.equals(id)).getSingle();
    });
}

void ShellFixture::signIn(const StaffUser &user)
{
    services_->session().signIn(user);
}

StaffUser ShellFixture::signedInAs(StaffRole role)
{
    acceptDisclaimer();
    const StaffUser owner = addStaff(QStringLiteral("Chủ quán"), StaffRole::owner);
    const StaffUser person
        = role == StaffRole::owner ? owner : addStaff(QStringLiteral("Nhân viên"), role);
    // The row is stored before the services need have noticed it; signing in waits until they no
    // longer ask for an owner.
    EXPECT_TRUE(waitFor([this] { return services_->needsOwnerSetup() == false; }));
    signIn(person);
    return person;
}
