/*
 * Tests the sign-in page: its staff cards, the PIN pad behind a card, and the owner's way back in
 * with a recovery code. A test makes accounts in the store, hands the page a staff list, and
 * presses a card or the recovery button. Dialogs run while the press is still being handled or
 * soon after, so the steps to take inside them are set up first and run when the dialog opens. The
 * outcome is then read from the session, from the notice on the page, or by trying a PIN on the
 * store. Deactivating an account or making a recovery code is done with the owner signed in, and
 * the session is locked again before the page is used.
 */
#include "auth_fixture.h"
#include "features/auth/forgot_pin_dialog.h"
#include "features/auth/login_page.h"
#include "support/qt_printers.h"
#include "ui/new_pin_fields.h"
#include "ui/run_guarded.h"
#include "keyboard_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include <optional>

namespace {

class Login : public AuthFixture
{
protected:
    void SetUp() override
    {
        page = std::make_unique<LoginPage>(access(), session);
        page->resize(900, 700);
        page->show();
    }

    void showStaff()
    {
        // Plays the part of whoever feeds the page its list, so a test decides when a change in
        // the store becomes visible. The query leaves nobody out: dropping inactive accounts is
        // the page's work. Sorting by id gives the order in which the accounts were made.
        page->setStaffList(db->staffUsers().select().orderBy({db->staffUsers().id.asc()}).get());
    }

    QPushButton *card(qint64 id) const
    {
        // The cards share one object name and are told apart by their staffId property. The
        // pointer is good until the list is set again, because the page then makes new cards.
        for (auto *button : page->findChildren<QPushButton *>(QStringLiteral("staffCard")))
            if (button->property("staffId").toLongLong() == id)
                return button;
        return nullptr;
    }

    // Presses the card of `user` and gives the pad to `act`; waits until the pad has closed.
    void onPad(const StaffUser &user, std::function<void(QDialog *)> act)
    {
        bool closed = false;
        whenModalOpens([&closed, act](QDialog *pad) {
            act(pad);
            // An accepted PIN has closed the pad already. Otherwise Cancel is pressed, since the
            // pad's loop holds up the click on the card until it ends.
            if (pad->isVisible())
                findButton(pad, QStringLiteral("Hủy"))->click();
            closed = true;
        });
        card(user.id)->click();
        // Can be checked at once: click() comes back after the pad has closed, which also keeps
        // `closed` and the locals of `act` alive long enough.
        EXPECT_TRUE(closed);
    }

    QString loginPageNotice() const
    {
        const NoticeHost *host = NoticeHost::findForWindow(page.get());
        return host ? host->currentText() : QString();
    }

    std::unique_ptr<LoginPage> page;
};

} // namespace

TEST_F(Login, ShowsACardPerActiveAccountInTheOrderTheyWereMade)
{
    const StaffUser owner = makeOwner(QStringLiteral("Chị Lan"));
    const StaffUser zed = makeStaff(owner, QStringLiteral("Ánh"), StaffRole::cashier);
    const StaffUser gone = makeStaff(owner, QStringLiteral("Bảo"), StaffRole::cashier);
    const StaffUser manager = makeStaff(owner, QStringLiteral("An"), StaffRole::manager);
    session.signIn(owner);
    store->setActive(gone.id, false);
    session.lock();

    // No list has been given yet, so the accounts in the store do not show.
    EXPECT_EQ(page->cardIds(), QList<qint64>());
    showStaff();
    // The manager was made last but would come first by name, so this order can only be that of
    // creation.
    EXPECT_EQ(page->cardIds(), QList<qint64>({owner.id, zed.id, manager.id}));
    EXPECT_TRUE(findChildLabel(card(manager.id), QStringLiteral("Quản lý")));
    page->setStaffList(std::nullopt); // loading or failed: no cards
    EXPECT_EQ(page->cardIds(), QList<qint64>());
    EXPECT_EQ(
        findButton(page.get(), QStringLiteral("Chủ quên PIN? Dùng mã khôi phục")) != nullptr, true);
}

