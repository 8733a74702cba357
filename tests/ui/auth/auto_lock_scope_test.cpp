/*
 * Tests when the auto-lock timer runs, which input restarts the idle period, and what happens at
 * expiry. The fixture gives the scope two callbacks over a plain flag, one that tells whether
 * someone is signed in and one that locks. A change of the flag reaches the scope through
 * sessionChanged() or when input makes it look again, and many tests use that gap to see what
 * started the timer. Expiry is called directly, so no test waits for a real period to pass.
 */
#include "services/auto_lock_scope.h"
#include "support/wait_for.h"
#include "ui/pin_dialog.h"
#include "widget_test_support.h"

#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <climits>
#include <memory>

namespace {

// A scope over a session that a test signs in and out by hand.
class AutoLockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureThemed();
        scope = std::make_unique<AutoLockScope>([this] { return signedIn; },
            [this] {
                // The flag is cleared before sessionChanged(), because the scope asks the first
                // callback again and must find nobody signed in to stop its timer. The count tells
                // one lock from none or from two.
                ++locks;
                signedIn = false;
                scope->sessionChanged();
            });
        screen.resize(400, 300);
        auto *layout = new QVBoxLayout(&screen);
        field = new QLineEdit;
        layout->addWidget(field);
        screen.show();
        // The typing tests send their keys to this field, and its text shows whether they got
        // through.
        field->setFocus();
    }

    void signIn()
    {
        // Order matters: the scope reads the flag while it handles sessionChanged(), so telling it
        // first would leave the timer off.
        signedIn = true;
        scope->sessionChanged();
    }

    // Read by the scope through its callback. Setting it alone starts and stops nothing.
    bool signedIn = false;
    int locks = 0;
    std::unique_ptr<AutoLockScope> scope;
    QWidget screen;
    // Owned by `screen` once the layout has taken it, so it is not deleted here.
    QLineEdit *field = nullptr;
};

struct InputCase
{
    const char *name;
    // Makes a new event on the heap at each call; the caller owns it.
    std::function<QEvent *()> make;
    // True when the event has to start the timer for a signed-in person.
    bool counts;
};

// GoogleTest finds this overload by argument lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const InputCase &c, std::ostream *out)
{
    *out << c.name;
}

// No button causes a move, so `button` is NoButton there while `buttons` still tells what is held.
// For example, MouseMove with LeftButton makes a drag, and MouseMove with NoButton makes a hover.
// For the other types the held button is also the one that caused the event.
QMouseEvent *mouse(QEvent::Type type, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button
        = type == QEvent::MouseMove ? Qt::NoButton : Qt::MouseButton(buttons.toInt());
    return new QMouseEvent(type, QPointF(5, 5), QPointF(5, 5), button, buttons, Qt::NoModifier);
}

QKeyEvent *key(QEvent::Type type, bool repeat)
{
    return new QKeyEvent(type, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"), repeat);
}

class AutoLockInput : public AutoLockTest, public ::testing::WithParamInterface<InputCase>
{
};

} // namespace

// The scope is asked at a moment when no timer runs although someone is signed in: input that
// counts starts the timer, anything else leaves it off. No time has to pass.
TEST_P(AutoLockInput, StartsTheTimerOnlyForInputThatCounts)
{
    scope->setMinutes(5);
    signedIn = true; // the scope has not been told: no timer yet
    ASSERT_FALSE(scope->isTimerRunning());

    // sendEvent() does not take ownership, unlike postEvent(), so the event is freed here.
    std::unique_ptr<QEvent> event(GetParam().make());
    QCoreApplication::sendEvent(field, event.get());
    EXPECT_EQ(scope->isTimerRunning(), GetParam().counts) << GetParam().name;
    if (GetParam().counts) {
        EXPECT_EQ(scope->timerIntervalMs(), 5 * 60 * 1000);
    }
}

