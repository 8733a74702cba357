/*
 * Drives the change-PIN screen through a real router, with the session, the staff store and the
 * PIN pad behind it. A session change refreshes the router, which asks for the redirect state
 * again and may swap the screen. The tests fill in the new PIN twice and press save; a person who
 * changes it of their own accord must also confirm the current PIN on a pad. They then check three
 * places: the router's location, the notice on its window, and which PIN the store accepts.
 */
#include "app/redirect.h"
#include "app/stack_router.h"
#include "services/paths.h"
#include "auth_fixture.h"
#include "features/auth/change_pin_page.h"
#include "features/auth/lock_button.h"
#include "support/qt_printers.h"
#include "ui/new_pin_fields.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// The change-PIN screen inside a real router whose redirect follows the session, as in the
// program: a forced change is reached by the redirect, a change of one's own accord is pushed
// on top of the home screen.
class ChangePin : public AuthFixture
{
protected:
    ChangePin()
        : router([this] { return redirectState(); })
    {
        router.registerScreen(paths::home, [] { return new QWidget; });
        router.registerScreen(paths::login, [] { return new QWidget; });
        router.registerScreen(paths::changePin, [this] { return makePage(access()); });
        // Both objects live in the test's thread, so the refresh runs inside the signal. That is
        // why a test can check the login path right after the lock button is clicked, without
        // waiting.
        QObject::connect(&session, &SessionController::changed, &router, &StackRouter::refresh);
        router.resize(700, 600);
        // The router has to be shown, since isVisible() on a child is false as long as an ancestor
        // is hidden.
        router.show();
    }

    RedirectState redirectState() const
    {
        // One copy of the user serves both fields, so they describe the same moment. With nobody
        // signed in the role is empty, and `user &&` keeps the empty optional from being read.
        const std::optional<StaffUser> user = session.user();
        return {true, false, false, user ? std::optional(user->role) : std::nullopt,
            user && user->mustChangePin};
    }

    ChangePinPage *makePage(const StaffAccess &staff)
    {
        return new ChangePinPage(staff, session, &router);
    }

    // Null while another screen is current. The callers use the result unchecked, so a test must
    // have the router on the change-PIN path first.
    ChangePinPage *page() const { return qobject_cast<ChangePinPage *>(router.currentScreen()); }

    // A cashier whose PIN the owner has just reset: the change is forced.
    StaffUser cashierWithTemporaryPin()
    {
        const StaffUser owner = makeOwner();
        const StaffUser cashier = makeStaff(owner, QStringLiteral("An"), StaffRole::cashier);
        // The owner is signed in for the reset and locked out again afterwards, so a test starts
        // with nobody signed in and chooses when the cashier arrives.
        session.signIn(owner);
        store->resetPinByOwner(cashier.id, QStringLiteral("5937"));
        session.lock();
        // Read from the store again, because `cashier` is a copy from before the reset.
        return *store->byId(cashier.id);
    }

    void typeNewPin(const QString &pin, const QString &repeat)
    {
        // Fills both fields and presses nothing, so a test can still arrange an answer to the pad
        // before it saves.
        auto *fields = page()->findChild<NewPinFields *>();
        fields->pinEdit()->setText(pin);
        fields->repeatEdit()->setText(repeat);
    }

    QString routerNotice() const
    {
        // No host and an empty notice both give an empty string, so a test can poll this before
        // any notice has been shown.
        const NoticeHost *host = NoticeHost::findForWindow(&router);
        return host ? host->currentText() : QString();
    }

    // Types `pin` on the next PIN pad that opens and presses OK; keeps its title in `title`.
    void answerPad(const QString &pin, QString *title = nullptr)
    {
        // The lambda runs later, when the pad opens. `pin` is therefore copied, and whatever
        // `title` points to must still exist then.
        whenModalOpens([pin, title](QDialog *pad) {
            if (title)
                *title = pad->windowTitle();
            QTest::keyClicks(pad->findChild<QLineEdit *>(QStringLiteral("pinField")), pin);
            findButton(pad, QStringLiteral("OK"))->click();
        });
    }

    bool backArrowShown() const
    {
        return page()->findChild<QToolButton *>(QStringLiteral("backButton"))->isVisible();
    }

    StackRouter router;
};

} // namespace