TEST_F(Login, TheTitleIsTheShopNameOnceKnown)
{
    EXPECT_EQ(page->title(), QStringLiteral("Korvane"));
    page->setShopName(QStringLiteral("Quán Mộc"));
    EXPECT_EQ(page->title(), QStringLiteral("Quán Mộc"));
    // Taking the name away brings the default title back; the last known name is not kept.
    page->setShopName(std::nullopt);
    EXPECT_EQ(page->title(), QStringLiteral("Korvane"));
}

TEST_F(Login, ACorrectPinSignsThePersonIn)
{
    const StaffUser owner = makeOwner();
    const StaffUser cashier = makeStaff(owner, QStringLiteral("An"), StaffRole::cashier);
    showStaff();
    onPad(cashier, [](QDialog *pad) {
        EXPECT_EQ(pad->windowTitle(), QStringLiteral("Xin chào, An"));
        EXPECT_TRUE(findChildLabel(pad, QStringLiteral("Nhập mã PIN của bạn.")));
        // An empty answer means that the pad took the PIN and had no error to show.
        EXPECT_EQ(enterPin(pad, kCashierPin), QString());
    });
    ASSERT_TRUE(session.user().has_value());
    EXPECT_EQ(session.user()->id, cashier.id);
}

TEST_F(Login, CancellingThePadSignsNobodyIn)
{
    const StaffUser owner = makeOwner();
    showStaff();
    // The empty action leaves the pad open, so onPad() presses Cancel.
    onPad(owner, [](QDialog *) {});
    EXPECT_FALSE(session.user().has_value());
}

TEST_F(Login, WrongPinsAreAnsweredAndTheLockIsShownInSecondsThenMinutes)
{
    const StaffUser owner = makeOwner();
    showStaff();
    QStringList answers;
    onPad(owner, [this, &answers](QDialog *pad) {
        auto *pinPad = qobject_cast<PinDialog *>(pad);
        for (int attempt = 1; attempt <= 5; ++attempt)
            answers << enterPin(pad, QStringLiteral("111111"));
        // The pad takes no PIN while the lock runs; it counts down by the store's clock.
        EXPECT_TRUE(pinPad->isLocked());
        // The right PIN, tried during the lock, gets the same answer and signs nobody in. It does
        // not lengthen the lock either: the next wrong PIN gives 1 minute, the step that follows
        // 30 seconds.
        answers << enterPin(pad, kOwnerPin);
        for (int attempt = 6; attempt <= 9; ++attempt) {
            clock.advanceSeconds(901); // every lock so far has run out
            // The clock is moved by hand, but the pad notices by itself a little later, so the
            // test waits for it to unlock.
            EXPECT_TRUE(waitFor([pinPad] { return !pinPad->isLocked(); }));
            answers << enterPin(pad, QStringLiteral("111111"));
        }
    });
    const QString wrong = QStringLiteral("PIN không đúng.");
    // Ten answers: four plain refusals, 30 seconds at the fifth wrong PIN, the same for the right
    // PIN during the lock, then 1, 2, 4 and 8 minutes for wrong PINs 6 to 9. From the fifth on,
    // each wrong PIN doubles the wait, and its text changes from seconds to minutes at 60 seconds.
    EXPECT_EQ(answers,
        QStringList({wrong, wrong, wrong, wrong,
            QStringLiteral("PIN không đúng. Nhập sai nhiều lần. Thử lại sau 30 giây."),
            QStringLiteral("PIN không đúng. Nhập sai nhiều lần. Thử lại sau 30 giây."),
            QStringLiteral("PIN không đúng. Nhập sai nhiều lần. Thử lại sau 1 phút."),
            QStringLiteral("PIN không đúng. Nhập sai nhiều lần. Thử lại sau 2 phút."),
            QStringLiteral("PIN không đúng. Nhập sai nhiều lần. Thử lại sau 4 phút."),
            QStringLiteral("PIN không đúng. Nhập sai nhiều lần. Thử lại sau 8 phút.")}));
    EXPECT_FALSE(session.user().has_value());
}

