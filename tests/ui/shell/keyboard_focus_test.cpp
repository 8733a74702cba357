// Where the keyboard is, as a person working the program by keyboard meets it: the program's
// real main window, shown, active and sized as a till's screen, the screens opened as the
// router opens them, keys pressed on the window. Each control that takes the focus must show a
// ring around it in every look it has (a card, a checked chip, the floating button, under the
// pointer or not), and each screen must open with the focus on its first control, so what is
// typed at once lands there.

#include "app/korvane_app.h"
#include "app/stack_router.h"
#include "services/paths.h"
#include "features/auth/change_pin_page.h"
#include "features/sales/sales_page.h"
#include "keyboard_support.h"
#include "shell_fixture.h"
#include "support/held_lanes.h"
#include "ui/new_pin_fields.h"
#include "ui/page_scaffold.h"
#include "widget_test_support.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

// Who is at the program: nobody signed in (the sign-in screen), or a person of a role.
enum class Person { nobody, cashier, manager, owner };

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
        shell->acceptDisclaimer();
        const StaffUser owner = shell->addStaff(QStringLiteral("Chủ quán"), StaffRole::owner);
        const StaffUser cashier = shell->addStaff(QStringLiteral("Thu ngân"), StaffRole::cashier);
        const StaffUser manager = shell->addStaff(QStringLiteral("Quản lý"), StaffRole::manager);
        switch (opened.person) {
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
        EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() == expected; }, 2000))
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
    EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() == tile; }, 2000));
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

struct BusyButtonCase
{
    const char *name;
    QString path;
    QString button;
    // Fills in what the save needs to pass its checks.
    std::function<void(QWidget *body)> prepare;
};

const QList<BusyButtonCase> kBusyButtonCases {
    {"shop profile", paths::shopProfile, QStringLiteral("Lưu"),
        [](QWidget *body) {
            auto *name = body->findChild<QLineEdit *>();
            if (name && name->text().trimmed().isEmpty())
                name->setText(QStringLiteral("Quán Gió"));
        }},
    {"labels", paths::labels, QStringLiteral("Lưu tên gọi"), {}},
    {"receipt template", paths::receipt, QStringLiteral("Lưu"), {}},
};

// A button that its own job disables while it runs (a save): Enter on it keeps the focus in
// the screen's body while it runs, a second Enter from a person who saw nothing happen does
// nothing, and the button has the focus again once the job ended.
TEST_P(KeyboardFocusTest, EnterOnAButtonItsOwnJobDisablesKeepsTheFocusInTheScreen)
{
    for (const BusyButtonCase &c : kBusyButtonCases) {
        SCOPED_TRACE(c.name);
        start();
        QWidget *screen = open({Person::owner, c.path});
        ASSERT_NE(screen, nullptr);
        auto *scaffold = screen->findChild<PageScaffold *>();
        if (!scaffold)
            scaffold = qobject_cast<PageScaffold *>(screen);
        ASSERT_NE(scaffold, nullptr);
        QWidget *body = scaffold->body();
        QAbstractButton *button = nullptr;
        ASSERT_TRUE(waitFor([&] {
            button = findButton(body, c.button);
            return button && button->isVisible() && button->isEnabled();
        }));
        // What the screen reads in the background has come in (its save needs it).
        for (int round = 0; round < 3; ++round) {
            shell->onWorker([] { return 0; });
            QCoreApplication::processEvents();
        }
        if (c.prepare)
            c.prepare(body);
        const auto inBody = [body] {
            QWidget *focus = QApplication::focusWidget();
            return focus && (body->isAncestorOf(focus) || focus == body->window());
        };
        button->setFocus(Qt::TabFocusReason);
        WorkerHold worker(*shell->services().database());
        pressKey(Qt::Key_Return);
        ASSERT_FALSE(button->isEnabled()) << "the save did not start";
        QCoreApplication::processEvents();
        EXPECT_TRUE(inBody()) << "the focus left the body while the save ran";
        pressKey(Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(window->router().location(), c.path);
        worker.open();
        ASSERT_TRUE(waitFor([&] { return button->isEnabled(); }));
        EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() == button; }, 2000));
        // Once more, the job ended: the same again.
        pressKey(Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return button->isEnabled(); }));
        EXPECT_TRUE(waitFor([&] { return QApplication::focusWidget() == button; }, 2000));
        EXPECT_EQ(window->router().location(), c.path);
    }
}

INSTANTIATE_TEST_SUITE_P(TillSizes, KeyboardFocusTest,
    testing::Values(QSize(1024, 600), QSize(1920, 1080)),
    [](const auto &info) {
        return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
    });

} // namespace
