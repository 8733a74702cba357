// Where the keyboard is, as a person working the program by keyboard meets it: the program's
// real main window, shown, active and sized as a till's screen, the screens opened as the
// router opens them, keys pressed on the window. Each control that takes the focus must show a
// ring around it in every look it has (a card, a checked chip, the floating button, under the
// pointer or not), and each screen must open with the focus on its first control, so what is
// typed at once lands there.

#include "app/korvane_app.h"
#include "app/stack_router.h"
#include "domain/pin.h"
#include "services/paths.h"
#include "features/auth/change_pin_page.h"
#include "features/lan/lan_connect_view.h"
#include "features/sales/sales_page.h"
#include "keyboard_support.h"
#include "shell_fixture.h"
#include "support/held_lanes.h"
#include "ui/new_pin_fields.h"
#include "ui/page_scaffold.h"
#include "widget_test_support.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace {

// Who is at the program: no owner made yet (the first start's owner setup), nobody signed in
// (the sign-in screen), or a person of a role.
// A machine set as a LAN client and not yet paired shows the pairing form over everything.
enum class Person { lanClient, firstStart, nobody, cashier, manager, owner };

struct Opened
{
    Person person;
    // The screen opened from home, as a tile opens it; home itself when empty.
    QString path;
};

// The widget named `objectName` that shows in `screen`; the first in creation order.
QWidget *shown(QWidget *screen, const QString &objectName)
{
    for (QWidget *widget : screen->findChildren<QWidget *>(objectName))
        if (widget->isVisible())
            return widget;
    return nullptr;
}

QWidget *checkedChip(QWidget *screen)
{
    auto *sales = qobject_cast<SalesPage *>(screen);
    if (!sales)
        return nullptr;
    for (QAbstractButton *chip : sales->categoryChips())
        if (chip->isChecked() && chip->isVisible())
            return chip;
    return nullptr;
}

class KeyboardFocusTest : public testing::TestWithParam<QSize>
{
protected:
    void SetUp() override { start(); }

    void TearDown() override { stop(); }

    // A program of its own, its window up and active at the size of the till, its data ready.
    void start()
    {
        stop();
        shell = std::make_unique<ShellFixture>();
        window = std::make_unique<KorvaneApp>(shell->services());
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        window->resize(GetParam());
        shell->startReady();
    }

    // A program of its own, set as a LAN client before its data starts.
    void startAsClient()
    {
        stop();
        shell = std::make_unique<ShellFixture>();
        shell->deviceStore().set(QStringLiteral("lan_mode"), QStringLiteral("client"));
        window = std::make_unique<KorvaneApp>(shell->services());
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        window->resize(GetParam());
        shell->services().start();
    }

    void stop()
    {
        while (QWidget *modal = QApplication::activeModalWidget()) {
            modal->close();
            QCoreApplication::processEvents();
        }
        window.reset();
        shell.reset();
    }

    // Brings the program to `opened` and returns the screen on top, once its data came in.
    QWidget *open(const Opened &opened)
    {
        if (opened.person == Person::lanClient) {
            LanConnectView *view = nullptr;
            EXPECT_TRUE(waitFor([&] {
                view = window->findChild<LanConnectView *>();
                return view && view->isVisible();
            }));
            settleLayout(*window);
            return view;
        }
        shell->acceptDisclaimer();
        if (opened.person == Person::firstStart) {
            EXPECT_TRUE(
                waitFor([&] { return window->router().location() == paths::setupOwner; }));
            window->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
            settleLayout(*window);
            return window->router().currentScreen();
        }
        const StaffUser owner = shell->addStaff(QStringLiteral("Chủ quán"), StaffRole::owner);
        const StaffUser cashier = shell->addStaff(QStringLiteral("Thu ngân"), StaffRole::cashier);
        const StaffUser manager = shell->addStaff(QStringLiteral("Quản lý"), StaffRole::manager);
        switch (opened.person) {
        case Person::lanClient:
        case Person::firstStart:
        case Person::nobody:
            break;
        case Person::cashier:
            shell->signIn(cashier);
            break;
        case Person::manager:
            shell->signIn(manager);
            break;
        case Person::owner:
            shell->signIn(owner);
            break;
        }
        const QString home = opened.person == Person::nobody ? paths::login : paths::home;
        EXPECT_TRUE(waitFor([&] { return window->router().location() == home; }));
        if (!opened.path.isEmpty()) {
            window->router().push(opened.path);
            EXPECT_TRUE(waitFor([&] { return window->router().location() == opened.path; }));
        }
        // A window manager gives the window back its activation when a dialog of the sign-in
        // closes; the offscreen platform does not.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QWidget *screen = window->router().currentScreen();
        if (auto *sales = qobject_cast<SalesPage *>(screen)) {
            EXPECT_TRUE(waitFor([sales] { return sales->isSettled(); }));
        }
        settleLayout(*window);
        return screen;
    }

