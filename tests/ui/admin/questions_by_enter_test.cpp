// Every question that warns before removing, deactivating, unpairing or overwriting something,
// opened as a person opens it on the real screen and answered with Enter: nothing changes.

#include "data/backup/auto_backup_service.h"
#include "data/repositories/inventory_repository.h"
#include "features/backup/backup_page.h"
#include "features/inventory/stock_count_page.h"
#include "features/lan/lan_settings_page.h"
#include "features/staff/security_section.h"
#include "features/staff/staff_page.h"
#include "inventory/inventory_ui_fixture.h"
#include "keyboard_support.h"
#include "lan/key_identity.h"
#include "lan/lan_server.h"
#include "lan/paired_device.h"
#include "lan/lan_providers.h"
#include "features/settings/list_tile.h"
#include "ui/quantity_field.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

#include <functional>

namespace {

// Declared ahead because the two types need each other: the functions in QuestionCase take the
// test class, and the test class takes QuestionCase as its parameter.
class QuestionsByEnter;

// One row of the table that drives the test. The test calls open, then ask, and after Enter has
// been pressed changed, all with the same test object, so open can leave ids there for the other
// two.
struct QuestionCase
{
    // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
    // or underscores.
    const char *name;
    // The words the question opens with.
    QString question;
    // Opens the screen, readies what the question is about, and returns the screen.
    std::function<std::unique_ptr<QWidget>(QuestionsByEnter &)> open;
    // What the person does on the screen to be asked.
    std::function<void(QuestionsByEnter &, QWidget &)> ask;
    // What changed, as a person would say it; empty when nothing did.
    std::function<QString(QuestionsByEnter &)> changed;
};

// GoogleTest finds this by its name and prints the case through it; without it, a failure would
// show the bytes of the struct.
void PrintTo(const QuestionCase &c, std::ostream *out)
{
    *out << c.name;
}

// The using lines make members of the fixture public, because the functions in the case table are
// not members of this class and could not reach them otherwise.
class QuestionsByEnter : public InventoryUiFixture, public testing::WithParamInterface<QuestionCase>
{
public:
    using InventoryUiFixture::auditCount;
    using InventoryUiFixture::inventory;
    using InventoryUiFixture::onWorker;
    using InventoryUiFixture::router;
    using InventoryUiFixture::services;
    using InventoryUiFixture::shell;
    using InventoryUiFixture::show;
    using InventoryUiFixture::stored;
    using InventoryUiFixture::addIngredient;
    using InventoryUiFixture::receive;

    // Set by a case's open and read by its ask and changed. The functions in the table capture
    // nothing, so what they share has to live here, and each test starts again from 0.
    qint64 staffId = 0;
    qint64 ingredientId = 0;