TEST_F(ChangePin, AForcedChangeHasNoBackArrowOnlyTheLockAndItsNotice)
{
    const StaffUser cashier = cashierWithTemporaryPin();
    ASSERT_TRUE(cashier.mustChangePin);
    session.signIn(cashier);
    // The test asks for the home screen and lands on the PIN screen: the redirect made the move,
    // not the test.
    router.go(paths::home);
    ASSERT_EQ(router.location(), paths::changePin);
    EXPECT_EQ(page()->title(), QStringLiteral("Đổi mã PIN"));
    EXPECT_TRUE(page()->isForced());
    EXPECT_FALSE(backArrowShown());
    EXPECT_TRUE(page()->findChild<LockButton *>()->isVisible());
    EXPECT_TRUE(page()->findChild<QLabel *>(QStringLiteral("forcedNotice"))->isVisible());
    EXPECT_TRUE(findChildLabel(page(), QStringLiteral("PIN mới (4–6 chữ số)")));

    page()->findChild<LockButton *>()->click();
    EXPECT_FALSE(session.user().has_value());
    EXPECT_EQ(router.location(), paths::login);
}

TEST_F(ChangePin, AChangeOfOnesOwnAccordHasTheBackArrowAndNoLock)
{
    const StaffUser owner = makeOwner();
    session.signIn(owner);
    router.go(paths::home);
    // Pushed rather than gone to, so that the home screen stays below it and the back arrow has
    // somewhere to lead.
    router.push(paths::changePin);
    EXPECT_FALSE(page()->isForced());
    EXPECT_TRUE(backArrowShown());
    EXPECT_FALSE(page()->findChild<LockButton *>()->isVisible());
    EXPECT_FALSE(page()->findChild<QLabel *>(QStringLiteral("forcedNotice"))->isVisible());
    // An owner is told to use 6 digits, while the cashier in the test above may use 4 to 6.
    EXPECT_TRUE(findChildLabel(page(), QStringLiteral("PIN mới (6 chữ số)")));
    page()->findChild<QToolButton *>(QStringLiteral("backButton"))->click();
    EXPECT_EQ(router.stackPaths(), QStringList {paths::home});
}

TEST_F(ChangePin, DifferentPinsAreRefusedByTheFieldsAndNothingIsSaved)
{
    const StaffUser cashier = cashierWithTemporaryPin();
    session.signIn(cashier);
    router.go(paths::changePin);
    typeNewPin(QStringLiteral("7391"), QStringLiteral("7392"));
    findButton(page(), QStringLiteral("Lưu PIN"))->click();
    // Checked without a wait: the fields compare the two entries themselves, and 7391 against 7392
    // does not get as far as the store.
    EXPECT_TRUE(findChildLabel(page(), QStringLiteral("Hai lần nhập PIN không giống nhau.")));
    EXPECT_EQ(router.location(), paths::changePin);
    // The temporary PIN still signs in, which shows that the refused change left the account as it
    // was.
    EXPECT_TRUE(
        std::holds_alternative<AuthOk>(store->authenticate(cashier.id, QStringLiteral("5937"))));
}

TEST_F(ChangePin, ASavedPinOpensTheHomeScreenAndTheRedirectDoesNotComeBack)
{
    const StaffUser cashier = cashierWithTemporaryPin();
    session.signIn(cashier);
    router.go(paths::home);
    ASSERT_EQ(router.location(), paths::changePin);
    typeNewPin(QStringLiteral("7391"), QStringLiteral("7391"));
    findButton(page(), QStringLiteral("Lưu PIN"))->click();
    ASSERT_TRUE(waitFor([this] { return router.location() == paths::home; }));
    EXPECT_EQ(routerNotice(), QStringLiteral("Đã đổi PIN."));
    ASSERT_TRUE(session.user().has_value());
    EXPECT_FALSE(session.user()->mustChangePin);
    // Asks for the redirect once more. If the session still held the user from before the save,
    // mustChangePin would be true and the router would go back to the PIN screen.
    router.refresh();
    EXPECT_EQ(router.location(), paths::home);
    EXPECT_TRUE(
        std::holds_alternative<AuthOk>(store->authenticate(cashier.id, QStringLiteral("7391"))));
}