    // Moves the pointer over the middle of `widget`, or off it (onto the app bar's title).
    void pointAt(QWidget *widget, bool over)
    {
        QWidget *target = over ? widget : shown(window.get(), QStringLiteral("pageTitle"));
        ASSERT_NE(target, nullptr);
        QPoint at = target->mapTo(window.get(), target->rect().center());
        if (!over && widget->rect().contains(widget->mapFrom(window.get(), at)))
            at = QPoint(window->width() - 2, window->height() - 2);
        QTest::mouseMove(window->windowHandle(), at);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<ShellFixture> shell;
    std::unique_ptr<KorvaneApp> window;
};

struct RingCase
{
    const char *name;
    Opened opened;
    std::function<QWidget *(QWidget *screen)> find;
    // Where the ring must go round, when the control shows it round one of its parts.
    std::function<QRect(QWidget *control)> ringed = {};
};

const QList<RingCase> kRingCases {
    {"home tile", {Person::manager, {}},
        [](QWidget *screen) { return shown(screen, QStringLiteral("homeTile")); }},
    {"sign-in card", {Person::nobody, {}},
        [](QWidget *screen) { return shown(screen, QStringLiteral("staffCard")); }},
    {"back button", {Person::manager, paths::sales},
        [](QWidget *screen) { return shown(screen, QStringLiteral("backButton")); }},
    {"padlock", {Person::cashier, {}},
        [](QWidget *screen) { return shown(screen, QStringLiteral("lockButton")); }},
    {"session menu", {Person::cashier, {}},
        [](QWidget *screen) { return shown(screen, QStringLiteral("sessionActions")); }},
    {"import button", {Person::owner, paths::menu},
        [](QWidget *screen) { return shown(screen, QStringLiteral("menuImportButton")); }},
    {"export button", {Person::owner, paths::reports},
        [](QWidget *screen) { return shown(screen, QStringLiteral("reportsExport")); }},
    {"checked category chip", {Person::manager, paths::sales}, checkedChip},
    {"filled button", {Person::manager, paths::sales},
        [](QWidget *screen) { return findButton(screen, QStringLiteral("Đơn mới")); }},
    {"floating button", {Person::owner, paths::staff},
        [](QWidget *screen) { return shown(screen, QStringLiteral("addStaffButton")); }},
    {"settings row", {Person::owner, paths::settings},
        [](QWidget *screen) { return shown(screen, QStringLiteral("settingsEntry")); }},
    {"tab", {Person::owner, paths::inventory},
        [](QWidget *screen) -> QWidget * { return screen->findChild<QTabBar *>(); },
        [](QWidget *control) {
            auto *tabs = qobject_cast<QTabBar *>(control);
            return tabs->tabRect(tabs->currentIndex());
        }},
};

TEST_P(KeyboardFocusTest, EveryKindOfControlShowsAFocusRingInEachOfItsLooks)
{
    for (const RingCase &ring : kRingCases) {
        SCOPED_TRACE(ring.name);
        // Each kind on a program of its own: the data of the one before would be in the way.
        start();
        QWidget *screen = open(ring.opened);
        ASSERT_NE(screen, nullptr);
        QWidget *control = ring.find(screen);
        ASSERT_NE(control, nullptr) << "not on the screen";
        for (const bool hovered : {false, true}) {
            pointAt(control, hovered);
            FocusChange change = focusChangeOf(control);
            if (ring.ringed)
                change.size = ring.ringed(control).size();
            keepPicture(window.get(),
                QStringLiteral("focus-%1x%2-%3%4")
                    .arg(GetParam().width())
                    .arg(GetParam().height())
                    .arg(QString::fromLatin1(ring.name).replace(u' ', u'-'))
                    .arg(hovered ? QStringLiteral("-hovered") : QString()));
            EXPECT_TRUE(change.isRing())
                << ring.name << (hovered ? " under the pointer" : "") << ": " << change.describe();
        }
    }
}

struct FirstFocusCase
{
    const char *name;
    Opened opened;
    // The control that must have the focus as the screen opens.
    std::function<QWidget *(QWidget *screen)> expected;
};

const QList<FirstFocusCase> kFirstFocusCases {
    {"home", {Person::cashier, {}},
        [](QWidget *screen) { return shown(screen, QStringLiteral("homeTile")); }},
    {"sign-in", {Person::nobody, {}},
        [](QWidget *screen) { return shown(screen, QStringLiteral("staffCard")); }},
    {"sales", {Person::cashier, paths::sales},
        [](QWidget *screen) { return qobject_cast<SalesPage *>(screen)->newOrderButton(); }},
    {"staff", {Person::owner, paths::staff},
        [](QWidget *screen) { return shown(screen, QStringLiteral("addStaffButton")); }},
};

TEST_P(KeyboardFocusTest, EachScreenOpensWithTheFocusOnItsFirstControl)
{
    for (const FirstFocusCase &c : kFirstFocusCases) {
        SCOPED_TRACE(c.name);
        start();
        QWidget *screen = open(c.opened);
        ASSERT_NE(screen, nullptr);
        QWidget *expected = c.expected(screen);
        ASSERT_NE(expected, nullptr);
        EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() == expected; }))
            << "the focus is on "
            << (QApplication::focusWidget()
                       ? QApplication::focusWidget()->metaObject()->className() + std::string(" ")
                           + QApplication::focusWidget()->objectName().toStdString()
                       : std::string("nothing"));
    }
}

