#include "main_window.h"
#include "shell_fixture.h"

#include "app/stack_router.h"
#include "data/db/app_database.h"
#include "data/repositories/settings_repository.h"
#include "features/backup/backup_page.h"
#include "features/reports/reports_page.h"
#include "keyboard_support.h"
#include "services/paths.h"
#include "services/store_graph.h"
#include "support/category_log.h"
#include "ui/file_dialogs.h"
#include "ui/jobs.h"
#include "ui/notice_host.h"
#include "ui/page_scaffold.h"
#include "widget_test_support.h"
#include "window_input.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QDeadlineTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A slow USB stick: from hold() on, every worker of the background lane waits for the stick,
// so a file reaches it only once the test lets it go, as a stick that takes seconds to write
// and sync a backup.
class SlowStick
{
public:
    void hold(const Jobs &jobs, QObject *owner)
    {
        for (int i = 0; i < 64; ++i)
            jobs.backgroundFor(
                owner,
                [gate = gate_] {
                    gate->acquire();
                    gate->release();
                },
                [] {}, [](std::exception_ptr) {});
    }
    void letGo() { gate_->release(); }

    // Posts as many jobs as the background lane has workers, each running until all of them
    // run at once, and waits for that: whatever the lane took before has ended then. False when
    // they did not meet within a minute.
    bool fillLane(const Jobs &jobs, QObject *owner)
    {
        const int workers = std::max(2, QThread::idealThreadCount() / 2);
        auto running = std::make_shared<std::atomic<int>>(0);
        auto met = std::make_shared<std::atomic<int>>(0);
        for (int i = 0; i < workers; ++i)
            jobs.backgroundFor(
                owner,
                [running, met, workers] {
                    ++*running;
                    const QDeadlineTimer limit(60'000);
                    while (*running < workers && !limit.hasExpired())
                        QThread::yieldCurrentThread();
                    if (*running >= workers)
                        ++*met;
                },
                [] {}, [](std::exception_ptr) {});
        return waitFor([met, workers] { return *met == workers; }, 60'000);
    }

private:
    std::shared_ptr<QSemaphore> gate_ = std::make_shared<QSemaphore>(0);
};

// The owner at the real main window saves a backup or a report to a slow stick, and goes back
// before the stick has the file.
class LeavingASave : public testing::Test
{
protected:
    void SetUp() override
    {
        window = showMainWindow(shell, QSize(1024, 600), StaffRole::owner);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QDir(stick.path()).mkdir(u"USB"_s));
        FileDialogs dialogs = FileDialogs::system();
        dialogs.pickSavePath = [this](QWidget *, const QStringList &, const QString &name,
                                   const QString &) -> std::optional<QString> {
            // The stick starts its slow work as the person answers the dialog.
            drive.hold(shell.services().jobs(), window.get());
            saved = QDir(stick.path()).filePath(u"USB/"_s + name);
            return saved;
        };
        setFileDialogs(dialogs);
    }
    void TearDown() override
    {
        drive.letGo();
        setFileDialogs(FileDialogs::system());
    }

    // What the main window tells now.
    QString notice() const
    {
        const NoticeHost *host = NoticeHost::findForWindow(window.get());
        return host ? host->currentText() : QString();
    }
    bool nags() const
    {
        return visibleTexts(*window).contains(u"Hãy sao lưu dữ liệu"_s);
    }

    qint64 auditCount(const QString &action)
    {
        AppDatabase &db = *shell.services().database();
        return shell.onWorker([&db, action] {
            return std::get<qint64>(
                db.select(u"SELECT COUNT(*) FROM audit_log WHERE action = ?1"_s, {action})
                    .rows.first()
                    .first());
        });
    }
    std::optional<QDateTime> lastBackupAt()
    {
        return shell.onWorker(
            [settings = shell.services().stores()->settings()] { return settings->lastBackupAt(); });
    }

    // An order, so that home nags about a backup.
    void sellSomething()
    {
        AppDatabase &db = *shell.services().database();
        shell.onWorker([&db] {
            db.customInsert(u"INSERT INTO orders (business_date, code, created_at) "
                            "VALUES ('2026-01-01', 1, 0)"_s,
                {}, {u"orders"_s});
        });
        ASSERT_TRUE(waitFor([this] { return nags(); }));
    }

    // From home's reminder: "Sao lưu ngay", "Tạo bản sao lưu", Enter on the question; returns
    // once the person chose where the file goes.
    void startBackup()
    {
        pressCreateBackup();
        ASSERT_TRUE(waitFor([this] { return !saved.isEmpty(); }, 60'000));
    }

    // The same, returning as soon as the backup has started.
    void pressCreateBackup()
    {
        // Home offers it while no backup is recorded.
        if (!nags()) {
            forgetBackups();
            ASSERT_TRUE(waitFor([this] { return nags(); }));
        }
        settleLayout(*window);
        clickAt(findButton(window.get(), u"Sao lưu ngay"_s));
        ASSERT_TRUE(waitFor([this] { return window->router().location() == paths::backup; }));
        whenModalOpens([](QDialog *) { pressKey(Qt::Key_Return); });
        settleLayout(*window);
        QAbstractButton *create = findButton(window.get(), u"Tạo bản sao lưu"_s);
        ASSERT_NE(create, nullptr);
        // Below the fold of a small till screen: the person tabs to it, which scrolls it into
        // sight, and presses it with the keyboard.
        for (int stop = 0; stop < 30 && QApplication::focusWidget() != create; ++stop)
            pressKey(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), create);
        pressKey(Qt::Key_Return);
        ASSERT_TRUE(waitFor([create] { return !create->isEnabled(); }));
    }

    // From home's "Báo cáo" tile: the export button, then "Xuất CSV (danh sách đơn)" in its
    // menu; returns once the person chose where the file goes.
    void startExport()
    {
        pickCsvExport();
        ASSERT_TRUE(waitFor([this] { return !saved.isEmpty(); }, 60'000));
    }

    // The same, returning as soon as the export has started.
    void pickCsvExport()
    {
        QWidget *tile = nullptr;
        for (QWidget *candidate : window->findChildren<QWidget *>(u"homeTile"_s))
            if (candidate->accessibleName() == u"Báo cáo"_s && candidate->isVisible())
                tile = candidate;
        ASSERT_NE(tile, nullptr);
        clickAt(tile);
        ASSERT_TRUE(waitFor([this] { return window->router().location() == paths::reports; }));
        auto *page = qobject_cast<ReportsPage *>(window->router().currentScreen());
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(waitFor([page] { return page->isSettled(); }));
        clickAt(page->exportButton());
        QMenu *menu = nullptr;
        ASSERT_TRUE(waitFor([&] {
            menu = window->findChild<QMenu *>(u"reportsExportMenu"_s);
            return menu && menu->isVisible();
        }));
        QAction *csv = nullptr;
        for (QAction *action : menu->actions())
            if (action->text() == u"Xuất CSV (danh sách đơn)"_s)
                csv = action;
        ASSERT_NE(csv, nullptr);
        // A click on the item, in the menu's own window.
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(csv).center());
        ASSERT_TRUE(waitFor([page] { return page->isExporting(); }));
    }

    // The two kinds of save as the person starts them: `start` returns once they chose where
    // the file goes, `begin` as soon as the save started.
    struct Kind
    {
        const char *name;
        std::function<void()> start;
        std::function<void()> begin;
        QString audited;
        QString told;
    };
    QList<Kind> kinds()
    {
        return {
            {"backup", [this] { startBackup(); }, [this] { pressCreateBackup(); },
                u"backup_created"_s, u"Đã lưu bản sao lưu: "_s},
            {"export", [this] { startExport(); }, [this] { pickCsvExport(); }, u"data_exported"_s,
                u"Đã xuất: "_s},
        };
    }

    // Who the rows of `action` name.
    QStringList auditActors(const QString &action)
    {
        AppDatabase &db = *shell.services().database();
        return shell.onWorker([&db, action] {
            QStringList names;
            for (const auto &row :
                db.select(u"SELECT actor_name FROM audit_log WHERE action = ?1"_s, {action}).rows)
                names.append(std::get<QString>(row.first()));
            return names;
        });
    }

    // No backup recorded yet, so home nags again.
    void forgetBackups()
    {
        AppDatabase &db = *shell.services().database();
        shell.onWorker([&db] {
            db.customUpdate(u"DELETE FROM app_settings WHERE key = 'last_backup_at'"_s, {},
                {u"app_settings"_s});
        });
    }

    // The padlock in home's bar: the sign-in screen shows.
    void pressPadlock()
    {
        QWidget *padlock = nullptr;
        for (QWidget *candidate : window->findChildren<QWidget *>(u"lockButton"_s))
            if (candidate->isVisible())
                padlock = candidate;
        ASSERT_NE(padlock, nullptr);
        clickAt(padlock);
        ASSERT_TRUE(waitFor([this] { return window->router().location() == paths::login; }));
    }

    // The close the window manager sends for the window's ×.
    void pressWindowClose()
    {
        QMetaObject::invokeMethod(window.get(), &QWidget::close, Qt::QueuedConnection);
    }

    // Back home by the screen's back arrow.
    void goBack()
    {
        auto *scaffold = window->router().currentScreen()->findChild<PageScaffold *>();
        ASSERT_NE(scaffold, nullptr);
        clickAt(scaffold->backButton());
        ASSERT_TRUE(waitFor([this] { return window->router().location() == paths::home; }));
    }

    ShellFixture shell;
    std::unique_ptr<KorvaneApp> window;
    QTemporaryDir stick;
    SlowStick drive;
    QString saved; // where the person chose to save
};

} // namespace

TEST_F(LeavingASave, aBackupLeftWhileTheStickWritesIsRecordedAndToldOnTheScreenThePersonIsOn)
{
    sellSomething();
    startBackup();
    goBack();
    // Gone before the stick had the file: what follows it is still to come.
    EXPECT_FALSE(QFileInfo::exists(saved));

    drive.letGo();
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(saved); }, 60'000));
    EXPECT_TRUE(waitFor([&] { return auditCount(u"backup_created"_s) == 1; }));
    EXPECT_TRUE(waitFor([&] { return lastBackupAt().has_value(); }));
    const QString told = u"Đã lưu bản sao lưu: "_s + QFileInfo(saved).fileName();
    EXPECT_TRUE(waitFor([&] { return notice() == told; })) << notice().toStdString();
    EXPECT_TRUE(waitFor([this] { return !nags(); })) << "home still nags for a backup";
}

TEST_F(LeavingASave, anExportLeftWhileTheStickWritesIsAuditedAndToldOnTheScreenThePersonIsOn)
{
    startExport();
    // Escape goes back, as the back arrow does.
    pressKey(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([this] { return window->router().location() == paths::home; }));
    EXPECT_FALSE(QFileInfo::exists(saved));

    drive.letGo();
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(saved); }, 60'000));
    EXPECT_TRUE(waitFor([&] { return auditCount(u"data_exported"_s) == 1; }));
    const QString told = u"Đã xuất: "_s + QFileInfo(saved).fileName();
    EXPECT_TRUE(waitFor([&] { return notice() == told; })) << notice().toStdString();
}

