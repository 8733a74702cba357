#include "app/stack_router.h"
#include "app/routes.h"
#include "app/screen_catalogue.h"
#include "app/splash_page.h"
#include "features/auth/auth_screens.h"
#include "features/auth/forgot_pin_dialog.h"
#include "features/disclaimer/disclaimer_page.h"
#include "features/settings/disclaimer_dialog.h"
#include "features/sales/sales_page.h"
#include "features/staff/staff_dialogs.h"
#include "shell_fixture.h"
#include "ui/confirm_dialog.h"
#include "ui/date_range_picker.h"
#include "ui/pin_dialog.h"
#include "ui/prompt_text.h"
#include "ui/recovery_code_dialog.h"
#include "widget_test_support.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The smallest till screen the program serves, and the usual large one.
constexpr QSize kSmall(1024, 600);
constexpr QSize kLarge(1920, 1080);

// Whether `widget` moves with the content of a scrolling area below `top` (a list row, a field
// far down a long form): a person scrolls to it.
bool scrollsWithContent(const QWidget *widget, const QWidget *top)
{
    for (const QWidget *parent = widget->parentWidget(); parent && parent != top;
         parent = parent->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea *>(parent))
            return true;
    }
    return false;
}

// The buttons shown on `top` that do not scroll and yet reach out of it: the actions a person
// could not press. Each is named by its text, tooltip or object name.
QStringList actionsOutside(QWidget *top)
{
    QStringList outside;
    const QRect frame = top->rect();
    for (QAbstractButton *button : top->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(top) || scrollsWithContent(button, top))
            continue;
        const QRect shown(button->mapTo(top, QPoint()), button->size());
        if (!frame.contains(shown)) {
            const QString name = !button->text().isEmpty() ? button->text()
                : !button->toolTip().isEmpty()               ? button->toolTip()
                                                             : button->objectName();
            outside << name + QStringLiteral(" at ") + QStringLiteral("%1,%2 %3×%4")
                           .arg(shown.x())
                           .arg(shown.y())
                           .arg(shown.width())
                           .arg(shown.height());
        }
    }
    return outside;
}

// Renders `screen` at both sizes for a person to look at (KORVANE_SCREENSHOT_DIR), then checks
// it at the small size: no wider or taller than the window demands, every action inside.
void expectFitsSmallScreen(QWidget &screen, const QString &name, const QString &folder)
{
    captureScreens(screen, QStringLiteral("fit-") + name, {kLarge, kSmall}, folder);
    const QSize least = screen.minimumSizeHint();
    EXPECT_LE(least.width(), kSmall.width()) << name.toStdString();
    EXPECT_LE(least.height(), kSmall.height()) << name.toStdString();
    const QStringList outside = actionsOutside(&screen);
    EXPECT_TRUE(outside.isEmpty())
        << name.toStdString() << ": " << outside.join(QStringLiteral("; ")).toStdString();
}

// The same for a dialog on a 600-pixel-high screen: within the available height (its body
// scrolls, never its buttons), every action inside.
void expectDialogFits(QDialog *dialog, const QString &name, const QString &folder)
{
    dialog->adjustSize();
    captureScreens(*dialog, QStringLiteral("fit-dialog-") + name, {QSize()}, folder);
    EXPECT_LE(heightOnScreen(dialog, kSmall.height()), kSmall.height()) << name.toStdString();
    EXPECT_LE(dialog->width(), kSmall.width()) << name.toStdString();
    const QStringList outside = actionsOutside(dialog);
    EXPECT_TRUE(outside.isEmpty())
        << name.toStdString() << ": " << outside.join(QStringLiteral("; ")).toStdString();
}

class SmallScreenFit : public testing::Test
{
protected:
    void SetUp() override
    {
        ensureThemed();
        shell.startReady();
    }

    // Opens `open`'s dialog, checks it and closes it.
    void checkModal(const QString &name, const std::function<void()> &open)
    {
        bool seen = false;
        whenModalOpens([&](QDialog *dialog) {
            seen = true;
            expectDialogFits(dialog, name, folder.path());
            dialog->done(QDialog::Rejected);
            dialog->hide();
        });
        open();
        EXPECT_TRUE(seen) << name.toStdString();
    }

    ShellFixture shell;
    QTemporaryDir folder;
};

} // namespace

TEST_F(SmallScreenFit, EveryScreenOfTheRouteTable)
{
    AppServices &services = shell.services();
    StackRouter router([&services] { return services.redirectState(); });
    registerScreens(router, services);
    shell.signedInAs(StaffRole::owner);
    router.resize(kSmall);
    router.show();
    for (const Route &route : routeTable()) {
        if (isStartPage(route.path))
            continue;
        router.go(paths::home);
        if (route.path != paths::home)
            router.push(route.path);
        ASSERT_EQ(router.location(), route.path);
        // Let the screen's first reads arrive, so it shows its content rather than a spinner.
        waitFor([] { return false; }, 150);
        QString name = route.path.mid(1);
        name.replace(u'/', u'-');
        expectFitsSmallScreen(router, name.isEmpty() ? QStringLiteral("home") : name,
            folder.path());
        // Captured once settled, the sales screen shows its products as it does on its own:
        // two columns at the small size, not the one of a grid still catching up.
        if (const auto *sales = router.findChild<SalesPage *>(); sales && route.path == paths::sales) {
            const QListView *grid = sales->productGrid();
            EXPECT_GE(grid->viewport()->width() / grid->gridSize().width(), 2);
        }
    }
}

