/*
 * Drives a real owner set-up page the way a person would and reads the outcome from its labels,
 * the window's notice, the session and the database. The page reports through two callbacks that
 * the fixture records: the hold flag is appended to `holds`, and the client link counts up
 * `lanSwitches`. A creation runs in the background, so the tests that start one wait for its
 * effects before checking. One run leaves exactly true and then false in `holds`, which makes its
 * second entry the sign that the run has ended.
 */
#include "auth_fixture.h"
#include "features/auth/owner_setup_page.h"
#include "support/qt_printers.h"
#include "ui/new_pin_fields.h"
#include "ui/run_guarded.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace {

// Each test gets its own page and recorders, so `holds` and `lanSwitches` tell about that one
// test.
class OwnerSetup : public AuthFixture
{
protected:
    void SetUp() override
    {
        page = std::make_unique<OwnerSetupPage>(
            access(), session, [this](bool held) { holds << held; }, [this] { ++lanSwitches; });
        page->resize(700, 800);
        page->show();
    }

    // setText replaces the whole content, so nothing of an earlier fill stays behind. It sends no
    // key events, which is why the keyboard tests type with QTest instead.
    void fill(const QString &name, const QString &pin, const QString &repeat)
    {
        page->findChild<QLineEdit *>(QStringLiteral("ownerName"))->setText(name);
        auto *fields = page->findChild<NewPinFields *>();
        fields->pinEdit()->setText(pin);
        fields->repeatEdit()->setText(repeat);
    }

    // Looked up by its caption at each call; a changed caption has to be changed here too.
    QAbstractButton *createButton() const
    {
        return findButton(page.get(), QStringLiteral("Tạo tài khoản Chủ"));
    }

    QAbstractButton *lanButton() const
    {
        return findButton(
            page.get(), QStringLiteral("Máy này là máy khách: kết nối tới máy chủ của quán"));
    }

    // A window without a notice host reads as an empty text, so a comparison with an expected
    // message fails instead of crashing.
    QString pageNotice() const
    {
        const NoticeHost *host = NoticeHost::findForWindow(page.get());
        return host ? host->currentText() : QString();
    }

    std::unique_ptr<OwnerSetupPage> page;
    QList<bool> holds;
    int lanSwitches = 0;
};

} // namespace

TEST_F(OwnerSetup, CreatesTheOwnerShowsTheCodeUnderTheHoldThenSignsTheOwnerIn)
{
    EXPECT_EQ(page->title(), QStringLiteral("Thiết lập tài khoản Chủ"));
    EXPECT_TRUE(findChildLabel(page.get(), QStringLiteral("PIN (6 chữ số)")));
    // The name has spaces at both ends and three in the middle. The session must later show "Chị
    // Lan", so the ends are trimmed and the inner run becomes one space.
    fill(QStringLiteral("  Chị   Lan "), kOwnerPin, kOwnerPin);

    bool checkedWhileShown = false;
    // Registered before the click, because the checks have to run while the code dialog is open,
    // between the two hold entries.
    whenModalOpens([&](QDialog *codeDialog) {
        EXPECT_EQ(codeDialog->windowTitle(), QStringLiteral("Mã khôi phục của Chủ"));
        // Shown in lines that break only between groups.
        const QString code = codeDialog->findChild<QLabel *>(QStringLiteral("recoveryCode"))
                                 ->text()
                                 .remove(u'\n');
        // Five groups with a hyphen and a sixth without: 24 characters, 29 with the hyphens. The
        // line breaks were removed above, since they are layout and not part of the code.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^([A-Z0-9]{4}-){5}[A-Z0-9]{4}$"))
                        .match(code)
                        .hasMatch())
            << code.toStdString();
        // The owner exists, nobody is signed in yet and the hold keeps the router here.
        EXPECT_FALSE(store->needsOwnerSetup());
        EXPECT_FALSE(session.user().has_value());
        EXPECT_EQ(holds, QList<bool> {true});
        EXPECT_TRUE(page->isRunning());
        EXPECT_FALSE(createButton()->isEnabled());
        EXPECT_FALSE(lanButton()->isEnabled());
        checkedWhileShown = true;
        // Ticking the box and pressing the button ends the dialog; the sign-in and the second hold
        // entry come after that.
        codeDialog->findChild<QCheckBox *>()->click();
        findButton(codeDialog, QStringLiteral("Tiếp tục"))->click();
    });
    createButton()->click();
    ASSERT_TRUE(waitFor([this] { return holds.size() == 2; }));
    // Without this flag the test could pass although the handler with its checks had not run.
    EXPECT_TRUE(checkedWhileShown);
    EXPECT_EQ(holds, QList<bool>({true, false}));
    // An assertion, because the next lines dereference the optional.
    ASSERT_TRUE(session.user().has_value());
    EXPECT_EQ(session.user()->displayName, QStringLiteral("Chị Lan"));
    EXPECT_EQ(session.user()->role, StaffRole::owner);
    EXPECT_FALSE(page->isRunning());
    EXPECT_TRUE(createButton()->isEnabled());
}

