// The reports screen's own drawing, apart from the data it reads.
//
// Timed: RevenueChart of 366 days painted into a 1200 × 260 image (after its animation ended),
// best of 20; floor: the same image filled and 366 plain rectangles painted with QPainter.
// ReportTableView of a year's shift-order table (149,000 rows, 9 columns) from construction to
// its first painted frame at 1920 × 1080; floor: formatting the cells of the rows a frame shows.

#include "data/reports/report_table.h"
#include "domain/date_texts.h"
#include "features/reports/report_table_view.h"
#include "features/reports/revenue_chart.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

template<class F> double best(int runs, F &&work)
{
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, msSince(start));
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QList<DailyRevenue> days;
    for (int i = 0; i < 366; ++i)
        days.append({ymd(QDate(2024, 1, 1).addDays(i)), 400, 9'000'000 + 37'000 * (i % 29)});
    RevenueChart chart(days);
    chart.resize(1200, RevenueChart::kHeight);
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < RevenueChart::kAnimationMs + 100)
        app.processEvents();
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    const double chartMs = best(20, [&] {
        image.fill(Qt::white);
        chart.render(&image);
    });
    const double chartFloor = best(20, [&] {
        image.fill(Qt::white);
        QPainter p(&image);
        for (int i = 0; i < 366; ++i)
            p.fillRect(QRectF(56 + i * 3.1, 20, 6, 200), QColor(0x2A78D6));
    });
    std::printf("RevenueChart 366 days   %7.2f ms  floor %6.2f ms  ratio %5.1f\n", chartMs,
        chartFloor, chartMs / chartFloor);

    ReportTable table;
    table.id = u"shift_orders"_s;
    table.title = u"Danh sách hóa đơn trong ca"_s;
    table.columns = {{u"Ca"_s, ColKind::text}, {u"Số phiếu"_s, ColKind::count},
        {u"Giờ"_s, ColKind::text}, {u"Bàn"_s, ColKind::text}, {u"Trạng thái"_s, ColKind::text},
        {u"Phương thức"_s, ColKind::text}, {u"Tạm tính"_s, ColKind::money},
        {u"Giảm"_s, ColKind::money}, {u"Tổng cộng"_s, ColKind::money}};
    for (qint64 r = 0; r < 149'000; ++r)
        table.rows.append({u"Ca %1"_s.arg(r / 200), r % 400 + 1, u"10:%1"_s.arg(r % 60, 2, 10, QChar(u'0')),
            u"Bàn %1"_s.arg(r % 25 + 1), u"Đã thanh toán"_s, u"Tiền mặt"_s, 64'000 + r % 7 * 1000,
            qint64(0), 64'000 + r % 7 * 1000});
    const auto start = std::chrono::steady_clock::now();
    ReportTableView view(table, true);
    view.resize(1920, 1080);
    QImage frame(view.size(), QImage::Format_ARGB32_Premultiplied);
    view.render(&frame);
    const double firstFrame = msSince(start);
    const double tableFloor = best(5, [&] {
        QStringList texts;
        for (int r = 0; r < ReportTableView::maxVisibleRows; ++r)
            for (int c = 0; c < table.columns.size(); ++c)
                texts.append(formatCell(ReportTable::cellAt(table.rows.at(r), c), table.columns.at(c).kind));
    });
    std::printf("Table of 149,000 rows   %7.2f ms to the first frame  floor %6.3f ms\n", firstFrame,
        tableFloor);
    return 0;
}