TEST_P(KeyboardFocusTest, AScreenOpenedFromHomeGivesTheFocusBackToItsTile)
{
    QWidget *home = open({Person::cashier, {}});
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(waitFor([] {
        return QApplication::focusWidget()
            && QApplication::focusWidget()->objectName() == QStringLiteral("homeTile");
    }));
    // The second tile, "Ca làm việc", by Tab and Enter.
    pressKey(Qt::Key_Tab);
    QWidget *tile = QApplication::focusWidget();
    ASSERT_NE(tile, nullptr);
    ASSERT_EQ(tile->accessibleName(), QStringLiteral("Ca làm việc"));
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return window->router().location() == paths::shift; }));
    pressKey(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return window->router().location() == paths::home; }));
    EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() == tile; }));
}

// Home is made anew while a screen opened from it is open (its backup reminder appears as the
// first order is stored): back on home, the focus is on that screen's tile, made anew, and not
// on the first tile.
TEST_P(KeyboardFocusTest, HomeMadeAnewBehindAScreenGivesTheFocusBackToItsTile)
{
    QWidget *home = open({Person::owner, {}});
    ASSERT_NE(home, nullptr);
    const auto focusedTile = [] {
        const QWidget *focus = QApplication::focusWidget();
        return focus && focus->objectName() == QStringLiteral("homeTile") && focus->isVisible()
            ? focus->accessibleName()
            : QString();
    };
    ASSERT_TRUE(waitFor([&] { return !focusedTile().isEmpty(); }));
    // "Cài đặt", the last tile, by Tab and Enter.
    for (int press = 0; press < 10 && focusedTile() != QStringLiteral("Cài đặt"); ++press)
        pressKey(Qt::Key_Tab);
    ASSERT_EQ(focusedTile(), QStringLiteral("Cài đặt"));
    const QPointer<QWidget> tile = QApplication::focusWidget();
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return window->router().location() == paths::settings; }));

    AppDatabase &db = *shell->services().database();
    shell->onWorker([&db] {
        db.customInsert(QStringLiteral("INSERT INTO orders (business_date, code, created_at) "
                                       "VALUES ('2026-01-01', 1, 0)"),
            {}, {QStringLiteral("orders")});
    });
    ASSERT_TRUE(waitFor([&] { return tile.isNull(); })) << "home was not made anew";

    pressKey(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return window->router().location() == paths::home; }));
    EXPECT_TRUE(waitFor([&] { return focusedTile() == QStringLiteral("Cài đặt"); }))
        << "the focus is on " << focusedTile().toStdString();
}