TEST_F(Login, AnAccountDeactivatedAfterTheCardsWereShownIsRefusedInThePad)
{
    const StaffUser owner = makeOwner();
    const StaffUser cashier = makeStaff(owner, QStringLiteral("An"), StaffRole::cashier);
    showStaff();
    session.signIn(owner);
    // The list is not set again after this, so the old card is still there to press and the
    // refusal has to come from the check of the PIN.
    store->setActive(cashier.id, false);
    session.lock();
    onPad(cashier, [](QDialog *pad) {
        EXPECT_EQ(enterPin(pad, kCashierPin), QStringLiteral("Tài khoản này không còn hoạt động."));
    });
    EXPECT_FALSE(session.user().has_value());
}

// The cards made anew while one has the keyboard (the staff list read again): the keyboard
// stays on the same person's new card, or on the card now in the place of one that went.
TEST_F(Login, CardsMadeAnewKeepTheKeyboardOnACard)
{
    const StaffUser owner = makeOwner(QStringLiteral("Chị Lan"));
    const StaffUser an = makeStaff(owner, QStringLiteral("An"), StaffRole::cashier);
    const StaffUser binh = makeStaff(owner, QStringLiteral("Bình"), StaffRole::cashier);
    // With one more card behind `binh`, a keyboard that lands on `binh` has kept its place and has
    // not just gone to the last card.
    const StaffUser chi = makeStaff(owner, QStringLiteral("Chi"), StaffRole::cashier);
    page->activateWindow();
    // A widget reports hasFocus() only in the active window, so the checks below would fail
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    const struct
    {
        const char *name;
        std::optional<qint64> goes;
        // The first case removes nobody and so leaves the full list for the second, which
        // deactivates an account for good. Swapping them would break the first.
        qint64 keeps;
    } cases[] = {{"the same person", std::nullopt, an.id}, {"the one in its place", an.id, binh.id}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        showStaff();
        card(owner.id)->setFocus(Qt::TabFocusReason);
        // Reaches the second card with a real Tab key, as a person at the keyboard would, after
        // the focus was put on the first.
        pressKey(Qt::Key_Tab);
        ASSERT_TRUE(waitFor([&] { return card(an.id)->hasFocus(); }));
        if (c.goes) {
            session.signIn(owner);
            // Happens while the old card still has the keyboard; the card itself goes when
            // showStaff() is called below.
            store->setActive(*c.goes, false);
            session.lock();
        }
        showStaff();
        ASSERT_NE(card(c.keeps), nullptr);
        // Looks the card up at each try, because showStaff() has replaced the one that had the
        // focus before.
        EXPECT_TRUE(waitFor([&] { return card(c.keeps)->hasFocus(); }))
            << "the keyboard is on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                            : "nothing");
    }
    EXPECT_NE(card(chi.id), nullptr);
}

// ---- The owner's recovery

namespace {

class OwnerRecovery : public Login
{
protected:
    // Presses "Chủ quên PIN?…" and gives the recovery dialog to `act`; true when one opened.
    bool onForgotDialog(std::function<void(ForgotPinDialog *)> act)
    {
        bool opened = false;
        whenModalOpens([&opened, act](QDialog *dialog) {
            opened = true;
            auto *forgot = qobject_cast<ForgotPinDialog *>(dialog);
            // A failed assertion leaves just this lambda: `act` is skipped and the test is marked
            // as failed, but the function still returns true.
            ASSERT_NE(forgot, nullptr);
            act(forgot);
        });
        findButton(page.get(), QStringLiteral("Chủ quên PIN? Dùng mã khôi phục"))->click();
        // The owners are read on the worker before the dialog opens.
        waitFor([&opened] { return opened; });
        return opened;
    }

    static void fill(
        ForgotPinDialog *dialog, const QString &code, const QString &pin, const QString &repeat)
    {
        // Fills in the form without sending it, so a test can first arrange for the dialog that
        // follows a success.
        dialog->findChild<QLineEdit *>(QStringLiteral("recoveryCodeField"))->setText(code);
        auto *pinFields = dialog->findChild<NewPinFields *>();
        pinFields->pinEdit()->setText(pin);
        pinFields->repeatEdit()->setText(repeat);
    }