    // Waits for the jobs posted so far and what they hand back to the screens.
    void settle()
    {
        // The worker takes jobs in turn, so an empty job that has finished means that those posted
        // before it have too; processEvents() then delivers their results. A result may post
        // another job, which the second round waits for.
        for (int i = 0; i < 2; ++i) {
            onWorker([] { return 0; });
            QCoreApplication::processEvents();
        }
    }
};

// A port nobody listens on now.
int freePort()
{
    QTcpServer probe;
    // Port 0 lets the system pick a free one. The probe closes when the function returns, which
    // frees the number for the server under test.
    probe.listen(QHostAddress::AnyIPv4, 0);
    return int(probe.serverPort());
}

// Throws instead of returning null, so a missing button fails the test with its text and not with
// a crash at the click.
QAbstractButton *button(QWidget &screen, const QString &text)
{
    QAbstractButton *found = findButton(&screen, text);
    if (!found)
        throw std::runtime_error("no button " + text.toStdString());
    return found;
}

const QuestionCase cases[] = {
    {"staffDeactivated", QStringLiteral("Ngừng hoạt động \"Hoa\""),
        [](QuestionsByEnter &t) -> std::unique_ptr<QWidget> {
            auto store = t.services().stores()->staff();
            // The cashier is created before the page, so the page's first read finds the row. The
            // id is kept for the menu and for the final check.
            t.staffId = t.onWorker([store] {
                return store->create(QStringLiteral("Hoa"), QStringLiteral("4826"), StaffRole::cashier);
            });
            auto page = std::make_unique<StaffPage>(t.services(), t.router);
            t.show(*page);
            auto *staff = page.get();
            EXPECT_TRUE(waitFor([&] { return staff->rowOf(t.staffId) != nullptr; }));
            return page;
        },
        [](QuestionsByEnter &t, QWidget &screen) {
            // Chosen in the row's menu.
            for (QAction *action : static_cast<StaffPage &>(screen).menuOf(t.staffId)->actions()) {
                // The entry is found by its text, as a person would find it. If it were missing,
                // nothing would be triggered and the test would fail for want of a question.
                if (action->text() == QStringLiteral("Ngừng hoạt động"))
                    action->trigger();
            }
        },
        [](QuestionsByEnter &t) {
            return t.stored(t.staffId).isActive ? QString() : QStringLiteral("Hoa was deactivated");
        }},
    {"recoveryCodeMade", QStringLiteral("Tạo mã khôi phục mới?"),
        [](QuestionsByEnter &t) -> std::unique_ptr<QWidget> {
            auto page = std::make_unique<StaffPage>(t.services(), t.router);
            t.show(*page);
            return page;
        },
        [](QuestionsByEnter &, QWidget &screen) {
            static_cast<StaffPage &>(screen).security()->recoveryRow()->click();
        },
        [](QuestionsByEnter &t) {
            // A new code would be made once the owner's PIN is given: the pad would be asked.
            return t.auditCount(QStringLiteral("recovery_code_created")) == 0
                ? QString()
                : QStringLiteral("a recovery code was made");
        }},
    {"machineRevoked", QStringLiteral("Thu hồi \"Máy bếp\"?"),
        [](QuestionsByEnter &t) -> std::unique_ptr<QWidget> {
            // The port has to be stored before sharing is switched on, since the server starts
            // with the click below.
            t.shell.deviceStore().set(QStringLiteral("lan_server_port"), QString::number(freePort()));
            auto page = std::make_unique<LanSettingsPage>(t.services(), t.router);
            t.show(*page);
            auto *lan = page.get();
            lan->sharingSwitch()->click();
            // The server is looked at only once it exists: the first half of the condition guards
            // the second.
            EXPECT_TRUE(waitFor([&] { return t.services().lan().server()
                    && t.services().lan().server()->isRunning(); }));
            // The machine is written straight to the device store with a freshly generated key, so
            // no second machine has to go through pairing.
            PairedDevices::save(t.shell.deviceStore(),
                {PairedDevice {KeyIdentity::generate().publicKey(), QStringLiteral("Máy bếp"),
                    QDateTime::currentDateTime(), std::nullopt}});
            t.services().lan().server()->closePairing(); // publishes the devices
            EXPECT_TRUE(waitFor([&] { return findButton(lan, QStringLiteral("Thu hồi")) != nullptr; }));
            return page;
        },
        [](QuestionsByEnter &, QWidget &screen) { button(screen, QStringLiteral("Thu hồi"))->click(); },
        [](QuestionsByEnter &t) {
            // One machine was saved, so one must still be there; a confirmed question would leave
            // none.
            return t.services().lan().server()->devices().size() == 1
                ? QString()
                : QStringLiteral("the machine was unpaired");
        }},
    {"automaticBackupTurnedOff", QStringLiteral("Tắt sao lưu tự động?"),
        [](QuestionsByEnter &t) -> std::unique_ptr<QWidget> {
            AppDatabase &db = *t.services().database();
            // Writes the state as stored values, without going through the page or the service.
            // That is why changed() is sent by hand afterwards, and why the wait for the services
            // comes before the page is built.
            t.onWorker([&db] {
                auto_backup::putState(db, {{QStringLiteral("ab_enabled"), QStringLiteral("1")},
                                              {QStringLiteral("ab_folder"), QStringLiteral("/media/usb")}});
            });
            emit t.services().autoBackup()->changed();
            EXPECT_TRUE(waitFor([&] { return t.services().autoBackupState().enabled; }));
            auto page = std::make_unique<BackupPage>(t.services(), t.router);
            t.show(*page);
            auto *backup = page.get();
            EXPECT_TRUE(waitFor([&] { return findButton(backup, QStringLiteral("Tắt")) != nullptr; }));
            return page;
        },
        [](QuestionsByEnter &, QWidget &screen) { button(screen, QStringLiteral("Tắt"))->click(); },
        [](QuestionsByEnter &t) {
            return t.services().autoBackupState().enabled ? QString()
                                                          : QStringLiteral("automatic backup went off");
        }},
    {"stockCountConfirmed", QStringLiteral("Xác nhận kiểm kê"),
        [](QuestionsByEnter &t) -> std::unique_ptr<QWidget> {
            t.ingredientId = t.addIngredient(QStringLiteral("Cà phê hạt"));
            // 1000 received and 700 typed below leave a difference of 300, so there is a real
            // count to confirm.
            t.receive(t.ingredientId, 1000, 50'000);
            auto page = std::make_unique<StockCountPage>(t.services(), t.router);
            t.show(*page);
            auto *count = page.get();
            EXPECT_TRUE(waitFor([&] { return count->countField(t.ingredientId) != nullptr; }));
            // Typed key by key into the field's editor, so the page takes the amount in as it
            // would from a person.
            QTest::keyClicks(count->countField(t.ingredientId)->lineEdit(), QStringLiteral("700"));
            return page;
        },
        [](QuestionsByEnter &, QWidget &screen) {
            static_cast<StockCountPage &>(screen).confirmButton()->click();
        },
        [](QuestionsByEnter &t) {
            // No count existed before, so a single stored one would mean that Enter had confirmed
            // it.
            auto store = t.inventory();
            return t.onWorker([store] { return store->counts().isEmpty(); })
                ? QString()
                : QStringLiteral("the count was posted");
        }},
};

TEST_P(QuestionsByEnter, EnterKeepsEverythingAsItIs)
{
    const QuestionCase &c = GetParam();
    std::unique_ptr<QWidget> screen = c.open(*this);
    ASSERT_NE(screen, nullptr);
    screen->activateWindow();
    // Key presses and focus follow the active window, so the question is asked only after the
    // screen has become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));

    QString asked;
    QString focused;
    bool stayed = false;
    // Whatever Enter opens after the question (a PIN pad) closes, so that the test ends and
    // names it.
    LeftOpen after;
    // Set up before the question is asked, because a modal dialog can hold the asking call until
    // it is answered; the reading and the key press have to happen while it is open.
    whenModalOpens(QStringLiteral("confirmDialog"), [&](QDialog *question) {
        for (const QLabel *label : question->findChildren<QLabel *>())
            asked += label->text() + u'\n';
        // Read before Enter, which closes the question. If the focus is on something other than a
        // button, the text stays empty and the comparison below fails.
        if (auto *focus = qobject_cast<QAbstractButton *>(question->focusWidget()))
            focused = focus->text();
        pressKey(Qt::Key_Return);
        stayed = question->isVisible();
        // Begins only after Enter, so that the question itself is answered by the key and not
        // closed by this helper.
        after.closeFromNowOn();
    });
    c.ask(*this, *screen);
    // The collected text also serves as the sign that the handler ran; without this stop, a
    // question that was not asked would look like one that changed nothing.
    ASSERT_TRUE(waitFor([&] { return !asked.isEmpty(); })) << "no question was asked";
    // A removal would run on the database worker. Checking without this wait could read the old
    // state and pass although Enter had acted.
    settle();
    EXPECT_TRUE(asked.contains(c.question)) << asked.toStdString();
    EXPECT_EQ(focused.toStdString(), "Hủy") << "the question opened on another answer";
    EXPECT_FALSE(stayed) << "Enter left the question open";
    EXPECT_EQ(c.changed(*this).toStdString(), "") << "Enter on the question acted";
    // Needed beside the check above: accepting the recovery code question first opens a PIN pad,
    // so no code exists yet and only the leftover dialog gives it away.
    EXPECT_EQ(after.names().toStdString(), "") << "Enter went on past the question";
}

// Names each test after its case, for example
// Questions/QuestionsByEnter.EnterKeepsEverythingAsItIs/staffDeactivated, so that one question can
// be run alone with a filter.
INSTANTIATE_TEST_SUITE_P(Questions, QuestionsByEnter, testing::ValuesIn(cases),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