// The sign-in as a person makes it: Enter on their card, the PIN typed, Enter. An Enter pressed
// again while the PIN is still being checked is the PIN pad's, which ignores it as a dialog
// ignores any second submission: it does not open a screen from the home that follows, which
// the person has not seen yet. An Enter on home once it shows opens its first tile.
TEST_P(KeyboardFocusTest, EnterOnHomeAfterAPinSignInOpensItsFirstTile)
{
    ASSERT_NE(open({Person::nobody, {}}), nullptr);
    QWidget *card = nullptr;
    ASSERT_TRUE(waitFor([&] {
        card = QApplication::focusWidget();
        return card && card->objectName() == QStringLiteral("staffCard");
    }));
    AppDatabase &db = *shell->services().database();
    const pin::PinHash secret = pin::hashPin(QStringLiteral("246810"));
    shell->onWorker([&db, &secret, id = card->property("staffId").toLongLong()] {
        db.customUpdate(QStringLiteral("UPDATE staff_users SET pin_hash = ?1, pin_salt = ?2, "
                                       "pin_iterations = ?3 WHERE id = ?4"),
            {secret.hash, secret.salt, qint64(secret.iterations), id},
            // Told to nobody: the sign-in cards stay as they are, so Enter goes to the card the
            // person sees rather than racing the cards being made anew.
            {});
    });
    bool typed = false;
    whenModalOpens(QStringLiteral("pinDialog"), [&](QDialog *) {
        typeOnKeyboard(QStringLiteral("246810"));
        WorkerHold check(db);
        pressKey(Qt::Key_Return);
        pressKey(Qt::Key_Return);
        typed = true;
    });
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(typed) << "Enter on the card opened no PIN pad";
    ASSERT_TRUE(waitFor([&] { return window->router().location() == paths::home; }));
    // A window manager gives the window back its activation as the PIN pad closes.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(waitFor([] {
        const QWidget *focus = QApplication::focusWidget();
        return focus && focus->accessibleName() == QStringLiteral("Bán hàng");
    }));
    QTest::qWait(50);
    EXPECT_EQ(window->router().location(), paths::home);

    pressKey(Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return window->router().location() == paths::sales; }));
}

TEST_P(KeyboardFocusTest, TheForcedPinChangeTakesTypedDigitsAtOnce)
{
    shell->acceptDisclaimer();
    shell->addStaff(QStringLiteral("Chủ quán"), StaffRole::owner);
    const StaffUser cashier
        = shell->addStaff(QStringLiteral("Thu ngân mới"), StaffRole::cashier, /*mustChangePin=*/true);
    ASSERT_TRUE(waitFor([&] { return window->router().location() == paths::login; }));
    // What the PIN pad does once the temporary PIN was right: the router then moves on.
    shell->signIn(cashier);
    ASSERT_TRUE(waitFor([&] { return window->router().location() == paths::changePin; }));
    auto *page = qobject_cast<ChangePinPage *>(window->router().currentScreen());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isForced());

    typeOnKeyboard(QStringLiteral("2468"));
    const auto *fields = page->findChild<NewPinFields *>();
    ASSERT_NE(fields, nullptr);
    EXPECT_EQ(fields->pinEdit()->text(), QStringLiteral("2468"));
}

// Types `text` into the `index`th field of `body` that shows, as a person who clicked it would.
void typeInto(QWidget *body, int index, const QString &text)
{
    QList<QLineEdit *> fields;
    for (QLineEdit *field : body->findChildren<QLineEdit *>())
        if (field->isVisible())
            fields << field;
    QLineEdit *field = fields.value(index);
    ASSERT_NE(field, nullptr) << "no field " << index;
    field->setFocus(Qt::MouseFocusReason);
    field->selectAll();
    typeOnKeyboard(text);
}

