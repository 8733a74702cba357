/*
 * Drives the shop profile form against a real store and database: filling, length limits,
 * validation, saving, refusals and the Enter key. Each test signs in a role, opens the page
 * directly and waits until it is filled, then types and saves. Results are checked on both sides,
 * in the page's fields and notice and in the stored row read back on the worker. Saves run
 * asynchronously, so tests wait for isSaving() to fall or for the row to change before they
 * compare.
 */
#include "admin/admin_fixture.h"
#include "keyboard_support.h"
#include "features/settings/limited_text_field.h"
#include "features/settings/shop_profile_page.h"
#include "form_keys.h"
#include "support/wait_for.h"
#include "ui/async_body.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using Field = ShopProfilePage::Field;

// Pages are built directly and not through the router, so route permissions do not apply and even
// a cashier can reach the form.
class ShopProfilePageTest : public AdminFixture
{
protected:
    std::unique_ptr<ShopProfilePage> open()
    {
        auto page = std::make_unique<ShopProfilePage>(services(), router);
        show(*page);
        // The fields are filled from the stored row after construction. Typing before that has
        // finished would race with the fill.
        EXPECT_TRUE(waitFor([&] { return page->isFilled(); }));
        return page;
    }

    ShopProfileData storedProfile()
    {
        // Reads the row itself, not the value the page or the services hold, so it shows what was
        // really written.
        AppDatabase &db = *services().database();
        return onWorker([&db] { return db.shopProfile().select().getSingle(); });
    }

    void storeProfile(const ShopProfileUpdate &update)
    {
        auto store = settings();
        onWorker([store, update] { store->updateShopProfile(update); });
    }

    // Presses "Lưu" and waits until the save ended.
    void pressSave(ShopProfilePage &page)
    {
        page.saveButton()->click();
        // A fatal assertion in a helper leaves just the helper, so after a timeout the calling
        // test carries on. A form that is refused before saving passes this wait at once.
        ASSERT_TRUE(waitFor([&] { return !page.isSaving(); }));
    }
};

TEST_F(ShopProfilePageTest, FillsTheFieldsOnceFromTheStoredRow)
{
    signInAs(StaffRole::owner);
    storeProfile({.name = QStringLiteral("Quán Gió"),
        .address = QStringLiteral("12 Lê Lợi"),
        .phone = QStringLiteral("0909 000 111"),
        .taxCode = QStringLiteral("0123456789"),
        .ownerName = QStringLiteral("Trần Văn Gió"),
        .businessLocation = QStringLiteral("Huế")});
    // The write reaches the watched profile value a little later. Opening the page before that
    // could fill it from the old row.
    ASSERT_TRUE(waitFor(
        [&] { return services().shopProfile()->value()->name == QStringLiteral("Quán Gió"); }));
    auto page = open();
    EXPECT_EQ(page->field(Field::name)->text(), QStringLiteral("Quán Gió"));
    EXPECT_EQ(page->field(Field::address)->text(), QStringLiteral("12 Lê Lợi"));
    EXPECT_EQ(page->field(Field::phone)->text(), QStringLiteral("0909 000 111"));
    EXPECT_EQ(page->field(Field::taxCode)->text(), QStringLiteral("0123456789"));
    EXPECT_EQ(page->field(Field::ownerName)->text(), QStringLiteral("Trần Văn Gió"));
    EXPECT_EQ(page->field(Field::businessLocation)->text(), QStringLiteral("Huế"));
    // The update above left the ledger text out, so the field shows the default text.
    EXPECT_EQ(
        page->field(Field::ledgerText)->text(), SettingsRepository::defaultLedgerTransactionText());

    // A save from elsewhere changes the row, never what is on screen.
    page->field(Field::address)->edit()->setText(QStringLiteral("đang gõ"));
    storeProfile({.name = QStringLiteral("Quán Mới")});
    // Waits until the new name has reached the watched value. Otherwise the checks below could
    // pass simply because the change had not arrived yet.
    ASSERT_TRUE(waitFor(
        [&] { return services().shopProfile()->value()->name == QStringLiteral("Quán Mới"); }));
    EXPECT_EQ(page->field(Field::name)->text(), QStringLiteral("Quán Gió"));
    EXPECT_EQ(page->field(Field::address)->text(), QStringLiteral("đang gõ"));
}

