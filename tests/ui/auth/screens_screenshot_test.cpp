/*
 * Shows the sign-in side's pages and dialogs with a small staff in the database, saves a picture
 * of each and checks that it is drawn, and for most of them that the expected words can be seen.
 * Everything happens in one test, in a fixed order, because the PIN change page depends on who is
 * signed in at that moment. The pictures go through `shoot`, which takes its file name from
 * `pathFor`.
 */
#include "auth_fixture.h"
#include "features/auth/approval.h"
#include "features/auth/change_pin_page.h"
#include "features/auth/forgot_pin_dialog.h"
#include "features/auth/login_page.h"
#include "features/auth/owner_setup_page.h"
#include "ui/screenshot.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

// Renders the sign-in side's screens to PNG files. Set KORVANE_SCREENSHOT_DIR to keep them for
// a look; otherwise they go to a temporary folder and are only checked for being drawn.
class AuthScreenshots : public AuthFixture
{
protected:
    // Creates the folder with its parents when needed; an existing one is fine. The name "login"
    // becomes auth_login.png.
    QString pathFor(const QString &name)
    {
        const QString kept = qEnvironmentVariable("KORVANE_SCREENSHOT_DIR");
        const QString folder = kept.isEmpty() ? temp.path() : kept;
        QDir().mkpath(folder);
        return QDir(folder).filePath(QStringLiteral("auth_") + name + QStringLiteral(".png"));
    }

    // An assertion that fails here leaves just this helper, so the remaining screens are still
    // rendered.
    void shoot(QWidget *widget, const QString &name)
    {
        const QString path = pathFor(name);
        ASSERT_TRUE(saveScreenshot(widget, path)) << path.toStdString();
        // The picture is read back from disk. A file that cannot be read gives a null image of
        // width 0 and fails the size checks.
        const QImage image(path);
        EXPECT_GT(image.width(), 200) << name.toStdString();
        EXPECT_GT(image.height(), 150) << name.toStdString();
    }

    // Removed with the fixture, along with the pictures, unless the variable names a folder to
    // keep them in.
    QTemporaryDir temp;
};

TEST_F(AuthScreenshots, RendersEveryScreenAndDialog)
{
    const StaffUser owner = makeOwner(QStringLiteral("Chị Lan"));
    makeStaff(owner, QStringLiteral("Anh Minh"), StaffRole::manager);
    // A name of ten words beside short ones puts the list's layout under strain.
    makeStaff(owner, QStringLiteral("Nguyễn Thị Thu Hương Bảo Ngọc Trâm Anh Diệp Vân"),
        StaffRole::cashier);
    makeStaff(owner, QStringLiteral("Bình"), StaffRole::cashier);
    // The indexes below rely on the rows coming back in the order they were made: 0 the owner, 1
    // the manager, 3 the last cashier.
    const QList<StaffUser> all = db->staffUsers().select().get();

    LoginPage login(access(), session);
    login.resize(1024, 700);
    login.setStaffList(all);
    login.setShopName(QStringLiteral("Quán Mộc"));
    shoot(&login, QStringLiteral("login"));
    expectPersonSees(login, QStringLiteral("login"),
        {QStringLiteral("Quán Mộc"), QStringLiteral("Chị Lan"), QStringLiteral("Anh Minh"),
            QStringLiteral("Chủ quên PIN? Dùng mã khôi phục")});

    // The check does nothing and gives no answer, since no PIN is entered: the pad is just looked
    // at.
    PinDialog pad(
        &screen, [](const QString &, PinCheckDone) {}, QStringLiteral("Nhập mã PIN của bạn."),
        QStringLiteral("Xin chào, Chị Lan"));
    shoot(&pad, QStringLiteral("pin_pad"));
    expectPersonSees(pad, QStringLiteral("pin pad"),
        {QStringLiteral("Xin chào, Chị Lan"), QStringLiteral("Nhập mã PIN của bạn.")});

    ForgotPinDialog forgot(&screen, {owner}, access());
    shoot(&forgot, QStringLiteral("forgot_one_owner"));
    // A second account makes the dialog offer a choice, whose label is among the words expected
    // below.
    ForgotPinDialog forgotMany(&screen, {owner, all.at(1)}, access());
    shoot(&forgotMany, QStringLiteral("forgot_several_owners"));
    expectPersonSees(forgotMany, QStringLiteral("forgot pin"),
        {QStringLiteral("Đặt lại PIN của Chủ"), QStringLiteral("Mã khôi phục (24 ký tự)"),
            QStringLiteral("Tài khoản Chủ")});

    OwnerSetupPage setup(
        access(), session, [](bool) {}, [] {});
    setup.resize(1024, 760);
    shoot(&setup, QStringLiteral("owner_setup"));
    expectPersonSees(setup, QStringLiteral("owner setup"),
        {QStringLiteral("Thiết lập tài khoản Chủ"), QStringLiteral("Tên của bạn"),
            QStringLiteral("Tạo tài khoản Chủ")});

    session.signIn(owner);
    // The owner gives the cashier a new PIN, which is what forces the change at the next sign-in.
    // The row is then read again by id, because the copy in `all` dates from before the reset.
    store->resetPinByOwner(all.at(3).id, QStringLiteral("5937"));
    session.signIn(*store->byId(all.at(3).id));
    ChangePinPage forced(access(), session, nullptr);
    forced.resize(1024, 600);
    shoot(&forced, QStringLiteral("change_pin_forced"));
    expectPersonSees(forced, QStringLiteral("forced change"), {QStringLiteral("Đổi mã PIN")});
    // The same page for the owner, whose PIN was not reset: the change of one's own accord.
    session.signIn(owner);
    ChangePinPage ownAccord(access(), session, nullptr);
    ownAccord.resize(1024, 600);
    shoot(&ownAccord, QStringLiteral("change_pin"));

    // Registered before the chooser opens. Rejecting it after the picture ends the dialog without
    // an approver.
    whenModalOpens([this](QDialog *chooser) {
        shoot(chooser, QStringLiteral("approver_chooser"));
        chooser->reject();
    });
    chooseApprover(
        &screen, QStringLiteral("Giảm giá 30% cần Quản lý/Chủ duyệt."), {all.at(1), owner});
}
