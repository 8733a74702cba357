/*
 * Exercises staff administration: the row and menu texts, the dialogs for adding and changing
 * accounts, and the section with the auto-lock, cashier discount and recovery code settings. Most
 * tests run on a page opened by a signed-in owner, act through the page as a user would, and then
 * compare the screen with the stored account and the audit log. Store calls run on a worker while
 * dialogs are modal, so a dialog's answer is registered before the step that opens it, and results
 * are awaited before they are read.
 */
#include "admin/admin_fixture.h"
#include "features/settings/limited_text_field.h"
#include "features/settings/list_tile.h"
#include "features/staff/security_section.h"
#include "features/staff/staff_dialogs.h"
#include "features/staff/staff_page.h"
#include "features/staff/staff_texts.h"
#include "keyboard_support.h"
#include "window_input.h"
#include "support/wait_for.h"
#include "ui/new_pin_fields.h"
#include "ui/pin_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTest>

namespace {

// ---- Texts

TEST(StaffTexts, RowTitleAndSubtitle)
{
    StaffUser user {};
    user.id = 7;
    user.displayName = QStringLiteral("Hoa");
    user.role = StaffRole::cashier;
    user.isActive = true;
    // The mark depends on the second argument, the id of the signed-in person: 7 matches this
    // user, while 8 or no one signed in leaves the bare name.
    EXPECT_EQ(staffRowTitle(user, 7), QStringLiteral("Hoa (bạn)"));
    EXPECT_EQ(staffRowTitle(user, 8), QStringLiteral("Hoa"));
    EXPECT_EQ(staffRowTitle(user, std::nullopt), QStringLiteral("Hoa"));
    EXPECT_EQ(staffRowSubtitle(user), QStringLiteral("Thu ngân"));
    user.isActive = false;
    user.mustChangePin = true;
    // Notes follow the role in a fixed order, inactive first and then the temporary PIN, and each
    // appears only while its flag is set.
    EXPECT_EQ(
        staffRowSubtitle(user), QStringLiteral("Thu ngân · đã ngừng hoạt động · chưa đổi PIN tạm"));
    user.isActive = true;
    EXPECT_EQ(staffRowSubtitle(user), QStringLiteral("Thu ngân · chưa đổi PIN tạm"));
}

TEST(StaffTexts, ThresholdChoicesAndWhatAStoredValueShows)
{
    QStringList minutes;
    for (qint64 m : autoLockChoices())
        minutes << autoLockChoiceText(m);
    EXPECT_EQ(minutes,
        (QStringList {QStringLiteral("Tắt"), QStringLiteral("5 phút"), QStringLiteral("10 phút"),
            QStringLiteral("15 phút"), QStringLiteral("30 phút"), QStringLiteral("60 phút")}));
    QStringList percents;
    for (int p : discountLimitChoices())
        percents << discountLimitChoiceText(p);
    EXPECT_EQ(percents.join(u' '), QStringLiteral("0% 5% 10% 15% 20% 25% 30% 50% 100%"));

    // Pairs of stored and shown minutes. A value that is not among the choices shows as 0, which
    // is off, and is not rounded: 45 does not become 30 or 60.
    const std::pair<std::optional<qint64>, qint64> lock[]
        = {{30, 30}, {0, 0}, {45, 0}, {240, 0}, {std::nullopt, 0}};
    for (const auto &[stored, shown] : lock)
        EXPECT_EQ(shownAutoLockMinutes(stored), shown);
    // Here the fallback is 20 and not 0: a stored 40 shows as 20, although 30 and 50 are nearer.
    const std::pair<std::optional<int>, int> limit[]
        = {{50, 50}, {0, 0}, {40, 20}, {std::nullopt, 20}};
    for (const auto &[stored, shown] : limit)
        EXPECT_EQ(shownDiscountLimit(stored), shown);
}

// ---- The screen

class StaffPageTest : public AdminFixture
{
protected:
    // Four digits are enough for a cashier. Managers need six, so kManagerPin serves for managers
    // and also for the second owners made below.
    static inline const QString kCashierPin = QStringLiteral("4826");
    static inline const QString kManagerPin = QStringLiteral("369258");

    void SetUp() override
    {
        // The order matters: the base fixture first, then the sign-in, then the page that reads
        // the session.
        AdminFixture::SetUp();
        signInAs(StaffRole::owner);
        page = std::make_unique<StaffPage>(services(), router);
        show(*page);
        // Rows arrive after the page is shown. Tests use rowOf and menuOf without a null check, so
        // setup ends once the owner's own row exists.
        ASSERT_TRUE(waitFor([&] { return page->rowOf(me.id) != nullptr; }));
    }