// A host on 127.0.0.1 that takes connections and answers nothing until it closes them.
class SilentHost
{
public:
    bool listen()
    {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection())
                taken_.append(socket);
        });
        return server_.listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return server_.serverPort(); }
    // Closes what it took, and takes no more: a new try is refused at once.
    void closeAll()
    {
        server_.close();
        for (QTcpSocket *socket : std::exchange(taken_, {})) {
            if (socket)
                socket->abort();
        }
    }

private:
    QTcpServer server_;
    QList<QPointer<QTcpSocket>> taken_;
};

struct BusyButtonCase
{
    const char *name;
    Opened opened;
    QString button;
    // Fills in what the job needs to pass its checks.
    std::function<void(QWidget *body)> prepare;
    // The job begins with a question (the PIN in force) and runs until it is answered, here by
    // Escape: the question, not the held worker, keeps it running.
    bool asks = false;
    // After a job that went well the screen moves on home through a dialog it shows, which
    // this answers; none: it stays, and its button can be pressed again.
    std::function<void(QDialog *)> movesOnThrough = {};
};

const QList<BusyButtonCase> kBusyButtonCases {
    {"shop profile", {Person::owner, paths::shopProfile}, QStringLiteral("Lưu"),
        [](QWidget *body) {
            auto *name = body->findChild<QLineEdit *>();
            if (name && name->text().trimmed().isEmpty())
                name->setText(QStringLiteral("Quán Gió"));
        }},
    {"labels", {Person::owner, paths::labels}, QStringLiteral("Lưu tên gọi"), {}},
    {"receipt template", {Person::owner, paths::receipt}, QStringLiteral("Lưu"), {}},
    // A test print saves the form first, then prints to a network printer that is not there.
    {"printer form", {Person::owner, paths::printer}, QStringLiteral("In thử"),
        [](QWidget *body) {
            for (QRadioButton *mode : body->findChildren<QRadioButton *>())
                if (mode->isVisible() && mode->text().startsWith(QStringLiteral("Máy in nhiệt")))
                    mode->click();
            QTcpServer gone;
            ASSERT_TRUE(gone.listen(QHostAddress::LocalHost, 0));
            const quint16 port = gone.serverPort();
            gone.close();
            typeInto(body, 0, QStringLiteral("127.0.0.1"));
            typeInto(body, 1, QString::number(port));
        }},
    {"change PIN", {Person::owner, paths::changePin}, QStringLiteral("Lưu PIN"),
        [](QWidget *body) {
            typeInto(body, 0, QStringLiteral("135790"));
            typeInto(body, 1, QStringLiteral("135790"));
        },
        true},
    {"LAN connect view", {Person::lanClient, {}}, QStringLiteral("Kết nối và ghép nối"), {}},
    {"owner setup", {Person::firstStart, {}}, QStringLiteral("Tạo tài khoản Chủ"),
        [](QWidget *body) {
            typeInto(body, 0, QStringLiteral("Lan"));
            typeInto(body, 1, QStringLiteral("135790"));
            typeInto(body, 2, QStringLiteral("135790"));
        },
        false,
        // The recovery code: tick that it was kept, then go on.
        [](QDialog *dialog) {
            for (QCheckBox *kept : dialog->findChildren<QCheckBox *>())
                kept->setChecked(true);
            pressKey(Qt::Key_Return);
        }},
};