TEST_F(ShopProfilePageTest, EveryFieldStopsAtItsLimitAndCountsUpToIt)
{
    signInAs(StaffRole::owner);
    auto page = open();
    const std::pair<Field, int> limits[]
        = {{Field::name, 100}, {Field::address, 200}, {Field::phone, 30}, {Field::taxCode, 14},
            {Field::businessLocation, 200}, {Field::ownerName, 100}, {Field::ledgerText, 120}};
    for (const auto &[field, limit] : limits) {
        SCOPED_TRACE(limit);
        LimitedTextField *box = page->field(field);
        box->edit()->clear();
        // Real key events, five more than fit: for the name 105 letters are typed, 100 stay and
        // the counter reads "100/100". Letters go into the phone and tax code fields too, so those
        // fields must limit length without filtering characters.
        QTest::keyClicks(box->edit(), QString(limit + 5, u'a'));
        EXPECT_EQ(box->text().size(), limit);
        EXPECT_EQ(box->counterText(), QStringLiteral("%1/%1").arg(limit));
    }
}

// One filled-in form and the errors it should give. Leaving both errors empty means the form is
// expected to save.
struct FormCase
{
    const char *name;
    QString shopName;
    QString taxCode;
    QString nameError {};
    QString taxError {};
};

// CTest lists a case by its name rather than by its bytes.
void PrintTo(const FormCase &c, std::ostream *out)
{
    *out << c.name;
}

class ShopProfileForm : public ShopProfilePageTest, public testing::WithParamInterface<FormCase>
{
};

TEST_P(ShopProfileForm, RefusesBeforeSavingOrSaves)
{
    signInAs(StaffRole::owner);
    auto page = open();
    const FormCase &c = GetParam();
    page->field(Field::name)->setText(c.shopName);
    page->field(Field::taxCode)->setText(c.taxCode);
    // Derived from the expected errors, not from the page, so a form that wrongly saves or wrongly
    // refuses fails one of the branches below.
    const bool valid = c.nameError.isEmpty() && c.taxError.isEmpty();
    pressSave(*page);
    EXPECT_EQ(page->field(Field::name)->errorText(), c.nameError);
    EXPECT_EQ(page->field(Field::taxCode)->errorText(), c.taxError);
    if (valid) {
        // Apart from outer spaces the code is stored as typed: "0123456789-001" keeps its hyphen.
        EXPECT_EQ(storedProfile().taxCode, c.taxCode.trimmed());
        EXPECT_EQ(noticeOf(*page), QStringLiteral("Đã lưu thông tin quán."));
    } else {
        // The name the row holds before any save, so finding it again shows that nothing was
        // written.
        EXPECT_EQ(storedProfile().name, QStringLiteral("Quán cà phê"));
        EXPECT_EQ(noticeOf(*page), QString());
    }
}