    // Presses "Đặt lại PIN" and waits for the store's answer.
    static void submit(ForgotPinDialog *dialog)
    {
        findButton(dialog, QStringLiteral("Đặt lại PIN"))->click();
        // If the form itself refuses the entries, nothing is running and the wait ends at once.
        waitFor([dialog] { return !dialog->isRunning(); });
    }
};

// `code` as an owner might type it: lower case, with spaces for the hyphens.
QString typedCasually(QString code)
{
    // For example, "ABCD-EFGH" becomes " abcd efgh ", with a space at both ends as well.
    return QStringLiteral(" ") + code.toLower().replace(u'-', u' ') + QStringLiteral(" ");
}

} // namespace

TEST_F(OwnerRecovery, WithoutAnActiveOwnerNothingOpens)
{
    // Nobody is signed in, and no owner exists who could make the account, so the cashier is
    // created through the internal context.
    StaffRepository internal(StoreContext::internal(db.db(), clock.clock()));
    internal.create(QStringLiteral("An"), kCashierPin, StaffRole::cashier);
    bool drained = false;
    findButton(page.get(), QStringLiteral("Chủ quên PIN? Dùng mã khôi phục"))->click();
    // An absence cannot be waited for, so a second job is queued behind the click's own reading of
    // the owners. Once its answer is back, the earlier one has been dealt with too, and a dialog
    // would have opened by now. This relies on the jobs being answered in their order.
    jobsOn(db.db()).db(
        &screen, [] { return true; }, [&drained](bool) { drained = true; },
        [](std::exception_ptr) {});
    ASSERT_TRUE(waitFor([&drained] { return drained; }));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(loginPageNotice(), QString());
}

TEST_F(OwnerRecovery, ARightCodeSetsTheNewPinShowsTheNextCodeOnceAndTheOldOneIsRefused)
{
    const StaffUser owner = makeOwner(QStringLiteral("Chị Lan"));
    session.signIn(owner);
    const QString firstCode = store->regenerateRecoveryCode(kOwnerPin);
    session.lock();
    const QString newPin = QStringLiteral("147258");
    QString shownCode;
    // Starts as true, so the check below also fails if the code dialog does not open and nothing
    // sets it.
    bool noticeWhileCodeShows = true;

    ASSERT_TRUE(onForgotDialog([&](ForgotPinDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Đặt lại PIN của Chủ"));
        EXPECT_EQ(dialog->findChild<QComboBox *>(), nullptr) << "one owner: no drop-down";
        EXPECT_TRUE(findChildLabel(dialog, QStringLiteral("Chị Lan")));

        // Sends the empty form on purpose: the field complains, while errorText(), which carries
        // the store's answer, stays empty.
        submit(dialog);
        EXPECT_TRUE(findChildLabel(dialog, QStringLiteral("Nhập mã khôi phục.")));
        EXPECT_EQ(dialog->errorText(), QString()) << "nothing was sent";

        fill(dialog, typedCasually(firstCode), newPin, newPin);
        // Waits for a dialog by its name, because the recovery dialog is already open and would
        // match any wait for just a modal one.
        whenDialogOpens(QStringLiteral("recoveryCodeDialog"), [&](QDialog *codeDialog) {
            shownCode = codeDialog->findChild<QLabel *>(QStringLiteral("recoveryCode"))->text();
            // Taken while the new code is still on screen, the moment at which the success notice
            // must not be there yet.
            noticeWhileCodeShows = loginPageNotice().startsWith(QStringLiteral("Đã đặt lại PIN"));
            codeDialog->findChild<QCheckBox *>()->click();
            findButton(codeDialog, QStringLiteral("Tiếp tục"))->click();
        });
        // Enter in the PIN repeat field submits the form.
        QTest::keyClick(dialog->findChild<NewPinFields *>()->repeatEdit(), Qt::Key_Return);
        waitFor([dialog] { return !dialog->isRunning(); });
    }));
    ASSERT_TRUE(waitFor([&shownCode] { return !shownCode.isEmpty(); }));
    EXPECT_FALSE(noticeWhileCodeShows) << "the success notice waits for the code to be kept";
    EXPECT_NE(shownCode, firstCode);
    // Once the next code was shown and kept, the page says what happened and what to do.
    EXPECT_TRUE(waitFor([&] {
        return loginPageNotice() == QStringLiteral("Đã đặt lại PIN của Chủ. Hãy đăng nhập bằng PIN mới.");
    }));
    EXPECT_FALSE(session.user().has_value()) << "the recovery signs nobody in";
    EXPECT_TRUE(std::holds_alternative<AuthOk>(store->authenticate(owner.id, newPin)));

    ASSERT_TRUE(onForgotDialog([&](ForgotPinDialog *dialog) {
        // The first code was used up by the reset above. A different PIN goes with it, so the last
        // check can tell whether this second attempt changed anything.
        fill(dialog, firstCode, QStringLiteral("951753"), QStringLiteral("951753"));
        submit(dialog);
        EXPECT_EQ(
            dialog->errorText(), QStringLiteral("Mã khôi phục không đúng, hoặc đã được dùng rồi."));
        EXPECT_TRUE(dialog->isVisible());
        findButton(dialog, QStringLiteral("Hủy"))->click();
    }));
    EXPECT_TRUE(std::holds_alternative<AuthOk>(store->authenticate(owner.id, newPin)));
}

