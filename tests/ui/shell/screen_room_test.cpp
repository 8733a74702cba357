// How the back-office screens use the room they get, in the program's real main window at the
// small till's size and on a large screen: lists that give their rows the room and never scroll
// sideways, a floating button that leaves the page's texts readable, report tables that fill
// their frames. Set KORVANE_SCREENSHOT_DIR to keep a picture of each screen.

#include "app/korvane_app.h"
#include "app/stack_router.h"
#include "data/repositories/inventory_repository.h"
#include "data/repositories/menu_repository.h"
#include "data/repositories/order_repository.h"
#include "features/inventory/inventory_page.h"
#include "features/reports/report_table_view.h"
#include "features/reports/reports_page.h"
#include "features/staff/staff_page.h"
#include "services/paths.h"
#include "services/store_graph.h"
#include "main_window.h"
#include "shell_fixture.h"
#include "ui/async_body.h"
#include "ui/screenshot.h"
#include "widget_test_support.h"
#include "window_input.h"

#include <QAbstractScrollArea>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

constexpr QSize kSmall(1024, 600);
constexpr QSize kLarge(1920, 1080);

// The part of `widget` a person sees: clipped by every scroll area around it, in window
// coordinates.
QRect seenPart(const QWidget *widget)
{
    return QRect(inWindow(widget, QPoint()), widget->size())
        .intersected(widget->visibleRegion().boundingRect().translated(inWindow(widget, QPoint())));
}

class ScreenRoomTest : public testing::TestWithParam<QSize>
{
protected:
    void SetUp() override
    {
        window = showMainWindow(shell, GetParam(), StaffRole::owner);
        ASSERT_NE(window, nullptr);
    }

    void TearDown() override { window.reset(); }

    template<class Page> Page &open(const QString &path)
    {
        window->router().push(path);
        auto *page = qobject_cast<Page *>(window->router().currentScreen());
        if (!page)
            throw std::runtime_error("the screen did not open");
        settleLayout(*window);
        return *page;
    }

    // Keeps a picture of the window as it stands, named after the size and `state`.
    void picture(const QString &state)
    {
        settleLayout(*window);
        const QString file = QDir(screenshotFolder(pictures.path()))
                                 .filePath(QStringLiteral("room-%1x%2-%3.png")
                                         .arg(GetParam().width())
                                         .arg(GetParam().height())
                                         .arg(state));
        ASSERT_TRUE(saveScreenshot(window.get(), file));
    }

    bool small() const { return GetParam() == kSmall; }

    ShellFixture shell;
    std::unique_ptr<KorvaneApp> window;
    QTemporaryDir pictures;
};

TEST_P(ScreenRoomTest, TheStockListGivesItsRowsTheRoomAndNeverScrollsSideways)
{
    const std::shared_ptr<InventoryRepository> stock = shell.services().stores()->inventory();
    shell.onWorker([stock] {
        const QStringList units {QStringLiteral("g"), QStringLiteral("ml"), QStringLiteral("cái")};
        for (int n = 1; n <= 28; ++n) {
            const qint64 id = stock->addIngredient(
                QStringLiteral("Nguyên liệu pha chế số %1").arg(n), units.at(n % 3), 500);
            if (n % 4 != 0)
                stock->addOpening(id, 100 * n, 2500 * n, std::nullopt, QString());
        }
    });
    auto &page = open<InventoryPage>(paths::inventory);
    QListView *list = page.list();
    ASSERT_TRUE(waitFor([&] { return list->model()->rowCount() == 28 && list->isVisible(); }));
    settleLayout(*window);
    picture(QStringLiteral("stock"));

    // No row is wider than the list, and the list shows no sideways scroll bar.
    const auto expectRowsWithinWidth = [&](const char *when) {
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible()) << when;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            EXPECT_LE(list->visualRect(list->model()->index(row, 0)).right(),
                list->viewport()->rect().right())
                << when << ": row " << row << " is wider than the list";
    };
    expectRowsWithinWidth("opened");

    // Scrolled by the wheel over the list until the last ingredient shows, the rows have the
    // tab's height to themselves.
    const QModelIndex lastRow = list->model()->index(27, 0);
    const auto shownRows = [&] {
        int shown = 0;
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QRect rect = list->visualRect(list->model()->index(row, 0));
            const QRect inWin(inWindow(list->viewport(), rect.topLeft()), rect.size());
            if (seenPart(list->viewport()).contains(inWin))
                ++shown;
        }
        return shown;
    };
    QWidget *over = list->viewport();
    for (int notch = 0; notch < 100; ++notch) {
        const QRect rect = list->visualRect(lastRow);
        if (seenPart(over).contains(QRect(inWindow(over, rect.topLeft()), rect.size())))
            break;
        const QRect seen = seenPart(over);
        wheelAt(window.get(), seen.center());
        QCoreApplication::processEvents();
    }
    settleLayout(*window);
    picture(QStringLiteral("stock-scrolled"));
    // A row is about 60 px high: the 600-px window keeps the app bar and the tabs and gives the
    // rest to the rows.
    const int wanted = small() ? 7 : 14;
    EXPECT_GE(shownRows(), wanted) << "the list shows " << shownRows() << " of 28 rows";
    expectRowsWithinWidth("scrolled");

    // The search field's clear button lies inside the field and clears it.
    QLineEdit *search = page.searchField();
    for (int notch = 0; notch < 100 && !reaches(search, search->rect().center()); ++notch)
        wheelAt(window.get(), seenPart(over).center(), false);
    clickAt(search);
    typeText(search, QStringLiteral("số 1"));
    settleLayout(*window);
    QToolButton *clear = nullptr;
    for (QToolButton *button : search->findChildren<QToolButton *>())
        if (button->isVisible())
            clear = button;
    ASSERT_NE(clear, nullptr);
    picture(QStringLiteral("stock-search"));
    EXPECT_TRUE(search->rect().contains(QRect(clear->pos(), clear->size())))
        << "the clear button lies at " << clear->x() << "," << clear->y() << " "
        << clear->width() << "×" << clear->height() << " in a field of " << search->width()
        << "×" << search->height();
    clickAt(clear);
    EXPECT_TRUE(search->text().isEmpty());
}

