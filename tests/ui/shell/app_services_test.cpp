#include "app/store_graph.h"
#include "app/app_services.h"
#include "app/splash_page.h"
#include "data/repositories/settings_repository.h"
#include "domain/app_exception.h"
#include "shell_fixture.h"
#include "support/qt_printers.h"
#include "ui/run_guarded.h"
#include "widget_test_support.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

namespace {

bool fileExists(const QString &folder)
{
    return QFile::exists(QDir(folder).filePath(AppDatabase::fileName()));
}

qint64 countOf(ShellFixture &shell, const QString &sql)
{
    AppDatabase &db = *shell.services().database();
    return shell.onWorker(
        [&db, sql] { return std::get<qint64>(db.select(sql).rows.first().first()); });
}

TEST(AppServices, OpensTheLocalFileSeedsTheMenuAndPurgesOldAuditRows)
{
    ShellFixture shell;
    {
        // An audit row from long ago, in a database made before this start.
        auto earlier = AppDatabase::forFile(QDir(shell.folder()).filePath(AppDatabase::fileName()));
        earlier->customInsert(
            QStringLiteral("INSERT INTO audit_log (at, actor_name, action) VALUES (?1, ?2, ?3)"),
            {qint64(946684800), QStringLiteral("Hệ thống"), QStringLiteral("login_ok")});
    }
    shell.startReady();
    EXPECT_EQ(shell.services().dataState(), DatabaseConnection::State::ready);
    EXPECT_GT(countOf(shell, QStringLiteral("SELECT COUNT(*) FROM categories")), 0);
    EXPECT_EQ(countOf(shell, QStringLiteral("SELECT COUNT(*) FROM audit_log")), 0);
    EXPECT_EQ(shell.services().disclaimerAccepted(), false);
    EXPECT_EQ(shell.services().needsOwnerSetup(), true);
}

TEST(AppServices, AClientMachineOpensNoLocalFile)
{
    ShellFixture shell;
    shell.deviceStore().set(QStringLiteral("lan_mode"), QStringLiteral("client"));
    shell.services().start();
    ASSERT_TRUE(waitFor([&] { return shell.services().startupFailed(); }));
    EXPECT_EQ(shell.services().startupError(), QStringLiteral("Chưa ghép nối với máy chủ."));
    EXPECT_EQ(shell.services().redirectState().disclaimerAccepted, std::nullopt);
    EXPECT_FALSE(fileExists(shell.folder()));
}

TEST(AppServices, AFailedOpenShowsOnTheStartScreenAndRetryOpensAgain)
{
    ShellFixture shell(QStringLiteral("data"));
    {
        QFile blocker(shell.folder()); // a file where the data folder should be
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    SplashPage splash(shell.services());
    shell.services().start();
    ASSERT_TRUE(waitFor([&] { return splash.showsFailure(); }));
    EXPECT_FALSE(splash.errorText().isEmpty());

    ASSERT_TRUE(QFile::remove(shell.folder()));
    QAbstractButton *retry = findButton(&splash, QStringLiteral("Thử lại"));
    ASSERT_NE(retry, nullptr);
    retry->click();
    EXPECT_FALSE(splash.showsFailure());
    ASSERT_TRUE(waitFor([&] {
        return shell.services().dataState() == DatabaseConnection::State::ready
            && shell.services().disclaimerAccepted().has_value();
    }));
    EXPECT_FALSE(splash.showsFailure());
    EXPECT_TRUE(fileExists(shell.folder()));
}

TEST(AppServices, ReopeningRebuildsEveryStoreAndClosesTheOldDatabase)
{
    ShellFixture shell;
    shell.startReady();
    shell.acceptDisclaimer();
    const std::shared_ptr<SettingsRepository> before = shell.services().stores()->settings();
    const std::shared_ptr<AppDatabase> oldDb = shell.services().database();

    shell.services().reload();
    EXPECT_EQ(shell.services().dataState(), DatabaseConnection::State::loading);
    EXPECT_EQ(shell.services().disclaimerAccepted(), std::nullopt);
    EXPECT_EQ(shell.services().database(), nullptr);
    EXPECT_THROW(shell.services().stores()->settings(), AppException);
    shell.startReady();

    EXPECT_NE(shell.services().stores()->settings(), before);
    EXPECT_NE(shell.services().database(), oldDb);
    EXPECT_EQ(shell.services().disclaimerAccepted(), true); // stored, so read again as accepted
    EXPECT_THROW(oldDb->select(QStringLiteral("SELECT 1")), std::exception);
}

TEST(AppServices, TheSessionAndTheSelectedOrderOutliveAReopening)
{
    ShellFixture shell;
    shell.startReady();
    const StaffUser owner = shell.signedInAs(StaffRole::owner);
    shell.services().selectedOrder().set(7);
    shell.services().reload();
    shell.startReady();
    ASSERT_TRUE(shell.services().session().user().has_value());
    EXPECT_EQ(shell.services().session().user()->id, owner.id);
    EXPECT_EQ(shell.services().selectedOrder().value(), 7);
}

TEST(AppServices, GuardedJobsRunOnTheDatabaseWorker)
{
    ShellFixture shell;
    shell.startReady();
    QWidget context;
    QThread *ranOn = nullptr;
    bool accepted = true;
    runGuarded(
        &context,
        [settings = shell.services().stores()->settings()] {
            return std::pair(QThread::currentThread(), settings->isDisclaimerAccepted());
        },
        [&](std::pair<QThread *, bool> result) { std::tie(ranOn, accepted) = result; });
    ASSERT_TRUE(waitFor([&] { return ranOn != nullptr; }));
    EXPECT_NE(ranOn, QThread::currentThread());
    EXPECT_FALSE(accepted);
}

TEST(AppServices, NoStatementRunsOnTheUiThread)
{
    ShellFixture shell;
    shell.startReady();
    EXPECT_THROW(shell.services().database()->select(QStringLiteral("SELECT 1")), std::exception);
}

TEST(AppServices, TheVersionFallsBackWhenItCannotBeRead)
{
    const QString version = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("2.3.4"));
    EXPECT_EQ(AppServices::appVersion(), QStringLiteral("2.3.4"));
    ASSERT_TRUE(AppServices::packageInfo().has_value());
    QCoreApplication::setApplicationVersion(QString());
    EXPECT_EQ(AppServices::appVersion(), QStringLiteral("1.1.0"));
    EXPECT_FALSE(AppServices::packageInfo().has_value());
    QCoreApplication::setApplicationVersion(version);
}

TEST(AppServices, TheBackupReminderFollowsOrdersAndTheLastBackup)
{
    ShellFixture shell;
    shell.startReady();
    std::unique_ptr<LiveQuery<bool>> reminder = shell.services().watchBackupReminder();
    ASSERT_TRUE(waitFor([&] { return reminder->value().has_value(); }));
    EXPECT_FALSE(*reminder->value()); // no orders yet

    AppDatabase &db = *shell.services().database();
    shell.onWorker([&db] {
        db.customInsert(QStringLiteral("INSERT INTO orders (business_date, code, created_at) "
                                       "VALUES ('2026-01-01', 1, 0)"),
            {}, {QStringLiteral("orders")});
    });
    ASSERT_TRUE(waitFor([&] { return reminder->value() == true; }));

    shell.onWorker([settings = shell.services().stores()->settings()] { settings->markBackupNow(); });
    ASSERT_TRUE(waitFor([&] { return reminder->value() == false; }));
}

TEST(AppServices, TheWordsAreTheCafeWordsUntilOthersAreStored)
{
    ShellFixture shell;
    EXPECT_EQ(shell.services().labels().templateId(), LabelSet::cafe().templateId());
    shell.startReady();
    EXPECT_EQ(shell.services().labels().of(LabelKey::menu), LabelSet::cafe().of(LabelKey::menu));
}

} // namespace
