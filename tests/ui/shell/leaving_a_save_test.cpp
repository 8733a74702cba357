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

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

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
        ASSERT_TRUE(waitFor([this] { return !saved.isEmpty(); }, 60'000));
    }

    // From home's "Báo cáo" tile: the export button, then "Xuất CSV (danh sách đơn)" in its
    // menu; returns once the person chose where the file goes.
    void startExport()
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
        ASSERT_TRUE(waitFor([this] { return !saved.isEmpty(); }, 60'000));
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