INSTANTIATE_TEST_SUITE_P(Events, AutoLockInput,
    ::testing::Values(InputCase {"button press",
                          [] { return mouse(QEvent::MouseButtonPress, Qt::LeftButton); }, true},
        InputCase {"double click",
            [] { return mouse(QEvent::MouseButtonDblClick, Qt::LeftButton); }, true},
        InputCase {"drag", [] { return mouse(QEvent::MouseMove, Qt::LeftButton); }, true},
        InputCase {"hover", [] { return mouse(QEvent::MouseMove, Qt::NoButton); }, false},
        InputCase {"button release", [] { return mouse(QEvent::MouseButtonRelease, Qt::NoButton); },
            false},
        InputCase {"wheel",
            [] {
                // Qt gives the angle delta in eighths of a degree: 120 is 15 degrees, one step of
                // a common wheel.
                return new QWheelEvent(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            },
            true},
        InputCase {"key press", [] { return key(QEvent::KeyPress, false); }, true},
        InputCase {"key repeat", [] { return key(QEvent::KeyPress, true); }, true},
        InputCase {"key release", [] { return key(QEvent::KeyRelease, false); }, true},
        InputCase {"hover enter", [] { return new QEvent(QEvent::Enter); }, false},
        InputCase {"hover move",
            [] {
                return new QHoverEvent(
                    QEvent::HoverMove, QPointF(5, 5), QPointF(5, 5), QPointF(4, 4));
            },
            false},
        InputCase {"focus", [] { return new QFocusEvent(QEvent::FocusIn); }, false}),
    [](const auto &info) {
        // GoogleTest allows letters, digits and underscores in these names, so "button press"
        // becomes "button_press". The results must stay unique, or the suite cannot be registered.
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(AutoLockTest, RealTypingAndClicksKeepTheSessionAliveAndReachTheScreen)
{
    scope->setMinutes(5);
    // Set without sessionChanged(), so the typing is what must start the timer.
    signedIn = true;
    QTest::keyClicks(field, QStringLiteral("ab"));
    EXPECT_TRUE(scope->isTimerRunning());
    EXPECT_EQ(field->text(), QStringLiteral("ab")); // observed, never consumed

    signedIn = false;
    // Stops the timer that the typing started, so the mouse half begins from a stopped one. The
    // flag then goes up again without the scope being told.
    scope->sessionChanged();
    signedIn = true;
    // No button is held, so this is a hover and must not count as activity; the click after it
    // must.
    QTest::mouseMove(field, QPoint(10, 10));
    EXPECT_FALSE(scope->isTimerRunning());
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_TRUE(scope->isTimerRunning());
}

TEST_F(AutoLockTest, RunsOnlyWhileSomeoneIsSignedInWithAPeriodAboveZero)
{
    // The period may be set before anyone signs in. It is kept, and signIn() below starts the
    // timer without setting it again.
    scope->setMinutes(5);
    EXPECT_FALSE(scope->isTimerRunning()) << "nobody signed in";
    QTest::keyClicks(field, QStringLiteral("1"));
    EXPECT_FALSE(scope->isTimerRunning()) << "input while nobody is signed in";

    signIn();
    EXPECT_TRUE(scope->isTimerRunning()) << "a sign-in starts it";

    scope->setMinutes(0);
    EXPECT_FALSE(scope->isTimerRunning()) << "0 minutes stops it at once";
    QTest::keyClicks(field, QStringLiteral("1"));
    EXPECT_FALSE(scope->isTimerRunning());

    // A negative period is stored as 0, so minutes() does not give -3 back.
    scope->setMinutes(-3);
    EXPECT_EQ(scope->minutes(), 0);
    EXPECT_FALSE(scope->isTimerRunning()) << "a negative period is none";

    scope->setMinutes(2);
    EXPECT_TRUE(scope->isTimerRunning()) << "a new period takes effect at once";
    EXPECT_EQ(scope->timerIntervalMs(), 2 * 60 * 1000);

    signedIn = false;
    scope->sessionChanged();
    EXPECT_FALSE(scope->isTimerRunning()) << "a lock stops it";
}

// The cap sits where the product leaves the range of int, whose largest value is 2147483647. 35791
// minutes are 2147460000 ms and still fit; 35792 would be 2147520000 and give INT_MAX instead.
// LLONG_MAX shows that the limit has to hold even where multiplying first would overflow.
TEST(AutoLockInterval, IsTheMinutesInMillisecondsCappedAtTheLargestTimer)
{
    EXPECT_EQ(AutoLockScope::intervalFor(-1), 0);
    EXPECT_EQ(AutoLockScope::intervalFor(0), 0);
    EXPECT_EQ(AutoLockScope::intervalFor(1), 60000);
    EXPECT_EQ(AutoLockScope::intervalFor(240), 14400000);
    EXPECT_EQ(AutoLockScope::intervalFor(35791), 35791 * 60000);
    EXPECT_EQ(AutoLockScope::intervalFor(35792), INT_MAX);
    EXPECT_EQ(AutoLockScope::intervalFor(LLONG_MAX), INT_MAX);
}

TEST_F(AutoLockTest, ExpiryLocksTheSession)
{
    scope->setMinutes(5);
    signIn();
    scope->expire();
    EXPECT_EQ(locks, 1);
    EXPECT_FALSE(scope->isTimerRunning());

    scope->expire(); // nobody is signed in any more: nothing to lock
    EXPECT_EQ(locks, 1);
}

TEST_F(AutoLockTest, ExpiryClosesAnOpenDialogBeforeLocking)
{
    scope->setMinutes(5);
    signIn();
    bool closedBeforeLock = false;
    // Arranged before the dialog opens, because showPinDialog() returns only once the dialog is
    // closed.
    whenModalOpens([this](QDialog *) { scope->expire(); });
    const bool accepted = showPinDialog(
        &screen, [](const QString &, PinCheckDone) {}, QString(), QStringLiteral("Duyệt: Minh"));
    // Read as soon as the call returns, before waitFor() lets more events run. A count of 0 here
    // and 1 later shows that the lock is put off until the dialog's loop has ended.
    closedBeforeLock = locks == 0;
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(closedBeforeLock) << "the dialog's loop is left before the screens change";
    EXPECT_TRUE(waitFor([this] { return locks == 1; }));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(AutoLockTest, ExpiryClosesAnOpenMenu)
{
    scope->setMinutes(5);
    signIn();
    QMenu menu(&screen);
    menu.addAction(QStringLiteral("Đổi mã PIN"));
    // exec() blocks in its own event loop, so the expiry is queued first and runs inside that
    // loop. If it did not close the menu, exec() would not return.
    QTimer::singleShot(0, &menu, [this] { scope->expire(); });
    menu.exec(screen.mapToGlobal(QPoint(10, 10)));
    EXPECT_FALSE(menu.isVisible());
    EXPECT_TRUE(waitFor([this] { return locks == 1; }));
}
