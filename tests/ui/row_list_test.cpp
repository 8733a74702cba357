// Lists of rows whose texts wrap: measured again at the width they are shown at, whatever
// changes that width, so rows never overlap, never cut their text and never scroll sideways.

#include "ui/row_list.h"

#include <QFontMetrics>
#include <QListView>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Rows as the program's delegates make them: as wide as the width they are given and as tall
// as their text wrapped at that width.
class WrappingRows : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static int heightAt(const QString &text, const QFont &font, int width)
    {
        return QFontMetrics(font)
                   .boundingRect(QRect(0, 0, width - 16, 10'000), Qt::TextWordWrap, text)
                   .height()
            + 16;
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int width = option.rect.width() > 0 ? option.rect.width() : 300;
        return {width, heightAt(index.data().toString(), option.font, width)};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        painter->drawText(option.rect.adjusted(8, 8, -8, -8), Qt::TextWordWrap, index.data().toString());
    }
};

const QString kLongLine = QStringLiteral(
    "Cà phê sữa đá · Ghi chú: ít đá, nhiều sữa, thêm kem phô mai, mang về cho khách ở bàn số 5");

class RowListTest : public testing::Test
{
protected:
    template<class View = QListView> View *makeList(QWidget *parent)
    {
        auto *list = new View(parent);
        list->setModel(&model);
        list->setItemDelegate(new WrappingRows(list));
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        list->setResizeMode(QListView::Adjust);
        list->setUniformItemSizes(false);
        return list;
    }

    // A list showing all its rows at the top of `page`'s scrolling column.
    QListView *fullHeightListOn(QScrollArea &page)
    {
        page.setWidgetResizable(true);
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        QListView *list = makeList<FullHeightList>(content);
        layout->addWidget(list);
        layout->addStretch(1);
        page.setWidget(content);
        return list;
    }

    static void settle()
    {
        for (int round = 0; round < 5; ++round) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QTest::qWait(5);
        }
    }

    // Checks that every row of `list` is measured at the width it is shown at.
    static void expectRowsFit(const QListView *list, const char *when)
    {
        const int width = list->viewport()->width();
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible()) << when;
        const QAbstractItemModel *m = list->model();
        for (int row = 0; row < m->rowCount(); ++row) {
            const QRect rect = list->visualRect(m->index(row, 0));
            EXPECT_LE(rect.width(), width) << when << ": row " << row << " is wider than the list";
            EXPECT_GE(rect.height(),
                WrappingRows::heightAt(m->index(row, 0).data().toString(), list->font(), width))
                << when << ": row " << row << " cuts its text";
            if (row + 1 < m->rowCount()) {
                EXPECT_FALSE(rect.intersects(list->visualRect(m->index(row + 1, 0))))
                    << when << ": row " << row << " overlaps the next";
            }
        }
    }

    QStringListModel model;
};

TEST_F(RowListTest, RowsAreMeasuredAgainWhenTheScrollBarTakesItsRoom)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    QListView *list = makeList(&window);
    measureRowsAtViewportWidth(list);
    layout->addWidget(list);
    window.resize(320, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Rows come one by one until the list scrolls, as lines come into a cart.
    QStringList rows;
    for (int n = 0; n < 20 && !list->verticalScrollBar()->isVisible(); ++n) {
        rows << kLongLine.left(30 + 7 * n);
        model.setStringList(rows);
        settle();
    }
    ASSERT_TRUE(list->verticalScrollBar()->isVisible());
    expectRowsFit(list, "once the list scrolls");

    // Narrower and wider again, as a window is resized.
    for (const int width : {260, 420, 320}) {
        window.resize(width, 300);
        settle();
        expectRowsFit(list, "after a resize");
    }
}

TEST_F(RowListTest, AListShowingAllRowsIsAsTallAsTheyAreAtItsWidth)
{
    QScrollArea page;
    QListView *list = fullHeightListOn(page);
    page.resize(320, 300);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    const auto expectWhole = [&](const char *when) {
        settle();
        const QAbstractItemModel *m = list->model();
        EXPECT_FALSE(list->verticalScrollBar()->isVisible()) << when;
        const int last = m->rowCount() - 1;
        const int rowsHeight = last < 0 ? 0
                                        : list->visualRect(m->index(last, 0)).bottom() + 1
                - list->visualRect(m->index(0, 0)).top();
        EXPECT_EQ(list->height(), rowsHeight + 2 * list->frameWidth()) << when;
        expectRowsFit(list, when);
    };
    QStringList rows;
    for (int n = 0; n < 12; ++n)
        rows << kLongLine.left(30 + 5 * n);
    model.setStringList(rows);
    expectWhole("filled");
    // The page scrolls, not the list.
    EXPECT_TRUE(page.verticalScrollBar()->isVisible());
    page.resize(260, 300);
    expectWhole("narrower");
    page.resize(500, 300);
    expectWhole("wider");
    model.setStringList(rows.mid(0, 3));
    expectWhole("fewer rows");
    model.setStringList({});
    expectWhole("no rows");
}


// The keyboard moving down a list that shows all its rows, on a page shorter than the list: the
// page scrolls so that the current row stays in sight, row after row.
TEST_F(RowListTest, TheKeyboardsRowStaysInSightOnThePageAroundAListShowingAllRows)
{
    QScrollArea page;
    QListView *list = fullHeightListOn(page);
    page.resize(320, 200);
    QStringList rows;
    for (int n = 0; n < 30; ++n)
        rows << QStringLiteral("Dòng %1").arg(n + 1);
    model.setStringList(rows);
    page.show();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    settle();
    ASSERT_TRUE(page.verticalScrollBar()->isVisible());
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(model.index(0, 0));
    const auto inSight = [&] {
        const QRect shown = list->visualRect(list->currentIndex())
                                .translated(list->viewport()->mapTo(page.viewport(), QPoint()));
        return page.viewport()->rect().contains(shown);
    };
    for (int row = 1; row < 30; ++row) {
        QTest::keyClick(list, Qt::Key_Down);
        ASSERT_EQ(list->currentIndex().row(), row);
        EXPECT_TRUE(inSight()) << "row " << row << " is out of sight";
    }
    QTest::keyClick(list, Qt::Key_Home);
    ASSERT_EQ(list->currentIndex().row(), 0);
    EXPECT_TRUE(inSight()) << "the first row is out of sight";
}
} // namespace

namespace {

// The list follows the model it has now: one given later, or given again, is watched once, and
// the one it had before no longer moves it.
TEST_F(RowListTest, AListShowingAllRowsFollowsTheModelItHasNow)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *list = new FullHeightList;
    list->setItemDelegate(new WrappingRows(list));
    layout->addWidget(list);
    layout->addStretch(1);
    window.resize(320, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QStringListModel first;
    QStringListModel second;
    list->setModel(&first);
    list->setModel(&second);
    list->setModel(&second);
    second.setStringList({QStringLiteral("Một"), QStringLiteral("Hai"), QStringLiteral("Ba")});
    settle();
    const int threeRows = list->height();
    EXPECT_GT(threeRows, 2 * list->frameWidth());
    first.setStringList(QStringList(20, QStringLiteral("Không thuộc danh sách")));
    settle();
    EXPECT_EQ(list->height(), threeRows);
    second.setStringList({QStringLiteral("Một")});
    settle();
    EXPECT_LT(list->height(), threeRows);
}

} // namespace