TEST_F(ChangePin, ARefusalOfTheStoreIsShownAndTheScreenStays)
{
    const StaffUser owner = makeOwner();
    session.signIn(owner);
    // A store that sees nobody signed in refuses every own-PIN change.
    auto blind = std::make_shared<StaffRepository>(
        StoreContext(db.db(), clock.clock(), [] { return std::optional<Actor>(); }));
    // Registering the path again puts this page maker in place of the fixture's. It has to come
    // before go(), which builds the page. The page then works on the blind store, while the
    // session and `store` keep the signed-in owner.
    router.registerScreen(paths::changePin, [this, blind] {
        return makePage({[blind] { return blind; }, jobsOn(db.db()), clock.clock()});
    });
    router.go(paths::changePin);
    typeNewPin(QStringLiteral("741852"), QStringLiteral("741852"));
    auto *save = findButton(page(), QStringLiteral("Lưu PIN"));
    // Must be in place before the click that opens the pad, or nobody would answer it.
    answerPad(kOwnerPin);
    save->click();
    ASSERT_TRUE(waitFor([this] { return !routerNotice().isEmpty(); }));
    EXPECT_EQ(routerNotice(), QStringLiteral("Vui lòng đăng nhập."));
    EXPECT_EQ(router.location(), paths::changePin);
    // After a refusal the button works again, so the person can retry without leaving the screen.
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(std::holds_alternative<AuthOk>(store->authenticate(owner.id, kOwnerPin)));
}

TEST_F(ChangePin, AChangeOfOnesOwnAccordAlsoSavesAndOpensTheHomeScreen)
{
    const StaffUser owner = makeOwner();
    session.signIn(owner);
    router.go(paths::home);
    router.push(paths::changePin);
    ASSERT_FALSE(page()->isForced());
    typeNewPin(QStringLiteral("741852"), QStringLiteral("741852"));
    QString asked;
    answerPad(kOwnerPin, &asked);
    findButton(page(), QStringLiteral("Lưu PIN"))->click();
    ASSERT_TRUE(waitFor([this] { return router.location() == paths::home; }));
    EXPECT_EQ(asked, QStringLiteral("Xác nhận PIN hiện tại"));
    // The pushed screen is gone and home is there once, not a second time on top of the first.
    EXPECT_EQ(router.stackPaths(), QStringList {paths::home});
    EXPECT_EQ(routerNotice(), QStringLiteral("Đã đổi PIN."));
    ASSERT_TRUE(session.user().has_value());
    EXPECT_EQ(session.user()->id, owner.id);
    EXPECT_TRUE(
        std::holds_alternative<AuthOk>(store->authenticate(owner.id, QStringLiteral("741852"))));
}

TEST_F(ChangePin, AWrongCurrentPinIsCountedLikeASignInAndChangesNothing)
{
    const StaffUser owner = makeOwner();
    session.signIn(owner);
    router.go(paths::home);
    router.push(paths::changePin);
    typeNewPin(QStringLiteral("741852"), QStringLiteral("741852"));
    // Filled by the lambda below, which holds these locals by reference. They are checked straight
    // after the click, as the click returns only once the pad has closed.
    QString answer;
    int tries = 0;
    whenModalOpens([&](QDialog *dialog) {
        auto *pad = qobject_cast<PinDialog *>(dialog);
        auto *field = pad->findChild<QLineEdit *>(QStringLiteral("pinField"));
        // Five wrong PINs in a row start the sign-in lock, counted down on the pad.
        const auto tryWrong = [&, pad, field](auto &self) -> void {
            // The lambda receives itself as `self`, since a lambda held in an `auto` variable
            // cannot name itself in its own body.
            QTest::keyClicks(field, QStringLiteral("975310"));
            findButton(pad, QStringLiteral("OK"))->click();
            waitFor([pad] { return !pad->isChecking(); });
            // Counts before it compares: tries 1 to 4 expect the plain refusal and go round again,
            // and at the fifth 5 < 5 is false, so the code goes on to the lock.
            if (++tries < 5) {
                EXPECT_EQ(pad->errorText(), QStringLiteral("PIN không đúng."));
                self(self);
                return;
            }
            answer = pad->errorText();
            EXPECT_TRUE(pad->isLocked());
            // The pad stays open after a lock; without Cancel its loop would go on and the click
            // on save would not return.
            findButton(pad, QStringLiteral("Hủy"))->click();
        };
        tryWrong(tryWrong);
    });
    findButton(page(), QStringLiteral("Lưu PIN"))->click();
    EXPECT_EQ(answer, QStringLiteral("PIN không đúng. Nhập sai nhiều lần. Thử lại sau 30 giây."));
    EXPECT_EQ(router.location(), paths::changePin);
    EXPECT_TRUE(findButton(page(), QStringLiteral("Lưu PIN"))->isEnabled());
    // Even the right PIN is now answered with AuthLocked, so failures on this pad and failures at
    // sign-in share one count per account.
    EXPECT_TRUE(std::holds_alternative<AuthLocked>(store->authenticate(owner.id, kOwnerPin)));
}