TEST_F(SmallScreenFit, TheWayIn)
{
    AppServices &services = shell.services();
    SplashPage splash(services);
    expectFitsSmallScreen(splash, QStringLiteral("splash"), folder.path());
    DisclaimerPage disclaimer(services);
    expectFitsSmallScreen(disclaimer, QStringLiteral("disclaimer"), folder.path());
    std::unique_ptr<QWidget> setup(createOwnerSetupScreen(services, [] {}));
    expectFitsSmallScreen(*setup, QStringLiteral("setup-owner"), folder.path());
    // The first screen a new owner fills in shows whole, with room kept for its error lines.
    setup->resize(kSmall);
    settleLayout(*setup);
    const auto expectNoScrolling = [&setup](const char *when) {
        for (const QScrollArea *area : setup->findChildren<QScrollArea *>())
            EXPECT_FALSE(area->verticalScrollBar()->isVisible())
                << "owner setup scrolls " << when << ": " << area->widget()->height() << " in "
                << area->viewport()->height();
    };
    expectNoScrolling("empty");
    QTest::keyClick(setup->findChild<QLineEdit *>(QStringLiteral("ownerName")), Qt::Key_Return);
    settleLayout(*setup);
    expectNoScrolling("with its errors");
    captureScreens(*setup, QStringLiteral("fit-setup-owner-errors"), {kSmall}, folder.path());

    shell.acceptDisclaimer();
    for (const auto &[name, role] : {std::pair("Chủ quán", StaffRole::owner),
             std::pair("Nguyễn Thị Thu Hương Bảo Ngọc", StaffRole::manager),
             std::pair("An", StaffRole::cashier), std::pair("Bình", StaffRole::cashier),
             std::pair("Chi", StaffRole::cashier), std::pair("Dũng", StaffRole::cashier),
             std::pair("Hoa", StaffRole::cashier), std::pair("Khánh", StaffRole::cashier)})
        shell.addStaff(QString::fromUtf8(name), role);
    std::unique_ptr<QWidget> login(createLoginScreen(services));
    waitFor([] { return false; }, 150);
    expectFitsSmallScreen(*login, QStringLiteral("login"), folder.path());
}

TEST_F(SmallScreenFit, EveryDialogOfTheWayInAndOfTheStaff)
{
    const StaffUser owner = shell.signedInAs(StaffRole::owner);
    QWidget screen;
    screen.resize(kSmall);
    screen.show();

    PinDialog pad(
        &screen, [](const QString &, PinCheckDone) {},
        QStringLiteral("Giảm giá 30% trên đơn 12 cần Quản lý hoặc Chủ nhập PIN để duyệt ngay "
                       "tại quầy."),
        QStringLiteral("Duyệt: Nguyễn Thị Thu Hương"));
    expectDialogFits(&pad, QStringLiteral("pin-pad"), folder.path());

    ForgotPinDialog forgot(&screen, {owner, owner}, staffAccessOf(shell.services()));
    expectDialogFits(&forgot, QStringLiteral("forgot-pin"), folder.path());
    for (const auto &[name, kind] : {std::pair("recovery-owner", RecoveryKind::owner),
             std::pair("recovery-backup", RecoveryKind::backup)}) {
        RecoveryCodeDialog code(&screen, QStringLiteral("ABCD-EFGH-JKLM-NPQR-STUV-WXYZ"), kind, {});
        expectDialogFits(&code, QString::fromLatin1(name), folder.path());
    }
    AddStaffDialog add(&screen);
    expectDialogFits(&add, QStringLiteral("add-staff"), folder.path());
    RoleDialog role(&screen, StaffRole::cashier);
    expectDialogFits(&role, QStringLiteral("role"), folder.path());
    ResetPinDialog reset(&screen, owner);
    expectDialogFits(&reset, QStringLiteral("reset-pin"), folder.path());
    DateRangePickerDialog range(&screen, QDate(2026, 12, 1), QDate(2026, 12, 14),
        QDate(2020, 1, 1), QDate(2026, 12, 31));
    expectDialogFits(&range, QStringLiteral("date-range"), folder.path());

    checkModal(QStringLiteral("disclaimer"), [&] { showDisclaimerDialog(&screen); });
    checkModal(QStringLiteral("confirm"), [&] {
        confirmDialog(&screen, Yes::actsOnTheWarning,
            QStringLiteral("Tạo mã khôi phục mới? Mã cũ (nếu có) sẽ không dùng được nữa."));
    });
    checkModal(QStringLiteral("prompt"), [&] {
        promptText(&screen, QStringLiteral("Tên nhân viên"), QStringLiteral("Đổi tên"));
    });
}