TEST_F(OwnerSetup, TheFieldsRefuseABlankNameAndDifferentPinsWithoutCallingTheStore)
{
    // Both mistakes are made at once and both messages are expected, so the check must not stop at
    // the first wrong field.
    fill(QStringLiteral("   "), kOwnerPin, QStringLiteral("258148"));
    createButton()->click();
    EXPECT_TRUE(findChildLabel(page.get(), QStringLiteral("Vui lòng nhập tên.")));
    EXPECT_TRUE(findChildLabel(page.get(), QStringLiteral("Hai lần nhập PIN không giống nhau.")));
    // No hold was taken, so no creation was started. The refusal comes within the click itself,
    // hence no wait.
    EXPECT_TRUE(holds.isEmpty());
    EXPECT_TRUE(store->needsOwnerSetup());
    EXPECT_EQ(page->findChild<QLineEdit *>(QStringLiteral("ownerName"))->maxLength(), 50);
}

TEST_F(OwnerSetup, TheNameHasTheKeyboardAndErrorsMoveNothing)
{
    auto *name = page->findChild<QLineEdit *>(QStringLiteral("ownerName"));
    auto *fields = page->findChild<NewPinFields *>();
    settleLayout(*page);
    ASSERT_EQ(page->focusWidget(), name) << "the first field has the keyboard on open";
    QTest::keyClicks(page->focusWidget(), QStringLiteral("An"));
    EXPECT_EQ(name->text(), QStringLiteral("An"));

    // Maps a widget's top left corner into page coordinates, so that widgets nested at different
    // depths can be compared before and after the errors appear.
    const auto placeOf = [this](const QWidget *widget) { return widget->mapTo(page.get(), QPoint()); };
    const QPoint create = placeOf(createButton());
    const QPoint pin = placeOf(fields->pinEdit());
    const QPoint repeat = placeOf(fields->repeatEdit());
    // The PIN fields were not filled in this test, so clearing the name leaves the whole form
    // empty and Enter must bring both messages.
    name->clear();
    QTest::keyClick(name, Qt::Key_Return); // Enter submits the form
    EXPECT_TRUE(findChildLabel(page.get(), QStringLiteral("Vui lòng nhập tên.")));
    EXPECT_TRUE(findChildLabel(page.get(), QStringLiteral("Hãy nhập mã PIN.")));
    settleLayout(*page);
    // The error lines had their room: nothing under them moved.
    EXPECT_EQ(placeOf(fields->pinEdit()), pin);
    EXPECT_EQ(placeOf(fields->repeatEdit()), repeat);
    EXPECT_EQ(placeOf(createButton()), create);
    EXPECT_TRUE(holds.isEmpty());
}