    // An account made through the store, as the owner.
    StaffUser makeStaff(const QString &name, StaffRole role, const QString &pin)
    {
        auto store = staff();
        const qint64 id
            = onWorker([store, name, role, pin] { return store->create(name, pin, role); });
        // Waits for the row as well as the account, so the caller can use its row or menu straight
        // away. The returned user is a snapshot and does not follow later changes.
        EXPECT_TRUE(waitFor([&] { return page->rowOf(id) != nullptr; }));
        return stored(id);
    }

    QStringList menuTexts(qint64 id) const
    {
        QStringList texts;
        for (const QAction *action : page->menuOf(id)->actions())
            texts << action->text();
        return texts;
    }

    // Runs `action` on `user` the way the menu does, answering its dialog with `answer`, and
    // waits until the action's store call and the session refresh are over.
    void act(const StaffUser &user, StaffAction action, std::function<void(QDialog *)> answer)
    {
        // An empty `answer` means the action should open no dialog, so there is nothing to wait
        // for.
        bool answered = !answer;
        if (answer) {
            // Has to be registered before runAction, which leads to the dialog. The flag is set
            // after `answer` returns, so the wait below also covers whatever the answer itself
            // waits for.
            whenModalOpens([&, answer](QDialog *dialog) {
                answer(dialog);
                answered = true;
            });
        }
        page->runAction(user, action);
        ASSERT_TRUE(waitFor([&] { return answered; }));
        settleJobs();
    }

    // Waits for the jobs posted so far, and what they hand to the screen.
    void settleJobs()
    {
        // A trivial query queued behind the posted jobs returns once they are done, and processing
        // events then hands their results to the screen. That can post new jobs, such as a refresh
        // after a change, so the round runs twice. A longer chain of jobs would need more rounds.
        AppDatabase &db = *services().database();
        onWorker([&db] { db.select(QStringLiteral("SELECT 1")); });
        QCoreApplication::processEvents();
        onWorker([&db] { db.select(QStringLiteral("SELECT 1")); });
        QCoreApplication::processEvents();
    }

    static void fillPins(NewPinFields *pins, const QString &pin, const QString &repeat)
    {
        pins->pinEdit()->setText(pin);
        pins->repeatEdit()->setText(repeat);
    }

    // The details of the audit rows of the security settings, oldest first.
    QStringList securityAudit()
    {
        AppDatabase &db = *services().database();
        // The id order gives the order of writing. Each row holds the single column `detail`, and
        // std::get throws if that is not text.
        const SqlResult result = onWorker([&db] {
            return db.select(QStringLiteral("SELECT detail FROM audit_log WHERE action = "
                                            "'security_setting_changed' ORDER BY id"));
        });
        QStringList details;
        for (const auto &row : result.rows)
            details << std::get<QString>(row.first());
        return details;
    }