TEST_P(ScreenRoomTest, TheAddStaffButtonLeavesThePageReadable)
{
    shell.addStaff(QStringLiteral("Nguyễn Thị Thu Hương"), StaffRole::manager);
    shell.addStaff(QStringLiteral("An"), StaffRole::cashier);
    auto &page = open<StaffPage>(paths::staff);
    ASSERT_TRUE(waitFor([&] { return page.listBody()->state() == AsyncBody::State::content; }));
    settleLayout(*window);
    QPushButton *add = page.addButton();
    ASSERT_TRUE(add->isVisible());
    const QRect button(inWindow(add, QPoint()), add->size());

    // Wherever the page is scrolled to, no text shows under the button.
    const auto covered = [&] {
        QStringList texts;
        for (const QLabel *label : page.findChildren<QLabel *>()) {
            if (!label->isVisible() || label->text().isEmpty() || label->window() != window.get())
                continue;
            if (seenPart(label).intersects(button))
                texts << label->text().left(40);
        }
        return texts;
    };
    picture(QStringLiteral("staff"));
    EXPECT_TRUE(covered().isEmpty()) << "at the top: " << covered().join(u" | ").toStdString();
    QWidget *body = nullptr;
    for (QScrollArea *area : page.findChildren<QScrollArea *>())
        if (area->isVisible())
            body = area->viewport();
    ASSERT_NE(body, nullptr);
    for (int notch = 0; notch < 30; ++notch)
        wheelAt(body, body->rect().center());
    QCoreApplication::processEvents();
    picture(QStringLiteral("staff-end"));
    EXPECT_TRUE(covered().isEmpty()) << "at the end: " << covered().join(u" | ").toStdString();
    EXPECT_TRUE(reaches(add, add->rect().center()));
}

TEST_P(ScreenRoomTest, ReportTablesFillTheirFrames)
{
    // A few paid orders this month, so the tables have rows.
    const std::shared_ptr<OrderRepository> orders = shell.services().stores()->orders();
    AppDatabase &db = *shell.services().database();
    shell.onWorker([&db, orders] {
        const auto &p = db.products();
        const QList<Product> products = p.select().get();
        for (int n = 0; n < 3; ++n) {
            const qint64 order = orders->createOrder();
            orders->addItem(order, products.at(n), std::nullopt);
            orders->pay(order, products.at(n).priceVnd, PaymentMethod::cash, 1'000'000);
        }
    });
    auto &page = open<ReportsPage>(paths::reports);
    ASSERT_TRUE(waitFor([&] { return page.isSettled(); }, 30'000));
    settleLayout(*window);
    picture(QStringLiteral("reports"));

    int checked = 0;
    for (ReportTableView *table : page.tablesOf(0)) {
        QTableView *view = table->tableView();
        if (!view || !view->isVisible())
            continue;
        ++checked;
        const QHeaderView *header = view->horizontalHeader();
        int columns = 0;
        for (int c = 0; c < header->count(); ++c)
            columns += header->sectionSize(c);
        // The columns reach across the frame (a pixel of rounding aside), unless they need
        // more room than it has and the table scrolls sideways.
        if (!view->horizontalScrollBar()->isVisible()) {
            EXPECT_GE(columns, view->viewport()->width() - 1)
                << table->table().id.toStdString() << ": columns " << columns << " px in "
                << view->viewport()->width();
        }
        EXPECT_TRUE(view->horizontalScrollBar()->isVisible() || columns <= view->viewport()->width())
            << table->table().id.toStdString() << " scrolls sideways for nothing";
    }
    EXPECT_GT(checked, 2);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScreenRoomTest, testing::Values(kSmall, kLarge),
    [](const testing::TestParamInfo<QSize> &info) {
        return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
    });

} // namespace