TEST_F(OwnerSetup, ARefusedCreationShowsItsMessageAndLeavesNothingBehind)
{
    // The owner is made behind the page's back: the form is still open, and the store has a reason
    // to refuse.
    makeOwner(QStringLiteral("Bà Hoa"));
    // Counted after the first owner was made, so whatever that wrote is part of the baseline and
    // just the refused creation is measured.
    const qint64 auditRows = db->auditLog().select().get().size();
    fill(QStringLiteral("Chị Lan"), kOwnerPin, kOwnerPin);
    createButton()->click();
    // A refused run takes and releases the hold as a successful one does; otherwise the router
    // would stay held.
    ASSERT_TRUE(waitFor([this] { return holds.size() == 2; }));
    EXPECT_EQ(holds, QList<bool>({true, false}));
    EXPECT_EQ(pageNotice(), QStringLiteral("Đã có tài khoản Chủ."));
    EXPECT_EQ(db->staffUsers().select().get().size(), 1);
    EXPECT_EQ(db->auditLog().select().get().size(), auditRows);
    EXPECT_FALSE(session.user().has_value());
    EXPECT_FALSE(page->isRunning());
    EXPECT_EQ(page->findChild<QLineEdit *>(QStringLiteral("ownerName"))->text(),
        QStringLiteral("Chị Lan"))
        << "the form stays filled in";
}

TEST_F(OwnerSetup, TheClientLinkCallsItsActionAndAClosedScreenReleasesItsHold)
{
    lanButton()->click();
    EXPECT_EQ(lanSwitches, 1);

    fill(QStringLiteral("Chị Lan"), kOwnerPin, kOwnerPin);
    createButton()->click();
    // Destroys the page while its creation is still under way. From here on nothing on screen can
    // report the end, so the store itself is asked.
    page.reset(); // gone before the store answered
    ASSERT_TRUE(waitFor([this] { return !store->needsOwnerSetup(); }));
    // The job goes on to make the recovery code: the database must outlive it. Jobs run in
    // order, so once a later one has answered, that one has ended.
    bool drained = false;
    // The draining job needs a context widget of its own that outlives the wait, as the page is
    // gone.
    QWidget other;
    jobsOn(db.db()).db(
        &other, [] {}, [&drained] { drained = true; });
    ASSERT_TRUE(waitFor([&drained] { return drained; }));
    // The release arrived although the page no longer exists, and nobody was signed in by a screen
    // that was closed.
    EXPECT_EQ(holds, QList<bool>({true, false}));
    EXPECT_FALSE(session.user().has_value());
}

TEST_F(OwnerSetup, EnterSubmitsFromAnyFieldAndOnTheFocusedButton)
{
    // From the name field and from either PIN field: the form is checked as by the button.
    auto *name = page->findChild<QLineEdit *>(QStringLiteral("ownerName"));
    auto *fields = page->findChild<NewPinFields *>();
    for (QLineEdit *field : {name, fields->pinEdit(), fields->repeatEdit()}) {
        fill(QString(), QString(), QString());
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(findChildLabel(page.get(), QStringLiteral("Vui lòng nhập tên.")))
            << field->objectName().toStdString();
        EXPECT_EQ(fields->pinError(), QStringLiteral("Hãy nhập mã PIN."));
    }
    // Typing again takes the stale sentence away.
    QTest::keyClicks(fields->pinEdit(), QStringLiteral("1"));
    EXPECT_EQ(fields->pinError(), QString());

    // A focused button answers Enter as it answers Space.
    lanButton()->setFocus();
    // Key_Enter with the keypad modifier is the numeric pad's key, which Qt tells apart from the
    // Key_Return used above.
    QTest::keyClick(lanButton(), Qt::Key_Enter, Qt::KeypadModifier);
    // The count is waited for, so a click delivered in a later turn of the event loop is accepted
    // too.
    EXPECT_TRUE(waitFor([this] { return lanSwitches == 1; }));
}