// The stick is pulled out while it still holds the file back: the failure reaches the window
// the person is on, and the log, and nothing is recorded as saved.
TEST_F(LeavingASave, aSaveThatFailsAfterItsScreenClosedIsToldThereAndLogged)
{
    struct Save
    {
        const char *name;
        std::function<void()> start;
        const char *audited;
    };
    const Save saves[] = {
        {"backup", [this] { startBackup(); }, "backup_created"},
        {"export", [this] { startExport(); }, "data_exported"},
    };
    sellSomething();
    for (const Save &save : saves) {
        SCOPED_TRACE(save.name);
        saved.clear();
        const CategoryLog log("korvane.ui");
        save.start();
        goBack();
        ASSERT_TRUE(QDir(stick.filePath(u"USB"_s)).removeRecursively());
        drive.letGo();

        const QString failure = u"Không ghi được tệp "_s + saved;
        EXPECT_TRUE(waitFor([&] { return notice().startsWith(failure); }, 60'000))
            << notice().toStdString();
        EXPECT_TRUE(waitFor([&] {
            return log.lines().size() == 1 && log.lines().first().contains(failure);
        })) << log.lines().join(u'\n').toStdString();
        EXPECT_EQ(auditCount(QString::fromLatin1(save.audited)), 0);
        NoticeHost::forWindow(window.get())->hideNotice();
        ASSERT_TRUE(QDir(stick.path()).mkdir(u"USB"_s));
        drive = SlowStick();
    }
    EXPECT_FALSE(lastBackupAt().has_value());
    EXPECT_TRUE(nags());
}

// The save's right was checked when it started: a lock, or a cashier signing in meanwhile,
// neither turns the placed file into a refusal nor leaves it unrecorded.
TEST_F(LeavingASave, aSavePlacedAfterALockOrAnotherSignInIsRecordedForItsStarterAndToldThere)
{
    struct Meanwhile
    {
        const char *name;
        std::function<void()> act;
        std::function<bool()> arrived;
    };
    const StaffUser cashier = shell.addStaff(u"Thu ngân"_s, StaffRole::cashier);
    const StaffUser owner = *shell.services().session().user();
    const auto at = [this](const QString &path) { return window->router().location() == path; };
    const Meanwhile meanwhile[] = {
        {"the padlock", [this] { pressPadlock(); }, [&] { return at(paths::login); }},
        {"a cashier signs in",
            [&] {
                pressPadlock();
                shell.signIn(cashier);
            },
            [&] { return !at(paths::login) && window->router().currentScreen()->isVisible(); }},
    };
    sellSomething();
    for (const Kind &save : kinds()) {
        for (const Meanwhile &then : meanwhile) {
            SCOPED_TRACE(std::string(save.name) + ", " + then.name);
            saved.clear();
            if (!at(paths::login))
                pressPadlock();
            shell.signIn(owner);
            ASSERT_TRUE(waitFor([&] { return at(paths::home); }));
            const qint64 before = auditCount(save.audited);
            save.start();
            goBack();
            then.act();
            ASSERT_TRUE(waitFor(then.arrived));
            drive.letGo();

            ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(saved); }, 60'000));
            ASSERT_TRUE(waitFor([&] { return auditCount(save.audited) == before + 1; }))
                << notice().toStdString();
            EXPECT_EQ(auditActors(save.audited).last(), u"Chủ quán"_s);
            if (save.audited == u"backup_created"_s) {
                EXPECT_TRUE(lastBackupAt().has_value());
            }
            const QString told = save.told + QFileInfo(saved).fileName();
            EXPECT_TRUE(waitFor([&] { return notice() == told; })) << notice().toStdString();
            NoticeHost::forWindow(window.get())->hideNotice();
            drive = SlowStick();
        }
    }
}

// A close while a file is on its way asks first and opens on waiting: the window stays until
// the file is placed and recorded, then goes. "Hủy" keeps it, and the file is still recorded.
TEST_F(LeavingASave, aCloseWhileAFileIsSavedAsksAndWaitsForItOrIsCalledOff)
{
    struct Answer
    {
        const char *name;
        std::function<void()> press;
        bool closes;
    };
    const Answer answers[] = {
        {"Enter", [] { pressKey(Qt::Key_Return); }, true},
        {"Escape", [] { pressKey(Qt::Key_Escape); }, false},
    };
    sellSomething();
    for (const Kind &save : kinds()) {
        for (const Answer &answer : answers) {
            SCOPED_TRACE(std::string(save.name) + ", " + answer.name);
            saved.clear();
            const qint64 before = auditCount(save.audited);
            save.start();
            goBack();
            QString asked;
            QString opensOn;
            whenModalOpens([&](QDialog *question) {
                asked = visibleTexts(*question).join(u'|');
                // The keyboard is the question's once the window system has handed it over.
                waitFor([question] { return QApplication::activeWindow() == question; });
                for (QPushButton *button : question->findChildren<QPushButton *>())
                    if (button->hasFocus() || button->isDefault())
                        opensOn = button->text();
                answer.press();
            });
            pressWindowClose();
            ASSERT_TRUE(waitFor([&] { return !asked.isEmpty(); }));
            EXPECT_TRUE(asked.contains(u"Đang lưu tệp "_s + QFileInfo(saved).fileName()
                + u"… Chờ lưu xong rồi thoát?"_s))
                << asked.toStdString();
            EXPECT_EQ(opensOn, u"Chờ lưu xong"_s);
            // Neither answer lets the window go while the stick still holds the file.
            QCoreApplication::processEvents();
            EXPECT_TRUE(window->isVisible());

            drive.letGo();
            ASSERT_TRUE(waitFor([&] { return auditCount(save.audited) == before + 1; }));
            EXPECT_TRUE(QFileInfo::exists(saved));
            if (answer.closes) {
                EXPECT_TRUE(waitFor([&] { return !window->isVisible(); }));
                window->show();
                ASSERT_TRUE(waitFor([&] { return window->isVisible(); }));
            } else {
                const QString told = QFileInfo(saved).fileName();
                EXPECT_TRUE(waitFor([&] { return notice().endsWith(told); })) << notice().toStdString();
                EXPECT_TRUE(window->isVisible());
            }
            NoticeHost::forWindow(window.get())->hideNotice();
            drive = SlowStick();
        }
    }
}

// Left while the file is still being built: the save dialog still comes, over the window the
// person is on, and the file is placed, recorded and told.
TEST_F(LeavingASave, aSaveLeftWhileItIsBuiltStillOffersTheDialogAndIsRecorded)
{
    QWidget *offeredOver = nullptr;
    FileDialogs dialogs = FileDialogs::system();
    dialogs.pickSavePath = [&](QWidget *parent, const QStringList &, const QString &name,
                               const QString &) -> std::optional<QString> {
        offeredOver = parent;
        saved = QDir(stick.path()).filePath(u"USB/"_s + name);
        return saved;
    };
    setFileDialogs(dialogs);
    sellSomething();
    for (const Kind &save : kinds()) {
        SCOPED_TRACE(save.name);
        saved.clear();
        offeredOver = nullptr;
        const qint64 before = auditCount(save.audited);
        // The building step waits on the busy background lane.
        drive.hold(shell.services().jobs(), window.get());
        save.begin();
        pressKey(Qt::Key_Escape);
        ASSERT_TRUE(waitFor([this] { return window->router().location() == paths::home; }));
        EXPECT_TRUE(saved.isEmpty());

        drive.letGo();
        ASSERT_TRUE(waitFor([&] { return !saved.isEmpty(); }, 60'000));
        EXPECT_EQ(offeredOver, window.get());
        ASSERT_TRUE(waitFor([&] { return auditCount(save.audited) == before + 1; }));
        EXPECT_TRUE(QFileInfo::exists(saved));
        const QString told = save.told + QFileInfo(saved).fileName();
        EXPECT_TRUE(waitFor([&] { return notice() == told; })) << notice().toStdString();
        NoticeHost::forWindow(window.get())->hideNotice();
        drive = SlowStick();
    }
}

// A backup finished while its owner is locked out is not offered to whoever stands at the
// sign-in screen, nor to a cashier signed in then: the save dialog opens once the owner is back.
TEST_F(LeavingASave, aBackupBuiltWhileItsStarterIsLockedOutWaitsForThemToSignInAgain)
{
    int offered = 0;
    FileDialogs dialogs = FileDialogs::system();
    dialogs.pickSavePath = [&](QWidget *, const QStringList &, const QString &name,
                               const QString &) -> std::optional<QString> {
        ++offered;
        saved = QDir(stick.path()).filePath(u"USB/"_s + name);
        return saved;
    };
    setFileDialogs(dialogs);
    const StaffUser owner = *shell.services().session().user();
    const StaffUser cashier = shell.addStaff(u"Thu ngân"_s, StaffRole::cashier);
    sellSomething();
    drive.hold(shell.services().jobs(), window.get());
    pressCreateBackup();
    goBack();
    pressPadlock();
    drive.letGo();
    // Built by now: every worker of the background lane has taken a job posted after it.
    ASSERT_TRUE(drive.fillLane(shell.services().jobs(), window.get()));
    shell.signIn(cashier);
    ASSERT_TRUE(waitFor([this] { return window->router().location() != paths::login; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(offered, 0);

    pressPadlock();
    shell.signIn(owner);
    ASSERT_TRUE(waitFor([&] { return offered == 1; }));
    ASSERT_TRUE(waitFor([&] { return auditActors(u"backup_created"_s) == QStringList {u"Chủ quán"_s}; }));
    EXPECT_TRUE(QFileInfo::exists(saved));
}
