/*
 * Checks the settings hub twice: first as a plain list of entries, then as a live page inside a
 * router. The expected titles come from three constant lists that the parameterised test and the
 * page tests share, and they are compared in order, so adding or moving an entry means updating
 * them here. The page tests sign somebody in first, open the hub through the router, press entries
 * by title, and then read the router's stack or the dialog that opened.
 */
#include "admin/admin_fixture.h"
#include "app/routes.h"
#include "features/settings/open_source_notices_page.h"
#include "features/settings/settings_entries.h"
#include "features/settings/settings_page.h"
#include "support/case_names.h"
#include "support/wait_for.h"

#include <QAbstractButton>
#include <QLabel>

namespace {

// Appended after a role's own screens in the expectations, because these titles close the list for
// every role. They are also the whole list for a cashier and when nobody is signed in.
const QStringList kEveryone = {QStringLiteral("Giới thiệu"), QStringLiteral("Miễn trừ trách nhiệm"),
    QStringLiteral("Giấy phép mã nguồn mở")};
const QStringList kManagerScreens = {QStringLiteral("Thông tin quán"),
    QStringLiteral("Mẫu phiếu in"), QStringLiteral("Danh mục thu chi"), QStringLiteral("Máy in")};
// Repeats the four manager titles, in the same order, in the middle. Together with kEveryone this
// gives 9 + 3 = 12 titles, the total that the test of allSettingsEntries() asserts.
const QStringList kOwnerScreens = {QStringLiteral("Nhật ký thao tác"),
    QStringLiteral("Nhân viên và bảo mật"), QStringLiteral("Thông tin quán"),
    QStringLiteral("Mẫu phiếu in"), QStringLiteral("Danh mục thu chi"), QStringLiteral("Máy in"),
    QStringLiteral("Sao lưu và khôi phục dữ liệu"), QStringLiteral("Máy chủ LAN"),
    QStringLiteral("Tên gọi theo ngành")};

QStringList titlesOf(const QList<SettingsEntry> &entries)
{
    QStringList titles;
    for (const SettingsEntry &entry : entries)
        titles << entry.title;
    return titles;
}

struct HubCase
{
    // Empty stands for nobody signed in.
    std::optional<StaffRole> role;
    QStringList titles;
};

void PrintTo(const HubCase &c, std::ostream *out)
{
    *out << caseName(c.role);
}

class SettingsHubEntries : public testing::TestWithParam<HubCase>
{
};

TEST_P(SettingsHubEntries, ListExactlyWhatTheRoleMayOpen)
{
    // List equality covers order and length too, so an extra, missing or swapped entry fails the
    // case.
    EXPECT_EQ(titlesOf(settingsEntriesFor(GetParam().role)), GetParam().titles);
}

INSTANTIATE_TEST_SUITE_P(Roles, SettingsHubEntries,
    testing::Values(HubCase {StaffRole::cashier, kEveryone},
        HubCase {StaffRole::manager, kManagerScreens + kEveryone},
        HubCase {StaffRole::owner, kOwnerScreens + kEveryone}, HubCase {std::nullopt, kEveryone}),
    [](const auto &info) { return caseName(info.param.role); });

TEST(SettingsHubEntries, ScreensLeadToTheirRoutesAndOnlyTheFirstNineHaveSubtitles)
{
    const QList<SettingsEntry> &all = allSettingsEntries();
    ASSERT_EQ(all.size(), 12);
    for (qsizetype i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].title.toStdString());
        // Ties subtitles to position: indexes 0 to 8 need one, 9 to 11 must have none. Inserting
        // an entry shifts this boundary and the fixed indexes 8, 10 and 11 below.
        EXPECT_EQ(!all[i].subtitle.isEmpty(), i < 9);
        if (all[i].target == SettingsTarget::route) {
            // Looked up for route entries alone, since the others open a dialog or the notices.
            // The assertion guards the dereference that follows.
            const std::optional<Route> route = routeFor(all[i].path);
            ASSERT_TRUE(route.has_value());
            EXPECT_EQ(route->permission, all[i].permission); // the hub and the router agree
        }
    }
    EXPECT_EQ(all[8].subtitle,
        QStringLiteral("Đổi chữ \"món, bàn, bếp…\" cho hợp quán: quần áo, tạp hóa, nhà hàng, spa"));
    EXPECT_EQ(all[10].target, SettingsTarget::disclaimerDialog);
    EXPECT_EQ(all[11].target, SettingsTarget::openSourceNotices);
}

