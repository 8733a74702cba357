/*
 * Checks how a report table is turned into a widget: cell texts by column kind, the totals row,
 * the notes and the text for an empty table. The tests share one sample table whose rows are
 * uneven on purpose, and read the result through the view's model and labels. The last test also
 * saves pictures of a full and an empty table at two window sizes.
 */
#include "features/reports/report_table_model.h"
#include "features/reports/report_table_view.h"
#include "ui/screenshot.h"

#include "domain/money.h"

#include <QDir>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Builds the given number of full rows, each with one cell more than there are columns, then one
// row with a single cell. With 0 the loop does not run, so nothing is divided by zero, but the
// short row is still added; a caller who wants an empty table has to clear the rows.
ReportTable sampleTable(int rows)
{
    ReportTable t;
    t.id = u"revenue_day"_s;
    t.title = u"Doanh thu theo ngày"_s;
    t.columns = {{u"Ngày"_s, ColKind::text}, {u"Số đơn"_s, ColKind::count},
        {u"Doanh thu"_s, ColKind::money}, {u"Tỷ trọng"_s, ColKind::percent},
        {u"Thời gian"_s, ColKind::minutes}};
    // Row 2 of 3, for example, holds 02/03/2025, 2 orders, 250,000, 33.33… percent and 14 minutes.
    for (int i = 1; i <= rows; ++i)
        t.rows.append({u"%1/03/2025"_s.arg(i, 2, 10, QChar(u'0')), qint64(i), qint64(i * 125'000),
            100.0 / rows, qint64(i * 7), u"bỏ qua"_s});
    t.rows.append({u"Thiếu ô"_s});
    // Fixed figures, not the sums of the rows above; the last cell is left empty to test a blank
    // in the totals.
    t.total = ReportRow {u"Tổng"_s, qint64(rows), qint64(3'000'000), 100.0, {}};
    t.notes = {u"Chỉ tính đơn đã thanh toán, theo ngày tạo đơn, sau giảm giá."_s};
    return t;
}

} // namespace

TEST(ReportTableView, ShowsCellsByColumnKindWithABoldTotalsRow)
{
    ReportTableView view(sampleTable(3));
    QTableView *table = view.tableView();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->objectName(), u"report-revenue_day"_s);
    QAbstractItemModel *model = table->model();
    // Three full rows, the short row and the totals row.
    ASSERT_EQ(model->rowCount(), 5);
    ASSERT_EQ(model->columnCount(), 5); // the sixth cell of a row is never shown
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), u"Doanh thu"_s);
    // Model rows count from 0, so row 1 is the sample's second day: 2 × 125,000.
    EXPECT_EQ(model->index(1, 2).data().toString(), Money(250'000).format());
    // 100 / 3 is shown with one decimal and a decimal comma.
    EXPECT_EQ(model->index(1, 3).data().toString(), u"33,3%"_s);
    EXPECT_EQ(model->index(1, 4).data().toString(), u"14 phút"_s);
    // A short row shows blanks in its missing cells.
    EXPECT_EQ(model->index(3, 2).data().toString(), u""_s);
    EXPECT_EQ(model->index(4, 0).data().toString(), u"Tổng"_s);
    // The empty cell in the totals stays blank and is not shown as 0 minutes.
    EXPECT_EQ(model->index(4, 4).data().toString(), u""_s);
    EXPECT_TRUE(model->index(4, 1).data(Qt::FontRole).value<QFont>().bold());
    // An ordinary cell gives no font at all, which leaves the view its own.
    EXPECT_FALSE(model->index(0, 1).data(Qt::FontRole).isValid());
    EXPECT_TRUE(model->index(0, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>()
        & Qt::AlignRight);
    EXPECT_TRUE(model->index(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>()
        & Qt::AlignLeft);
    ASSERT_EQ(view.noteLabels().size(), 1);
    EXPECT_EQ(view.noteLabels().first()->text(), sampleTable(3).notes.first());
    EXPECT_FALSE(view.emptyLabel());
}

TEST(ReportTableView, AnEmptyTableShowsItsEmptyTextAndNotesButNoTotals)
{
    ReportTable t = sampleTable(0);
    // Drops the short row too. The total stays in the data, yet with no rows there is no table to
    // show it in.
    t.rows.clear();
    t.emptyText = u"Chưa có ca nào trong khoảng này."_s;
    ReportTableView view(t, false);
    EXPECT_FALSE(view.tableView());
    ASSERT_TRUE(view.emptyLabel());
    EXPECT_EQ(view.emptyLabel()->text(), u"Chưa có ca nào trong khoảng này."_s);
    EXPECT_EQ(view.noteLabels().size(), 1);
    bool titleShown = false;
    // Looks through all labels, since the title could be in any of them; it must be missing
    // because the view was built with false.
    for (QLabel *label : view.findChildren<QLabel *>())
        titleShown = titleShown || label->text() == t.title;
    EXPECT_FALSE(titleShown);
}

TEST(ReportTableView, RendersAtSmallAndLargeScreenSizes)
{
    // Deleted with its contents when the test ends, so pictures stay only when the environment
    // variable names another folder.
    QTemporaryDir folder;
    const QString dir = qEnvironmentVariableIsSet("KORVANE_SCREENSHOT_DIR")
        ? qEnvironmentVariable("KORVANE_SCREENSHOT_DIR")
        : folder.path();
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    // The layout hands the view to page, which deletes it.
    layout->addWidget(new ReportTableView(sampleTable(30)));
    ReportTable empty = sampleTable(0);
    empty.rows.clear();
    empty.title = u"Doanh thu theo ca làm việc"_s;
    layout->addWidget(new ReportTableView(empty));
    layout->addStretch();
    for (const QSize size : {QSize(1024, 600), QSize(1920, 1080)}) {
        page.resize(size);
        const QString file = QDir(dir).filePath(
            u"report_table_%1x%2.png"_s.arg(size.width()).arg(size.height()));
        ASSERT_TRUE(saveScreenshot(&page, file));
        // Loading the file again shows that it holds a readable picture and not merely that
        // something was written.
        EXPECT_FALSE(QImage(file).isNull());
    }
}
