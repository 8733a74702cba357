/*
 * Renders the settings, shop profile, labels, audit and staff pages and three staff dialogs to PNG
 * files on a real service graph with the owner signed in. Each test builds a screen, waits until
 * its data has loaded where it loads any, and hands it to capture(), which sizes, saves and reads
 * back the picture. Some screens are first put into an error or edited state so that this state is
 * pictured too. The staff added at the start of the first test also appear on its later pages.
 */
#include "admin/admin_fixture.h"
#include "features/audit/audit_page.h"
#include "features/settings/labels_page.h"
#include "features/settings/limited_text_field.h"
#include "features/settings/settings_page.h"
#include "features/settings/shop_profile_page.h"
#include "features/staff/staff_dialogs.h"
#include "features/staff/staff_page.h"
#include "support/wait_for.h"
#include "ui/new_pin_fields.h"
#include "ui/screenshot.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

// Renders the administration screens to PNG files. Set KORVANE_SCREENSHOT_DIR to keep them for
// a look; otherwise they go to a temporary folder and only their making is checked.
class AdminScreenshots : public AdminFixture
{
protected:
    // An invalid size, which is what {} gives for a QSize, leaves the screen at its own size; the
    // dialogs are captured that way. The ASSERT leaves only this function, so after a failed save
    // the calling test goes on to its next screen.
    void capture(QWidget &screen, const QString &name, QSize size = {1280, 800})
    {
        const QString dir = qEnvironmentVariableIsSet("KORVANE_SCREENSHOT_DIR")
            ? qEnvironmentVariable("KORVANE_SCREENSHOT_DIR")
            : folder.path();
        const QString file = QDir(dir).filePath(name + QStringLiteral(".png"));
        if (size.isValid())
            screen.resize(size);
        ASSERT_TRUE(saveScreenshot(&screen, file));
        // Reading the file back shows that it holds a picture Qt can decode, not merely that
        // something was written.
        EXPECT_FALSE(QImage(file).isNull());
    }

    // Removed with the test object, so pictures saved here last only as long as one test.
    QTemporaryDir folder;
};

TEST_F(AdminScreenshots, EveryScreenOfTheOwner)
{
    signInAs(StaffRole::owner);
    auto store = staff();
    onWorker([store] {
        store->create(QStringLiteral("Hoa"), QStringLiteral("4826"), StaffRole::cashier, true);
        // Minh is created and then deactivated, so the staff page has an inactive person to show
        // beside the active ones.
        const qint64 minh
            = store->create(QStringLiteral("Minh"), QStringLiteral("369258"), StaffRole::manager);
        store->setActive(minh, false);
    });

    SettingsPage hub(services(), router);
    capture(hub, QStringLiteral("admin-settings"));
    expectPersonSees(hub, QStringLiteral("settings"),
        {QStringLiteral("Cài đặt"), QStringLiteral("Nhân viên và bảo mật"), QStringLiteral("Máy in")});

    ShopProfilePage shop(services(), router);
    // The stored profile arrives after the page is built; an earlier capture would picture
    // unfilled fields.
    ASSERT_TRUE(waitFor([&] { return shop.isFilled(); }));
    capture(shop, QStringLiteral("admin-shop-profile"));
    expectPersonSees(shop, QStringLiteral("shop profile"), {QStringLiteral("Thông tin quán")});
    // A name of blanks alone and a tax code of 11 digits are put in before save() so that the next
    // picture shows the form's errors. It is taller, 1200 instead of 800, to give them room.
    shop.field(ShopProfilePage::Field::name)->setText(QStringLiteral("  "));
    shop.field(ShopProfilePage::Field::taxCode)->setText(QStringLiteral("01234567890"));
    shop.save();
    capture(shop, QStringLiteral("admin-shop-profile-errors"), {1280, 1200});

    LabelsPage labels(services(), router);
    ASSERT_TRUE(waitFor([&] { return labels.isLoaded(); }));
    capture(labels, QStringLiteral("admin-labels"));
    expectPersonSees(labels, QStringLiteral("labels"), {QStringLiteral("Tên gọi theo ngành")});
    labels.field(LabelKey::table)->setText(QStringLiteral("  Quầy   số "));
    capture(labels, QStringLiteral("admin-labels-whole"), {1280, 2000});

    AuditPage audit(services(), router);
    ASSERT_TRUE(waitFor([&] { return audit.isSettled(); }));
    capture(audit, QStringLiteral("admin-audit"));
    // The rows wrap within the list's width: it never scrolls sideways.
    expectPersonSees(audit, QStringLiteral("audit"), {QStringLiteral("Nhật ký thao tác")});

    StaffPage staffPage(services(), router);
    // The signed-in owner is in the staff table from the start, so a row for that id tells that
    // the list has loaded.
    ASSERT_TRUE(waitFor([&] { return staffPage.rowOf(me.id) != nullptr; }));
    capture(staffPage, QStringLiteral("admin-staff"));
    expectPersonSees(staffPage, QStringLiteral("staff"),
        {QStringLiteral("Nhân viên và bảo mật"), QStringLiteral("Hoa"), QStringLiteral("Minh")});
}

TEST_F(AdminScreenshots, TheStaffDialogs)
{
    signInAs(StaffRole::owner);
    AddStaffDialog add(nullptr);
    // The name is left empty on purpose: submit() then keeps the dialog's request for a name in
    // view, which the check below looks for.
    add.roleChoice()->setCurrentIndex(1);
    add.pinFields()->pinEdit()->setText(QStringLiteral("1234"));
    add.submit();
    capture(add, QStringLiteral("admin-dialog-add-staff"), {});
    expectPersonSees(add, QStringLiteral("add staff"),
        {QStringLiteral("Thêm nhân viên"), QStringLiteral("Vai trò"), QStringLiteral("Vui lòng nhập tên.")});

    RoleDialog role(nullptr, StaffRole::manager);
    capture(role, QStringLiteral("admin-dialog-role"), {});
    expectPersonSees(role, QStringLiteral("role"), {QStringLiteral("Đổi vai trò"), QStringLiteral("Quản lý")});

    ResetPinDialog reset(nullptr, me);
    capture(reset, QStringLiteral("admin-dialog-reset-pin"), {});
    expectPersonSees(reset, QStringLiteral("reset pin"), {QStringLiteral("Đặt lại PIN cho ")});
}

} // namespace