class SettingsPageTest : public AdminFixture
{
protected:
    SettingsPage *openHub()
    {
        // The screen is registered before go() asks for its path. The cast gives null when the
        // current screen is not a SettingsPage, which is why callers assert the result before
        // using it.
        router.registerScreen(
            paths::settings, [this] { return new SettingsPage(services(), router); });
        router.go(paths::settings);
        router.resize(1000, 700);
        router.show();
        return qobject_cast<SettingsPage *>(router.currentScreen());
    }
};

TEST_F(SettingsPageTest, ShowsTheEntriesOfTheSignedInRoleAndFollowsTheSession)
{
    signInAs(StaffRole::manager);
    SettingsPage *hub = openHub();
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->entryTitles(), kManagerScreens + kEveryone);
    EXPECT_EQ(hub->entryButton(QStringLiteral("Nhật ký thao tác")), nullptr);

    // Another person signing in on the same screen sees their own list.
    shell.signIn(shell.addStaff(QStringLiteral("Thu ngân A"), StaffRole::cashier));
    // Reads the same hub object without reopening or waiting, so the page must have rebuilt its
    // list by the time signIn returns.
    EXPECT_EQ(hub->entryTitles(), kEveryone);
}

TEST_F(SettingsPageTest, EntriesOpenOnTopOfTheHub)
{
    signInAs(StaffRole::owner);
    SettingsPage *hub = openHub();
    ASSERT_NE(hub, nullptr);

    hub->entryButton(QStringLiteral("Thông tin quán"))->click();
    EXPECT_EQ(router.stackPaths(), (QStringList {paths::settings, paths::shopProfile}));
    router.back();
    EXPECT_EQ(router.location(), paths::settings);

    hub->entryButton(QStringLiteral("Giới thiệu"))->click();
    EXPECT_EQ(router.stackPaths(), (QStringList {paths::settings, paths::about}));
    router.back();

    hub->entryButton(QStringLiteral("Giấy phép mã nguồn mở"))->click();
    EXPECT_NE(qobject_cast<OpenSourceNoticesPage *>(router.currentScreen()), nullptr);
    // Being able to go back shows that the notices were put on top of the hub instead of replacing
    // it.
    EXPECT_TRUE(router.canGoBack());
}

TEST_F(SettingsPageTest, TheDisclaimerReadsAgainInADialogThatChangesNothing)
{
    signInAs(StaffRole::cashier);
    SettingsPage *hub = openHub();
    ASSERT_NE(hub, nullptr);
    QString title;
    bool listsSections = false;
    // Registered before the click that opens the dialog. The handler also closes the dialog, and
    // the values it captured are compared afterwards.
    whenModalOpens([&](QDialog *dialog) {
        title = dialog->windowTitle();
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            listsSections |= label->text() == QStringLiteral("9. Pháp luật áp dụng");
        findButton(dialog, QStringLiteral("Đóng"))->click();
    });
    hub->entryButton(QStringLiteral("Miễn trừ trách nhiệm"))->click();
    EXPECT_EQ(title, QStringLiteral("Miễn trừ trách nhiệm"));
    EXPECT_TRUE(listsSections);
    EXPECT_EQ(router.location(), paths::settings);
    EXPECT_EQ(services().disclaimerAccepted(), true);
}

} // namespace