// Covers the accepted lengths and their neighbours: 10 + 3 digits pass with or without the hyphen,
// 12 pass, 11 do not, and an empty code is allowed. The "both" case requires the two errors to
// appear together, so checking must not stop at the first.
INSTANTIATE_TEST_SUITE_P(Cases, ShopProfileForm,
    testing::Values(FormCase {"tenAndThreeWithHyphen", QStringLiteral("Quán"),
                        QStringLiteral("0123456789-001")},
        FormCase {"tenAndThree", QStringLiteral("Quán"), QStringLiteral("0123456789001")},
        FormCase {"twelve", QStringLiteral("Quán"), QStringLiteral("012345678901")},
        FormCase {"emptyTaxCode", QStringLiteral("Quán"), QString()},
        FormCase {"eleven", QStringLiteral("Quán"), QStringLiteral("01234567890"), {},
            QStringLiteral("Mã số thuế gồm 10, 12 hoặc 13 chữ số")},
        FormCase {"blankName", QStringLiteral("   "), QStringLiteral("0123456789"),
            QStringLiteral("Tên quán không được để trống")},
        FormCase {"both", QString(), QStringLiteral("12ab"),
            QStringLiteral("Tên quán không được để trống"),
            QStringLiteral("Mã số thuế gồm 10, 12 hoặc 13 chữ số")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ShopProfilePageTest, SavesOnceAsTypedKeepingTheReceiptFooter)
{
    signInAs(StaffRole::manager); // a manager may edit the shop's details too
    // Read before the save, to show later that saving the form leaves the footer alone.
    const QString footer = storedProfile().receiptFooter;
    auto page = open();
    page->field(Field::name)->setText(QStringLiteral("  Quán Mây  "));
    page->field(Field::ledgerText)->setText(QString());

    int profileWrites = 0;
    // The page is the context object, so the connection ends with it and the counter runs in the
    // page's thread. Each update of the shop_profile table adds one, and other tables add zero.
    QObject::connect(services().database().get(), &AppDatabase::tablesUpdated, page.get(),
        [&](const TableUpdates &updates) {
            for (const TableUpdate &update : updates)
                profileWrites += update.table == QStringLiteral("shop_profile");
        });
    page->saveButton()->click();
    // Checked with no event loop in between, so the flag and the disabled button must be set
    // within the click itself.
    EXPECT_TRUE(page->isSaving());
    EXPECT_FALSE(page->saveButton()->isEnabled());
    // Calling save() directly gets past the disabled button, so the page has to refuse a second
    // run by itself.
    page->save(); // a second press while the first runs
    page->saveButton()->click();
    ASSERT_TRUE(waitFor([&] { return !page->isSaving(); }));
    EXPECT_TRUE(page->saveButton()->isEnabled());
    ASSERT_TRUE(waitFor([&] { return profileWrites > 0; }));
    // Delivers notices still queued, so that a second write would be counted before the total is
    // compared with 1.
    QCoreApplication::processEvents();
    EXPECT_EQ(profileWrites, 1);

    const ShopProfileData row = storedProfile();
    EXPECT_EQ(row.name, QStringLiteral("Quán Mây"));
    // The ledger field was emptied, and an empty text is stored as the default.
    EXPECT_EQ(row.ledgerTransactionText, SettingsRepository::defaultLedgerTransactionText());
    EXPECT_EQ(row.receiptFooter, footer);
    EXPECT_EQ(noticeOf(*page), QStringLiteral("Đã lưu thông tin quán."));
    // The screen stays, with what was typed.
    EXPECT_EQ(page->field(Field::name)->text(), QStringLiteral("  Quán Mây  "));

    // Opening the screen again shows the default ledger text that was stored.
    auto again = open();
    EXPECT_EQ(again->field(Field::ledgerText)->text(),
        SettingsRepository::defaultLedgerTransactionText());
}

TEST_F(ShopProfilePageTest, AStoreRefusalShowsUnchangedAndKeepsTheFields)
{
    signInAs(StaffRole::cashier); // the router keeps a cashier out; the store refuses anyway
    auto page = open();
    page->field(Field::name)->setText(QStringLiteral("Quán Lạ"));
    pressSave(*page);
    EXPECT_EQ(noticeOf(*page), QStringLiteral("Bạn không có quyền thực hiện thao tác này."));
    EXPECT_EQ(page->field(Field::name)->text(), QStringLiteral("Quán Lạ"));
    EXPECT_TRUE(page->saveButton()->isEnabled());
    EXPECT_EQ(storedProfile().name, QStringLiteral("Quán cà phê"));
}

// Enter in any field saves the form, as Enter saves a dialog: "Lưu" may be many Tabs away.
TEST_F(ShopProfilePageTest, EnterInAFieldSaves)
{
    signInAs(StaffRole::owner);
    auto page = open();
    ASSERT_TRUE(
        typeOverAndPressEnter(page->field(Field::address)->edit(), QStringLiteral("12 Hang Bac")));
    // The row can change before the page learns that its save ended, so the notice is read only
    // after the second wait.
    ASSERT_TRUE(waitFor([&] { return storedProfile().address == QStringLiteral("12 Hang Bac"); }))
        << "Enter in the field did not save: " << noticeOf(*page).toStdString();
    ASSERT_TRUE(waitFor([&] { return !page->isSaving(); }));
    EXPECT_EQ(noticeOf(*page), QStringLiteral("Đã lưu thông tin quán."));
}

// A refusal answers what was typed: once the field reads right it is gone before anything is
// pressed, the field's red frame with it, and Enter checks again and saves.
TEST_F(ShopProfilePageTest, ARefusalGoesOnceTheFieldIsTypedRight)
{
    signInAs(StaffRole::owner);
    auto page = open();
    page->activateWindow();
    // Key presses go to the focused widget of the active window, so typing has to wait for
    // activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    LimitedTextField *taxCode = page->field(Field::taxCode);
    taxCode->edit()->setFocus(Qt::TabFocusReason);
    // The first digits replace the old content and leave the cursor at the end. The later "56789"
    // therefore extends "01234" to "0123456789", which has the ten digits the check accepts.
    taxCode->edit()->selectAll();
    typeOnKeyboard(QStringLiteral("01234"));
    pressKey(Qt::Key_Return);
    const QString refusal = QStringLiteral("Mã số thuế gồm 10, 12 hoặc 13 chữ số");
    ASSERT_EQ(taxCode->errorText().toStdString(), refusal.toStdString());
    ASSERT_TRUE(visibleTexts(*page).contains(refusal));
    ASSERT_TRUE(taxCode->edit()->property("invalid").toBool());

    typeOnKeyboard(QStringLiteral("56789"));
    EXPECT_EQ(taxCode->errorText().toStdString(), "") << "the refusal stayed after the fix";
    EXPECT_FALSE(visibleTexts(*page).contains(refusal));
    EXPECT_FALSE(taxCode->edit()->property("invalid").toBool());

    pressKey(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return storedProfile().taxCode == QStringLiteral("0123456789"); }))
        << "Enter did not save: " << noticeOf(*page).toStdString();
    ASSERT_TRUE(waitFor([&] { return !page->isSaving(); }));
}

} // namespace