// A button that its own job disables while it runs (a save): Enter on it keeps the focus in
// the screen's body while it runs, a second Enter from a person who saw nothing happen does
// nothing, and the button has the focus again once the job ended.
TEST_P(KeyboardFocusTest, EnterOnAButtonItsOwnJobDisablesKeepsTheFocusInTheScreen)
{
    for (const BusyButtonCase &c : kBusyButtonCases) {
        SCOPED_TRACE(c.name);
        const bool pairs = c.opened.person == Person::lanClient;
        if (pairs)
            startAsClient();
        else
            start();
        QWidget *screen = open(c.opened);
        ASSERT_NE(screen, nullptr);
        const QString path = window->router().location();
        auto *scaffold = screen->findChild<PageScaffold *>();
        if (!scaffold)
            scaffold = qobject_cast<PageScaffold *>(screen);
        // The pairing form covers the window in a layer of its own, not a screen.
        QWidget *body = pairs ? screen->parentWidget() : nullptr;
        if (!pairs) {
            ASSERT_NE(scaffold, nullptr);
            body = scaffold->body();
        }
        // The one that shows (the printer page has a form on each of its tabs).
        QAbstractButton *button = nullptr;
        ASSERT_TRUE(waitFor([&] {
            button = nullptr;
            for (QAbstractButton *each : body->findChildren<QAbstractButton *>())
                if (each->isVisible() && shownText(each->text()) == c.button)
                    button = each;
            return button != nullptr;
        }));
        // What the screen reads in the background has come in (its save needs it).
        for (int round = 0; round < 3 && !pairs; ++round) {
            shell->onWorker([] { return 0; });
            QCoreApplication::processEvents();
        }
        if (c.prepare)
            c.prepare(body);
        ASSERT_TRUE(waitFor([&] { return button->isEnabled(); }));
        // A pairing runs while a host that took the connection says nothing; it ends, refused,
        // once the host closes it.
        SilentHost host;
        if (pairs) {
            ASSERT_TRUE(host.listen());
            auto *view = qobject_cast<LanConnectView *>(screen);
            view->hostField()->setText(QStringLiteral("127.0.0.1"));
            view->portField()->setText(QString::number(host.port()));
        }
        // In the body; or parked on the window, where keys do nothing, while the button waits.
        const auto inBody = [&] {
            QWidget *focus = window->focusWidget();
            return focus && (body->isAncestorOf(focus) || focus == window.get());
        };
        const auto focusName = [] {
            const QWidget *focus = QApplication::focusWidget();
            return focus ? std::string(focus->metaObject()->className()) + " "
                    + focus->objectName().toStdString()
                         : std::string("nothing");
        };
        button->setFocus(Qt::TabFocusReason);
        std::unique_ptr<WorkerHold> worker;
        if (!pairs)
            worker = std::make_unique<WorkerHold>(*shell->services().database());
        const auto endJob = [&] {
            if (worker)
                worker->open();
            host.closeAll();
        };
        bool asked = false;
        if (c.asks) {
            whenModalOpens([&](QDialog *) {
                asked = true;
                EXPECT_FALSE(button->isEnabled()) << "the job did not start";
                EXPECT_TRUE(inBody()) << "the focus left the body while the question was open";
                pressKey(Qt::Key_Escape);
            });
        }
        pressKey(Qt::Key_Return);
        if (c.asks) {
            EXPECT_TRUE(asked) << "no question was asked";
            // A window manager gives the window back its activation as the question closes.
            window->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        } else {
            ASSERT_FALSE(button->isEnabled()) << "the job did not start";
            QCoreApplication::processEvents();
            EXPECT_TRUE(inBody()) << "the focus left the body while the job ran: " << focusName();
            pressKey(Qt::Key_Return);
            QCoreApplication::processEvents();
            EXPECT_EQ(window->router().location(), path);
        }
        if (c.movesOnThrough) {
            // The job went well: its dialog opens in the loop that waits below.
            whenModalOpens(c.movesOnThrough);
            endJob();
            EXPECT_TRUE(waitFor([&] { return window->router().location() == paths::home; }))
                << "the screen did not move on once its job ended";
            continue;
        }
        endJob();
        ASSERT_TRUE(waitFor([&] { return button->isEnabled(); }, 20000));
        EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() == button; }))
            << "the focus is on " << focusName();
        if (c.asks)
            continue;
        // Once more, the job ended: the same again.
        pressKey(Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return button->isEnabled(); }, 20000));
        EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() == button; }))
            << "the focus is on " << focusName();
        EXPECT_EQ(window->router().location(), path);
    }
}

INSTANTIATE_TEST_SUITE_P(TillSizes, KeyboardFocusTest,
    testing::Values(QSize(1024, 600), QSize(1920, 1080)),
    [](const auto &info) {
        return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
    });

} // namespace
