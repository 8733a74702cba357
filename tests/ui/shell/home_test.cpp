/*
 * Checks home on three levels: the tiles worked out from a role and a label set, the warning cards
 * worked out from a struct of inputs, and the page itself over a fixture's services and a router.
 * The first two levels call free functions with tables of cases and build no page. The page tests
 * share a fixture that starts the services, and each signs a person in before it builds the page.
 * What the page reads in the background is waited for, while what must hold at once is checked
 * directly.
 */
#include "app/stack_router.h"
#include "services/paths.h"
#include "features/home/home_page.h"
#include "features/home/home_tiles.h"
#include "features/home/home_warnings.h"
#include "shell_fixture.h"
#include "support/case_names.h"
#include "support/qt_printers.h"
#include "widget_test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Taken from the same label set the test passes to homeTilesFor, so the expected captions follow a
// change of the café's word.
const QString menuWord = LabelSet::cafe().of(LabelKey::menu);

struct TileCase
{
    // Empty stands for no role at all, for which no tiles are expected.
    std::optional<StaffRole> role;
    QStringList captions;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of TileCase
// to name the case in a failure.
void PrintTo(const TileCase &c, std::ostream *out)
{
    *out << caseName(c.role);
}

class HomeTiles : public testing::TestWithParam<TileCase>
{
};

TEST_P(HomeTiles, ShowOnlyTheAreasTheRoleMayOpen)
{
    QStringList captions;
    for (const HomeTile &tile : homeTilesFor(GetParam().role, LabelSet::cafe()))
        captions << tile.caption;
    // Compares whole lists, so a missing tile, an extra one or a changed order each fail.
    EXPECT_EQ(captions, GetParam().captions);
}

INSTANTIATE_TEST_SUITE_P(Roles, HomeTiles,
    testing::Values(TileCase {std::nullopt, {}},
        TileCase {StaffRole::cashier,
            {QStringLiteral("Bán hàng"), QStringLiteral("Ca làm việc"), QStringLiteral("Lịch sử"),
                QStringLiteral("Cài đặt")}},
        TileCase {StaffRole::manager,
            {QStringLiteral("Bán hàng"), menuWord, QStringLiteral("Ca làm việc"),
                QStringLiteral("Kho"), QStringLiteral("Thu chi"), QStringLiteral("Lịch sử"),
                QStringLiteral("Báo cáo"), QStringLiteral("Cài đặt")}},
        TileCase {StaffRole::owner,
            {QStringLiteral("Bán hàng"), menuWord, QStringLiteral("Ca làm việc"),
                QStringLiteral("Kho"), QStringLiteral("Thu chi"), QStringLiteral("Lịch sử"),
                QStringLiteral("Báo cáo"), QStringLiteral("Cài đặt")}}),
    [](const auto &info) { return caseName(info.param.role); });

// A plain TEST can share the name of the parameterized fixture because that one's tests are
// registered under "Roles/HomeTiles".
TEST(HomeTiles, TheMenuTileCarriesTheShopsWordAndOpensTheMenu)
{
    const QList<HomeTile> tiles
        = homeTilesFor(StaffRole::owner, LabelSet::fromTemplate(u"clothing"));
    // Index 1 is the menu tile in the owner's order, right after the first tile, as the table
    // above expects.
    EXPECT_EQ(tiles[1].caption, LabelSet::fromTemplate(u"clothing").of(LabelKey::menu));
    EXPECT_EQ(tiles[1].path, paths::menu);
}

// ---- Warnings

const AutoBackupStatus off {};
// The second flag is all that sets this apart from the overdue status.
const AutoBackupStatus healthy {true, false, std::nullopt};
const AutoBackupStatus overdue {true, true, std::nullopt};
// Overdue as well as in error, so the subtitle test below also proves that the error text wins
// over the overdue text.
const AutoBackupStatus failing {true, true, QStringLiteral("Thư mục không ghi được.")};

struct WarningCase
{
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char *name;
    HomeWarningInputs inputs;
    QStringList titles;
    QStringList buttons; // "" for a card without a button
};

void PrintTo(const WarningCase &c, std::ostream *out)
{
    *out << c.name;
}

class HomeWarnings : public testing::TestWithParam<WarningCase>
{
};

TEST_P(HomeWarnings, ShowWhatTheRoleCanActOn)
{
    QStringList titles;
    QStringList buttons;
    for (const HomeWarning &warning : homeWarningsFor(GetParam().inputs)) {
        titles << warning.title;
        // Adds an entry even for a card without a button, so that both lists stay in step by
        // index. A null QString equals an empty one.
        buttons << warning.buttonText.value_or(QString());
    }
    EXPECT_EQ(titles, GetParam().titles);
    EXPECT_EQ(buttons, GetParam().buttons);
}

const QString trouble = QStringLiteral("Sao lưu tự động đang gặp sự cố");
const QString remind = QStringLiteral("Hãy sao lưu dữ liệu");
const QStringList five = {QStringLiteral("Sữa"), QStringLiteral("Đường"), QStringLiteral("Cà phê"),
    QStringLiteral("Trà"), QStringLiteral("Đá")};

// Must stay below the statuses and strings it copies, as globals in one source file are
// initialized in order of definition. In the manager's row the reminder is due and yet not
// expected: five names give the "5 nguyên liệu" card, and the trouble card has no button.
const WarningCase warningCases[] = {
    {"CashierSeesNothing", {StaffRole::cashier, failing, true, five, LabelSet::cafe()}, {}, {}},
    {"ManagerSeesTroubleWithoutButtonAndLowStock",
        {StaffRole::manager, overdue, true, five, LabelSet::cafe()},
        {trouble, QStringLiteral("5 nguyên liệu sắp hết hoặc đã hết")},
        {QString(), QStringLiteral("Mở kho")}},
    {"OwnerOverdueSeesTroubleAndReminder", {StaffRole::owner, overdue, true, {}, LabelSet::cafe()},
        {trouble, remind}, {QStringLiteral("Kiểm tra"), QStringLiteral("Sao lưu ngay")}},
    {"HealthyBackupsShowNoBackupCard", {StaffRole::owner, healthy, true, {}, LabelSet::cafe()}, {},
        {}},
    {"BackupsOffShowOnlyTheReminder", {StaffRole::owner, off, true, {}, LabelSet::cafe()}, {remind},
        {QStringLiteral("Sao lưu ngay")}},
    {"NoReminderWhenNotDue", {StaffRole::owner, off, false, {}, LabelSet::cafe()}, {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Table, HomeWarnings, testing::ValuesIn(warningCases),
    [](const testing::TestParamInfo<WarningCase> &info) { return std::string(info.param.name); });

TEST(HomeWarnings, TheTroubleCardNamesTheLastErrorOrTheOverdueDays)
{
    // No reminder and no low stock, so the trouble card is the one first() returns; first() must
    // not be called on an empty list.
    HomeWarningInputs in {StaffRole::owner, failing, false, {}, LabelSet::cafe()};
    EXPECT_EQ(homeWarningsFor(in).first().subtitle, QStringLiteral("Lỗi: Thư mục không ghi được."));
    in.autoBackup = overdue;
    EXPECT_EQ(homeWarningsFor(in).first().subtitle,
        QStringLiteral("Đã quá 2 ngày chưa có bản sao lưu tự động thành công."));
}

TEST(HomeWarnings, LowStockNamesTheFourEmptiestIngredients)
{
    // Exactly four names fit without an ellipsis; with the fifth, "Đá" is left out and "…" stands
    // in its place.
    HomeWarningInputs in {StaffRole::manager, off, false, five.mid(0, 4), LabelSet::cafe()};
    EXPECT_EQ(homeWarningsFor(in).first().subtitle, QStringLiteral("Sữa, Đường, Cà phê, Trà"));
    in.lowStock = five;
    EXPECT_EQ(homeWarningsFor(in).first().subtitle, QStringLiteral("Sữa, Đường, Cà phê, Trà…"));
}

// ---- The screen

class HomeScreen : public testing::Test
{
protected:
    HomeScreen()
        : router([this] { return shell.services().redirectState(); })
    {
        shell.startReady();
    }

    // Declared before the router, whose callback reads it, so it is built first and destroyed
    // last.
    ShellFixture shell;
    StackRouter router;
};

TEST_F(HomeScreen, ShowsTheShopNameAndTheTilesOfTheRole)
{
    shell.signedInAs(StaffRole::cashier);
    HomePage home(shell.services(), router);
    // The title changes only once the shop's name has been read, so this waits for that read.
    ASSERT_TRUE(waitFor([&] { return home.title() != QStringLiteral("Korvane"); }));
    EXPECT_EQ(home.title(), QStringLiteral("Quán cà phê"));
    EXPECT_EQ(home.tileCaptions(),
        (QStringList {QStringLiteral("Bán hàng"), QStringLiteral("Ca làm việc"),
            QStringLiteral("Lịch sử"), QStringLiteral("Cài đặt")}));
    // A cashier never starts the reminder or low-stock reads.
    EXPECT_FALSE(home.watchesReminder());
    EXPECT_FALSE(home.readsLowStock());
}

TEST_F(HomeScreen, ATileOpensItsScreenOnTopOfHome)
{
    shell.signedInAs(StaffRole::owner);
    // Puts home at the bottom of the stack, so the check at the end can tell a push from a
    // replacement.
    router.go(paths::home);
    auto *home = qobject_cast<QLabel *>(router.currentScreen()); // no factories: labels
    ASSERT_NE(home, nullptr);
    // Not the router's own screen: it only shares the router, which its tile then drives.
    HomePage page(shell.services(), router);
    QAbstractButton *tile = nullptr;
    for (QAbstractButton *button : page.findChildren<QAbstractButton *>()) {
        if (button->accessibleName() == QStringLiteral("Báo cáo"))
            tile = button;
    }
    ASSERT_NE(tile, nullptr);
    tile->click();
    EXPECT_EQ(router.stackPaths(), (QStringList {paths::home, paths::reports}));
}

TEST_F(HomeScreen, TheOwnerIsRemindedOnceOrdersExist)
{
    shell.signedInAs(StaffRole::owner);
    HomePage home(shell.services(), router);
    // Checked with no wait, so both reads must have started by the time the constructor returns.
    EXPECT_TRUE(home.watchesReminder());
    EXPECT_TRUE(home.readsLowStock());
    AppDatabase &db = *shell.services().database();
    shell.onWorker([&db] {
        // The last argument names the changed table; that is how those watching orders learn of a
        // raw insert.
        db.customInsert(QStringLiteral("INSERT INTO orders (business_date, code, created_at) "
                                       "VALUES ('2026-01-01', 1, 0)"),
            {}, {QStringLiteral("orders")});
    });
    ASSERT_TRUE(waitFor([&] {
        return !home.warnings().isEmpty()
            && home.warnings().first().kind == HomeWarning::Kind::backupReminder;
    }));
}

TEST_F(HomeScreen, TilesGrowWithTheWindowAndStayCentred)
{
    ensureThemed();
    shell.signedInAs(StaffRole::owner);
    HomePage home(shell.services(), router);
    home.show();
    // Maps each tile into the page's coordinates, as a widget's own position is relative to its
    // parent. The order is that of creation, which the indices below rely on.
    const auto tiles = [&home] {
        QList<QRect> shapes;
        for (const QWidget *tile : home.findChildren<QPushButton *>(QStringLiteral("homeTile")))
            shapes << QRect(tile->mapTo(&home, QPoint()), tile->size());
        return shapes;
    };
    const auto bounds = [](const QList<QRect> &shapes) {
        // A null rectangle united with another gives the other, so the start adds nothing to the
        // bounds.
        QRect all;
        for (const QRect &shape : shapes)
            all |= shape;
        return all;
    };
    for (const QSize size : {QSize(1024, 600), QSize(1920, 1080)}) {
        home.resize(size);
        settleLayout(home);
        const QList<QRect> shapes = tiles();
        ASSERT_EQ(shapes.size(), 8);
        const QRect grid = bounds(shapes);
        const std::string at = std::to_string(size.width());
        // Every tile whole on the screen, none below the touch size, all the same.
        EXPECT_TRUE(home.rect().contains(grid)) << at;
        for (const QRect &shape : shapes) {
            EXPECT_EQ(shape.size(), shapes.first().size()) << at;
            EXPECT_GE(shape.width(), 180) << at;
            EXPECT_GE(shape.height(), 140) << at;
            // Integer division rounds down, which the tolerance allows for: a width of 240 gives
            // 186, not 186.67.
            EXPECT_NEAR(shape.height(), shape.width() * 140 / 180, 2) << at << ": the tiles keep their shape";
        }
        // Rows 16 pixels apart, as the columns are.
        EXPECT_EQ(shapes.at(4).top() - shapes.at(0).bottom() - 1, 16) << at;
        // The grid is centred across the window.
        EXPECT_LE(std::abs(grid.left() - (home.width() - grid.right())), 4) << at;
        if (size.width() == 1920) {
            EXPECT_GT(shapes.first().width(), 240) << "tiles grow on a big screen";
            EXPECT_GT(grid.top(), 200) << "and sit in the middle, not in the top corner";
        }
    }
}

// Down and Up on a tile go to the tile below and above it, in the same column; Right goes on
// along the row.
TEST_F(HomeScreen, ArrowsMoveOverTheTilesByRowAndColumn)
{
    ensureThemed();
    shell.signedInAs(StaffRole::owner);
    HomePage home(shell.services(), router);
    home.resize(1024, 600);
    home.show();
    home.activateWindow();
    // QApplication::focusWidget() is null while no window of the program is active, so the checks
    // below depend on this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&home));
    // The tiles are made anew as the shop's name and the reminders are read.
    ASSERT_TRUE(waitFor([&] { return home.title() != QStringLiteral("Korvane"); }));
    QTest::qWait(200);
    settleLayout(home);
    // Gathered only after the waits, since pointers to tiles that are then made anew would dangle.
    const QList<QPushButton *> tiles = home.findChildren<QPushButton *>(QStringLiteral("homeTile"));
    ASSERT_EQ(tiles.size(), 8);
    // Four tiles a row at this size: the sixth is under the second.
    ASSERT_EQ(tiles.at(5)->mapTo(&home, QPoint()).x(), tiles.at(1)->mapTo(&home, QPoint()).x());
    // Starts in the second column, so a Down that merely went to the start of the next row would
    // be caught. With four a row the path is 1, 5, 5, 6, 2.
    tiles.at(1)->setFocus(Qt::TabFocusReason);
    // Sent to the window rather than to a tile, so that Qt itself passes the key to the widget
    // with the focus.
    QTest::keyClick(home.windowHandle(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), tiles.at(5));
    QTest::keyClick(home.windowHandle(), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), tiles.at(5)) << "there is no row below";
    QTest::keyClick(home.windowHandle(), Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), tiles.at(6));
    QTest::keyClick(home.windowHandle(), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), tiles.at(2));
}

TEST_F(HomeScreen, FollowsTheSession)
{
    shell.signedInAs(StaffRole::manager);
    HomePage home(shell.services(), router);
    EXPECT_EQ(home.tileCaptions().size(), 8);
    shell.services().session().lock();
    // No event loop runs between the lock and this check, so the page must drop its tiles as the
    // session changes.
    EXPECT_TRUE(home.tileCaptions().isEmpty());
}

} // namespace