    std::unique_ptr<StaffPage> page;
};

TEST_F(StaffPageTest, RowsMarkTheSignedInPersonAndInactiveAccounts)
{
    ListTile *mine = page->rowOf(me.id);
    EXPECT_EQ(mine->titleText(), me.displayName + QStringLiteral(" (bạn)"));
    EXPECT_EQ(mine->subtitleText(), QStringLiteral("Chủ"));
    EXPECT_FALSE(mine->titleLabel()->font().strikeOut());
    // The only active owner is not offered what the store would refuse.
    EXPECT_EQ(menuTexts(me.id),
        (QStringList {QStringLiteral("Đổi tên"), QStringLiteral("Đổi vai trò"),
            QStringLiteral("Đặt lại PIN")}));

    StaffUser hoa = makeStaff(QStringLiteral("Hoa"), StaffRole::cashier, kCashierPin);
    auto store = staff();
    // Both changes run in one worker job. The reset sets the must-change flag and the second call
    // makes the account inactive, so the subtitle should carry both notes.
    onWorker([store, id = hoa.id] {
        store->resetPinByOwner(id, QStringLiteral("1357"));
        store->setActive(id, false);
    });
    // An active cashier without a temporary PIN has no dot in the subtitle, so the dot tells that
    // the row was redrawn.
    ASSERT_TRUE(waitFor([&] { return page->rowOf(hoa.id)->subtitleText().contains(u'·'); }));
    ListTile *row = page->rowOf(hoa.id);
    EXPECT_EQ(row->titleText(), QStringLiteral("Hoa"));
    EXPECT_EQ(
        row->subtitleText(), QStringLiteral("Thu ngân · đã ngừng hoạt động · chưa đổi PIN tạm"));
    // Fonts from a style sheet apply when a widget is polished, so this makes font() report the
    // final strike-out.
    row->titleLabel()->ensurePolished();
    EXPECT_TRUE(row->titleLabel()->font().strikeOut());
    EXPECT_EQ(menuTexts(hoa.id).last(), QStringLiteral("Kích hoạt lại"));
    EXPECT_EQ(page->menuOf(hoa.id)->parentWidget()->toolTip(), QStringLiteral("Thao tác"));
}

TEST_F(StaffPageTest, AddingCreatesAnAccountThatMustChangeItsPin)
{
    whenModalOpens([&](QDialog *dialog) {
        auto *add = qobject_cast<AddStaffDialog *>(dialog);
        // Inside a lambda a fatal assertion returns from the lambda alone. Here it still prevents
        // using a null dialog.
        ASSERT_NE(add, nullptr);
        EXPECT_EQ(add->roleChoice()->currentText(), QStringLiteral("Thu ngân"));
        add->nameField()->setText(QStringLiteral("Bình"));
        fillPins(add->pinFields(), kCashierPin, kCashierPin);
        findButton(dialog, QStringLiteral("Thêm"))->click();
    });
    page->addButton()->click();
    // The new account's id is not known here, so its row is found by title.
    ASSERT_TRUE(waitFor([&] {
        return page->findChildren<ListTile *>().size() >= 2 && [&] {
            for (const ListTile *row : page->findChildren<ListTile *>())
                if (row->titleText() == QStringLiteral("Bình"))
                    return true;
            return false;
        }();
    }));
    auto store = staff();
    const QList<StaffUser> active = onWorker([store] { return store->listActive(); });
    const auto added = std::find_if(active.cbegin(), active.cend(),
        [](const StaffUser &u) { return u.displayName == QStringLiteral("Bình"); });
    // Guards the dereferences below, as the search gives the end iterator when the name is
    // missing.
    ASSERT_NE(added, active.cend());
    EXPECT_EQ(added->role, StaffRole::cashier);
    EXPECT_TRUE(added->mustChangePin);
}

// One filled-in dialog and its expected errors; no expected error means the dialog should be
// accepted. The PIN error is a plain flag because its wording is not compared, just whether there
// is one.
struct AddFormCase
{
    const char *name;
    QString staffName;
    int roleIndex; // in the drop-down: cashier, manager, owner
    QString pin;
    QString repeat;
    QString nameError {};
    bool pinRefused = false;
    QString repeatError {};
};

// CTest lists a case by its name rather than by its bytes.
void PrintTo(const AddFormCase &c, std::ostream *out)
{
    *out << c.name;
}

class AddStaffForm : public testing::TestWithParam<AddFormCase>
{
};

TEST_P(AddStaffForm, KeepsTheDialogOpenOnABadField)
{
    // These cases use no page fixture, so the theme has to be set up here.
    ensureThemed();
    const AddFormCase &c = GetParam();
    AddStaffDialog dialog(nullptr);
    dialog.nameField()->setText(c.staffName);
    dialog.roleChoice()->setCurrentIndex(c.roleIndex);
    dialog.pinFields()->pinEdit()->setText(c.pin);
    dialog.pinFields()->repeatEdit()->setText(c.repeat);
    // Shown, not executed, so submit() can be called directly and the result read afterwards. A
    // dialog that stays open still has its initial result, Rejected, which is how a refusal is
    // told from success.
    dialog.show();
    dialog.submit();
    EXPECT_EQ(dialog.nameField()->errorText(), c.nameError);
    EXPECT_EQ(!dialog.pinFields()->pinError().isEmpty(), c.pinRefused);
    EXPECT_EQ(dialog.pinFields()->repeatError(), c.repeatError);
    const bool valid = c.nameError.isEmpty() && !c.pinRefused && c.repeatError.isEmpty();
    EXPECT_EQ(dialog.result() == QDialog::Accepted, valid);
}

// The same PIN 4826 passes for role index 0 and is refused for index 1, so the length rule must
// follow the chosen role. Each bad case breaks one field and expects the others to stay without an
// error.
INSTANTIATE_TEST_SUITE_P(Cases, AddStaffForm,
    testing::Values(AddFormCase {"valid", QStringLiteral("An"), 0, QStringLiteral("4826"),
                        QStringLiteral("4826")},
        AddFormCase {"blankName", QStringLiteral("  "), 0, QStringLiteral("4826"),
            QStringLiteral("4826"), QStringLiteral("Vui lòng nhập tên.")},
        AddFormCase {"managerNeedsSixDigits", QStringLiteral("An"), 1, QStringLiteral("4826"),
            QStringLiteral("4826"), {}, true},
        AddFormCase {"repeatDiffers", QStringLiteral("An"), 0, QStringLiteral("4826"),
            QStringLiteral("4827"), {}, false,
            QStringLiteral("Hai lần nhập PIN không giống nhau.")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(StaffPageTest, AStoreRefusalKeepsTheDialogOpenWithEverythingTyped)
{
    makeStaff(QStringLiteral("Hoa"), StaffRole::cashier, kCashierPin);
    QString refusal;
    bool keptTyped = false;
    whenModalOpens([&](QDialog *dialog) {
        auto *add = qobject_cast<AddStaffDialog *>(dialog);
        // Differs from the existing "Hoa" in case alone, so the refusal also shows that names are
        // compared without regard to case.
        add->nameField()->setText(QStringLiteral("hoa"));
        add->roleChoice()->setCurrentIndex(1);
        fillPins(add->pinFields(), kManagerPin, kManagerPin);
        findButton(dialog, QStringLiteral("Thêm"))->click();
        // The dialog's own checks pass and the store refuses on the worker, so the error arrives
        // later. Waiting inside the handler keeps the dialog open meanwhile.
        waitFor([&] { return !add->nameField()->errorText().isEmpty(); });
        refusal = add->nameField()->errorText();
        keptTyped = dialog->isVisible() && add->nameField()->text() == u"hoa"
            && add->role() == StaffRole::manager && add->pinFields()->pin() == kManagerPin;
        // Corrected, it saves and closes.
        add->nameField()->setText(QStringLiteral("Hoa Mai"));
        findButton(dialog, QStringLiteral("Thêm"))->click();
    });
    page->addStaff();
    EXPECT_EQ(refusal, QStringLiteral("Đã có nhân viên tên \"hoa\"."));
    EXPECT_TRUE(keptTyped);
    // Counts every tile on the page: three accounts (the owner, Hoa and Hoa Mai) and three tiles
    // that are not staff rows. Adding a tile elsewhere on the page changes the second number.
    ASSERT_TRUE(waitFor([&] { return page->findChildren<ListTile *>().size() == 3 + 3; }));
    // The refusal was shown at the dialog's field, so the page itself must carry no notice.
    EXPECT_EQ(noticeOf(*page), QString());

    // Renaming to a name taken stays open the same way.
    const StaffUser hoa = makeStaff(QStringLiteral("Lan"), StaffRole::cashier, kCashierPin);
    act(hoa, StaffAction::rename, [&](QDialog *dialog) {
        auto *field = dialog->findChild<QLineEdit *>();
        field->setText(QStringLiteral("HOA MAI"));
        findButton(dialog, QStringLiteral("Lưu"))->click();
        auto *error = dialog->findChild<QLabel *>(QStringLiteral("promptError"));
        // The error label exists from the start and is shown on refusal, so the wait is for its
        // visibility and not for its presence.
        waitFor([&] { return error->isVisible(); });
        EXPECT_EQ(error->text(), QStringLiteral("Đã có nhân viên tên \"HOA MAI\"."));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(field->text(), QStringLiteral("HOA MAI"));
        // The dialog stays open after the refusal, so it has to be closed here for the action to
        // end.
        findButton(dialog, QStringLiteral("Hủy"))->click();
    });
    EXPECT_EQ(stored(hoa.id).displayName, QStringLiteral("Lan"));
}

TEST_F(StaffPageTest, RenamingOneselfTakesEffectAtOnce)
{
    act(me, StaffAction::rename, [](QDialog *dialog) {
        auto *field = dialog->findChild<QLineEdit *>();
        EXPECT_EQ(field->text(), QStringLiteral("Chủ quán"));
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Đổi tên"));
        // The outer spaces must be gone from the stored name, the session and the row title
        // checked below.
        field->setText(QStringLiteral("  Chị Lan "));
        findButton(dialog, QStringLiteral("Lưu"))->click();
    });
    EXPECT_EQ(stored(me.id).displayName, QStringLiteral("Chị Lan"));
    // The name lives in three places: the stored account, the session's copy and the row title.
    // The last two are refreshed after the write, so each gets its own wait.
    ASSERT_TRUE(waitFor(
        [&] { return services().session().user()->displayName == QStringLiteral("Chị Lan"); }));
    ASSERT_TRUE(waitFor(
        [&] { return page->rowOf(me.id)->titleText() == QStringLiteral("Chị Lan (bạn)"); }));
}

TEST_F(StaffPageTest, TheRoleDialogChangesOnlyToAnotherRole)
{
    const StaffUser hoa = makeStaff(QStringLiteral("Hoa"), StaffRole::cashier, kCashierPin);
    act(hoa, StaffAction::role, [](QDialog *dialog) {
        auto *roles = qobject_cast<RoleDialog *>(dialog);
        EXPECT_TRUE(roles->option(StaffRole::cashier)->isChecked());
        EXPECT_FALSE(roles->option(StaffRole::manager)->isChecked());
        EXPECT_TRUE(dialog->findChildren<QPushButton *>().isEmpty()); // no buttons
        // With no buttons, clicking an option is the answer. Picking the role already held must
        // close the dialog without a store call, which the audit count of 0 confirms.
        roles->option(StaffRole::cashier)->click();
    });
    EXPECT_EQ(auditCount(QStringLiteral("staff_role_changed")), 0);

    act(hoa, StaffAction::role, [](QDialog *dialog) {
        qobject_cast<RoleDialog *>(dialog)->option(StaffRole::manager)->click();
    });
    EXPECT_EQ(stored(hoa.id).role, StaffRole::manager);
    // Exactly one row: the first visit to the dialog added none and the second added one.
    EXPECT_EQ(auditCount(QStringLiteral("staff_role_changed")), 1);
}

TEST_F(StaffPageTest, ResettingAPinMakesThePersonChooseANewOne)
{
    const StaffUser minh = makeStaff(QStringLiteral("Minh"), StaffRole::manager, kManagerPin);
    act(minh, StaffAction::pin, [](QDialog *dialog) {
        auto *reset = qobject_cast<ResetPinDialog *>(dialog);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Đặt lại PIN cho Minh"));
        // Both entries match, so the length is the sole reason for the refusal. The same open
        // dialog is then filled with six digits and accepted.
        fillPins(reset->pinFields(), QStringLiteral("1234"), QStringLiteral("1234"));
        reset->submit(); // four digits do not do for a manager
        EXPECT_TRUE(dialog->isVisible());
        fillPins(reset->pinFields(), QStringLiteral("975310"), QStringLiteral("975310"));
        findButton(dialog, QStringLiteral("Đặt lại"))->click();
    });
    EXPECT_TRUE(stored(minh.id).mustChangePin);
    EXPECT_EQ(auditCount(QStringLiteral("staff_pin_reset")), 1);
    EXPECT_EQ(noticeOf(*page),
        QStringLiteral("Đã đặt lại PIN cho Minh. Lần đăng nhập tới người này phải đổi PIN."));
}

TEST_F(StaffPageTest, DeactivatingAsksFirstAndReactivatingDoesNot)
{
    const StaffUser hoa = makeStaff(QStringLiteral("Hoa"), StaffRole::cashier, kCashierPin);
    QString question;
    act(hoa, StaffAction::active, [&](QDialog *dialog) {
        question = dialog->findChild<QLabel *>()->text();
        findButton(dialog, QStringLiteral("Đồng ý"))->click();
    });
    EXPECT_EQ(question,
        QStringLiteral("Ngừng hoạt động \"Hoa\"? Người này sẽ không đăng nhập được "
                       "nữa; lịch sử đơn vẫn giữ nguyên."));
    EXPECT_FALSE(stored(hoa.id).isActive);

    // Uses a fresh copy, because `hoa` was read before the deactivation and still says active. The
    // empty answer states that no question is expected.
    act(stored(hoa.id), StaffAction::active, {});
    EXPECT_TRUE(stored(hoa.id).isActive);
}

TEST_F(StaffPageTest, TheLastOwnerIsOfferedDeactivationOnlyOnceASecondOwnerExists)
{
    EXPECT_FALSE(menuTexts(me.id).contains(QStringLiteral("Ngừng hoạt động")));
    // Should the menu be bypassed, the store still refuses.
    act(me, StaffAction::active,
        [](QDialog *dialog) { findButton(dialog, QStringLiteral("Đồng ý"))->click(); });
    // The refusal comes back from the store, so the notice is awaited before its text is compared.
    ASSERT_TRUE(waitFor([&] { return !noticeOf(*page).isEmpty(); }));
    EXPECT_EQ(noticeOf(*page), QStringLiteral("Phải còn ít nhất một tài khoản Chủ."));
    EXPECT_TRUE(stored(me.id).isActive);
    // A refused deactivation must not end the owner's session either.
    EXPECT_TRUE(services().session().user().has_value());

    const StaffUser second = makeStaff(QStringLiteral("Chủ hai"), StaffRole::owner, kManagerPin);
    ASSERT_TRUE(waitFor([&] { return page->rowOf(second.id) != nullptr; }));
    EXPECT_TRUE(menuTexts(me.id).contains(QStringLiteral("Ngừng hoạt động")));
    EXPECT_TRUE(menuTexts(second.id).contains(QStringLiteral("Ngừng hoạt động")));
}

TEST_F(StaffPageTest, AnOwnerWhoDeactivatesThemselvesIsSignedOut)
{
    makeStaff(QStringLiteral("Chủ hai"), StaffRole::owner, kManagerPin);
    act(me, StaffAction::active,
        [](QDialog *dialog) { findButton(dialog, QStringLiteral("Đồng ý"))->click(); });
    EXPECT_FALSE(stored(me.id).isActive);
    // The account is inactive first, and the session ends when it is refreshed, so the sign-out is
    // awaited separately.
    EXPECT_TRUE(waitFor([&] { return !services().session().user().has_value(); }));
}

TEST_F(StaffPageTest, CancellingADialogChangesNothing)
{
    const StaffUser hoa = makeStaff(QStringLiteral("Hoa"), StaffRole::cashier, kCashierPin);
    const StaffUser before = stored(hoa.id);
    const std::pair<StaffAction, QString> cancels[] = {{StaffAction::rename, QStringLiteral("Hủy")},
        {StaffAction::pin, QStringLiteral("Hủy")}, {StaffAction::active, QStringLiteral("Hủy")}};
    for (const auto &[action, button] : cancels)
        act(hoa, action, [button](QDialog *dialog) { findButton(dialog, button)->click(); });
    // The role dialog has no cancel button, so it is rejected directly.
    act(hoa, StaffAction::role, [](QDialog *dialog) { dialog->reject(); });
    // Compares the whole account with the copy taken before, so a change to any field that takes
    // part in the comparison is noticed.
    EXPECT_EQ(stored(hoa.id), before);
    EXPECT_EQ(services().session().user()->id, me.id);
}

TEST_F(StaffPageTest, TheMenuOpensItsActionOnceTheMenuIsDone)
{
    const StaffUser hoa = makeStaff(QStringLiteral("Hoa"), StaffRole::cashier, kCashierPin);
    bool asked = false;
    whenModalOpens([&](QDialog *dialog) {
        asked = true;
        findButton(dialog, QStringLiteral("Đồng ý"))->click();
    });
    // For an active account the last menu action is deactivation. The question may open after
    // trigger() has returned, so the flag is awaited instead of read at once.
    page->menuOf(hoa.id)->actions().last()->trigger();
    ASSERT_TRUE(waitFor([&] { return asked; }));
    EXPECT_TRUE(waitFor([&] { return !stored(hoa.id).isActive; }));
}

// ---- Security section

TEST_F(StaffPageTest, TheDropDownsShowStoredValuesOnlyWhenTheyAreChoices)
{
    SecuritySection *security = page->security();
    // stored() stays empty until the settings have been loaded, and before that the drop-downs say
    // nothing about them.
    ASSERT_TRUE(waitFor([&] { return security->stored().has_value(); }));
    EXPECT_EQ(security->autoLockChoice()->currentText(), QStringLiteral("Tắt"));
    EXPECT_EQ(security->discountChoice()->currentText(), QStringLiteral("20%"));

    auto store = settings();
    // Written through the store because the drop-downs do not offer 45 minutes or 40 percent.
    onWorker([store] {
        store->setAutoLockMinutes(45);
        store->setCashierDiscountMaxPercent(40);
    });
    // The drop-downs should look the same before and after this change, so without the wait the
    // checks below would pass before the new values arrived. It also shows that the section keeps
    // the real values while displaying the fallbacks.
    ASSERT_TRUE(waitFor([&] {
        return security->stored() && security->stored()->autoLockMinutes == 45
            && security->stored()->cashierDiscountMaxPercent == 40;
    }));
    EXPECT_EQ(security->autoLockChoice()->currentText(), QStringLiteral("Tắt"));
    EXPECT_EQ(security->discountChoice()->currentText(), QStringLiteral("20%"));
}

TEST_F(StaffPageTest, ChoosingAThresholdStoresIt)
{
    SecuritySection *security = page->security();
    security->chooseAutoLockMinutes(15);
    security->chooseDiscountLimit(50);
    ASSERT_TRUE(waitFor([&] {
        return security->stored() && security->stored()->autoLockMinutes == 15
            && security->stored()->cashierDiscountMaxPercent == 50;
    }));
    EXPECT_EQ(security->autoLockChoice()->currentText(), QStringLiteral("15 phút"));
    EXPECT_EQ(security->discountChoice()->currentText(), QStringLiteral("50%"));
    // One row for each setting, so the two choices are recorded separately.
    EXPECT_EQ(auditCount(QStringLiteral("security_setting_changed")), 2);
}

// Down held on a drop-down that saves steps once and saves once; two quick presses of their own
// are two choices and save twice; picking the value in force again records nothing.
TEST_F(StaffPageTest, AHeldArrowOnASavingDropDownSavesOneStep)
{
    SecuritySection *security = page->security();
    ASSERT_TRUE(waitFor([&] { return security->stored().has_value(); }));
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    // Waits for both values together, so a step that changed the wrong setting fails as well.
    const auto storedNow = [&](qint64 minutes, int percent) {
        return waitFor([&] {
            return security->stored() && security->stored()->autoLockMinutes == minutes
                && security->stored()->cashierDiscountMaxPercent == percent;
        });
    };

    for (QComboBox *choice : {security->autoLockChoice(), security->discountChoice()}) {
        choice->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitFor([choice] { return choice->hasFocus(); }));
        // Twenty repeats would run to the end of either list if each counted. Just one step may
        // happen: off to 5 minutes, and 20% to 25%.
        holdKey(Qt::Key_Down, 20);
    }
    settleJobs();
    ASSERT_TRUE(storedNow(5, 25));
    EXPECT_EQ(securityAudit(),
        QStringList({QStringLiteral("Tự khóa: 5 phút"),
            QStringLiteral("Thu ngân tự giảm giá tối đa: 25%")}));

    // The discount drop-down was focused last in the loop and still has the keyboard. Two separate
    // presses move it from 25% to 30% and then to 50%, the next choice in the list.
    pressKey(Qt::Key_Down);
    pressKey(Qt::Key_Down);
    settleJobs();
    ASSERT_TRUE(storedNow(5, 50));
    EXPECT_EQ(security->discountChoice()->currentText(), QStringLiteral("50%"));
    // Skips the two rows written by the held keys. Both steps must be recorded, not just the final
    // 50%.
    EXPECT_EQ(securityAudit().mid(2),
        QStringList({QStringLiteral("Thu ngân tự giảm giá tối đa: 30%"),
            QStringLiteral("Thu ngân tự giảm giá tối đa: 50%")}));

    // The list opened and the shown value picked again with Enter.
    pressKey(Qt::Key_F4);
    ASSERT_TRUE(waitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(waitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    settleJobs();
    // Still the two rows from holding and the two from pressing, so picking the same value again
    // wrote nothing.
    EXPECT_EQ(securityAudit().size(), 4);
    EXPECT_EQ(security->discountChoice()->currentText(), QStringLiteral("50%"));
}

// The wheel turned over the drop-downs while scrolling the page changes and saves nothing;
// once a drop-down has the keyboard each notch is one step, saved once.
TEST_F(StaffPageTest, TheWheelSavesOnlyTheStepsOfADropDownThatHasTheKeyboard)
{
    SecuritySection *security = page->security();
    ASSERT_TRUE(waitFor([&] { return security->stored().has_value(); }));
    page->resize(1024, 600);
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    // Wheel events are aimed at a point in page coordinates. It is worked out again for each notch
    // because scrolling moves the drop-down.
    const auto over = [this](QComboBox *box) {
        return page->mapFromGlobal(box->mapToGlobal(box->rect().center()));
    };
    for (QComboBox *choice : {security->autoLockChoice(), security->discountChoice()}) {
        // Brings the drop-down into view in every scroll area, so that the point aimed at lies on
        // the visible part of the page.
        for (QScrollArea *area : page->findChildren<QScrollArea *>())
            area->ensureWidgetVisible(choice);
        // The direction alternates, so each drop-down is tried both ways. A change undone by the
        // next notch would still leave audit rows, which the empty list below rules out.
        for (int notch = 0; notch < 4; ++notch)
            wheelAt(page.get(), over(choice), notch % 2 == 0);
        EXPECT_FALSE(choice->hasFocus());
    }
    settleJobs();
    EXPECT_EQ(security->autoLockChoice()->currentText(), QStringLiteral("Tắt"));
    EXPECT_EQ(security->discountChoice()->currentText(), QStringLiteral("20%"));
    EXPECT_EQ(securityAudit(), QStringList());

    QComboBox *discount = security->discountChoice();
    discount->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitFor([discount] { return discount->hasFocus(); }));
    // Two notches with focus go from 20% through 25% to 30%, and each step leaves its own audit
    // row.
    wheelAt(page.get(), over(discount));
    wheelAt(page.get(), over(discount));
    settleJobs();
    EXPECT_TRUE(waitFor([&] {
        return security->stored() && security->stored()->cashierDiscountMaxPercent == 30;
    }));
    EXPECT_EQ(securityAudit(),
        QStringList({QStringLiteral("Thu ngân tự giảm giá tối đa: 25%"),
            QStringLiteral("Thu ngân tự giảm giá tối đa: 30%")}));
}

TEST_F(StaffPageTest, ARefusedThresholdShowsTheRefusalAndTheStoredValueAgain)
{
    SecuritySection *security = page->security();
    ASSERT_TRUE(waitFor([&] { return security->stored().has_value(); }));
    // Changes the session while the owner's page stays open, so the section is still usable and
    // the store has to refuse the change.
    shell.signIn(shell.addStaff(QStringLiteral("Quản lý B"), StaffRole::manager));
    const int index = security->autoLockChoice()->findText(QStringLiteral("30 phút"));
    security->autoLockChoice()->setCurrentIndex(index);
    // QComboBox emits activated when a user picks an entry, not when the index is set in code, so
    // the signal is sent by hand to act as a pick.
    emit security->autoLockChoice()->activated(index);
    ASSERT_TRUE(waitFor([&] { return !noticeOf(*page).isEmpty(); }));
    EXPECT_EQ(noticeOf(*page), QStringLiteral("Bạn không có quyền thực hiện thao tác này."));
    // The index was moved to 30 minutes above, so reading off again shows that the section went
    // back to the stored value after the refusal.
    EXPECT_EQ(security->autoLockChoice()->currentText(), QStringLiteral("Tắt"));
}

TEST_F(StaffPageTest, ANewRecoveryCodeIsAskedForThenShownOnce)
{
    // Gives the owner a known PIN, which the pad asks for below.
    givePin(me.id, kOwnerPin);
    QString question;
    QString padAnswer;
    QString shownCode;
    // Three dialogs follow one another, and each handler is registered inside the one before,
    // ahead of the click that opens the next. The later two are matched by object name.
    whenModalOpens([&](QDialog *confirm) {
        question = confirm->findChild<QLabel *>()->text();
        // Whoever stands at the till must prove with the owner's own PIN that it is the owner.
        whenModalOpens(QStringLiteral("pinDialog"), [&](QDialog *pad) {
            auto *field = pad->findChild<QLineEdit *>(QStringLiteral("pinField"));
            QTest::keyClicks(field, QStringLiteral("975310"));
            findButton(pad, QStringLiteral("OK"))->click();
            // The PIN is checked asynchronously, so the error text is read only once checking has
            // ended.
            waitFor([&] { return !qobject_cast<PinDialog *>(pad)->isChecking(); });
            padAnswer = qobject_cast<PinDialog *>(pad)->errorText();
            // Registered after the wrong PIN was answered, so the code dialog is expected only
            // from the correct entry that follows.
            whenModalOpens(QStringLiteral("recoveryCodeDialog"), [&](QDialog *dialog) {
                shownCode = dialog->findChild<QLabel *>(QStringLiteral("recoveryCode"))->text();
                dialog->findChild<QCheckBox *>()->setChecked(true);
                findButton(dialog, QStringLiteral("Tiếp tục"))->click();
            });
            // Types into the same field without clearing it, so the pad must have dropped the
            // wrong digits after refusing them.
            QTest::keyClicks(field, kOwnerPin);
            findButton(pad, QStringLiteral("OK"))->click();
        });
        findButton(confirm, QStringLiteral("Tạo mã mới"))->click();
    });
    page->security()->recoveryRow()->click();
    ASSERT_TRUE(waitFor([&] { return !shownCode.isEmpty(); }));
    EXPECT_EQ(
        question, QStringLiteral("Tạo mã khôi phục mới? Mã cũ (nếu có) sẽ không dùng được nữa."));
    EXPECT_EQ(padAnswer, QStringLiteral("PIN không đúng."));
    // The one wrong entry on the pad counts as a failed login; the correct one adds none.
    EXPECT_EQ(auditCount(QStringLiteral("login_failed")), 1);
    EXPECT_EQ(auditCount(QStringLiteral("recovery_code_created")), 1);
    // The code shown is the one now in force: it resets the owner's PIN.
    auto store = staff();
    // The id and the code are copied into the job, which runs on the worker. A value in the result
    // means that the store accepted the code.
    const auto next = onWorker([store, id = me.id, shownCode] {
        return store->resetOwnerPinWithRecoveryCode(id, shownCode, QStringLiteral("246813"));
    });
    EXPECT_TRUE(next.has_value());
}

TEST_F(StaffPageTest, CancellingTheRecoveryQuestionMakesNoCode)
{
    whenModalOpens([](QDialog *confirm) { findButton(confirm, QStringLiteral("Hủy"))->click(); });
    page->security()->regenerateRecoveryCode();
    // Lets any posted job finish first; a count of 0 taken at once could just mean that the row
    // was not written yet.
    settleJobs();
    EXPECT_EQ(auditCount(QStringLiteral("recovery_code_created")), 0);
}

} // namespace