TEST_F(OwnerRecovery, SeveralOwnersAreChosenFromADropDownStartingWithTheFirst)
{
    const StaffUser first = makeOwner(QStringLiteral("Bà Hoa"));
    const StaffUser second = makeStaff(first, QStringLiteral("Anh Tú"), StaffRole::manager);
    session.signIn(first);
    // The account starts as a manager and is promoted by the first owner, which gives the
    // drop-down two owners to offer.
    store->setRole(second.id, StaffRole::owner);
    // Made while `first` is signed in, so the dialog must be set to that owner for the code to
    // fit.
    const QString code = store->regenerateRecoveryCode(kOwnerPin);
    session.lock();
    const QString newPin = QStringLiteral("147258");

    ASSERT_TRUE(onForgotDialog([&](ForgotPinDialog *dialog) {
        auto *choice = dialog->findChild<QComboBox *>(QStringLiteral("ownerChoice"));
        ASSERT_NE(choice, nullptr);
        EXPECT_TRUE(findChildLabel(dialog, QStringLiteral("Tài khoản Chủ")));
        EXPECT_EQ(choice->count(), 2);
        // The owner made second is listed first, so the entries do not follow the order of
        // creation, and index 1 is `first`.
        EXPECT_EQ(choice->currentText(), QStringLiteral("Anh Tú"));
        choice->setCurrentIndex(1);
        // The repeat differs in its last digit. The form stops it before the store sees the code,
        // which is why the same code still works in the next attempt.
        fill(dialog, code, newPin, QStringLiteral("147259"));
        submit(dialog);
        EXPECT_TRUE(findChildLabel(dialog, QStringLiteral("Hai lần nhập PIN không giống nhau.")));
        fill(dialog, code, newPin, newPin);
        // Set up before the submit: the dialog with the next code opens as a result of it and has
        // to be answered for the recovery to finish.
        whenDialogOpens(QStringLiteral("recoveryCodeDialog"), [](QDialog *codeDialog) {
            codeDialog->findChild<QCheckBox *>()->click();
            findButton(codeDialog, QStringLiteral("Tiếp tục"))->click();
        });
        submit(dialog);
    }));
    // Both dialogs have to be gone before the store is asked whether the chosen owner has the new
    // PIN.
    ASSERT_TRUE(waitFor([] { return QApplication::activeModalWidget() == nullptr; }));
    EXPECT_TRUE(std::holds_alternative<AuthOk>(store->authenticate(first.id, newPin)));
}
