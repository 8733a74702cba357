// The reports screen, off screen.
//
// Timed: RevenueChart of 366 days painted into a 1200 × 260 image (after its animation ended),
// best of 20; floor: the same image filled and 366 plain rectangles painted with QPainter.
// ReportTableView of a year's shift-order table (149,000 rows, 9 columns) from construction to
// its first painted frame at 1920 × 1080; floor: formatting the cells of the rows a frame shows.
// The screen on the busy year of busy_year.h, signed in as a manager, at 1920 × 1080: from a
// change of range (a month, then the year) to the five tabs populated and the first frame of
// the shown tab painted, best of 3; floor: the report data's own time, the same reads on the
// database worker (summary, daily revenue, the 36 tables) from the job's post to its result
// back on the UI thread. Goal: the screen within the floor + 0.3 s. Also printed: the time
// from the last result's arrival on the UI thread to the painted frame (the screen's own part
// of the change, whatever the load does to the reads), and the UI thread's own CPU time over
// the change (building the tabs and painting, and the busy indicator while it waits), each
// best of 3.

#include "busy_year.h"
#include "plain_sqlite.h"
#include "screen_bench_support.h"
#include "services/app_services.h"
#include "app/stack_router.h"
#include "services/store_graph.h"
#include "data/db/app_database.h"
#include "data/device/device_store.h"
#include "data/reports/report_table.h"
#include "domain/date_texts.h"
#include "features/reports/report_table_view.h"
#include "features/reports/reports_page.h"
#include "features/reports/revenue_chart.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <functional>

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

// Two minutes at the most for anything the screen does.
bool spinUntil(const std::function<bool()> &done)
{
    return spinUntilSleeping(done, 120'000);
}

// CPU time of the calling thread, in milliseconds.
double threadCpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Notes when the last result of a job reached the UI thread before the screen settled: every
// result comes back as a queued call, and the screen settles on the last one it waits for.
class ArrivalWatch : public QObject
{
public:
    explicit ArrivalWatch(std::function<bool()> settled)
        : settled_(std::move(settled))
    { }

    std::chrono::steady_clock::time_point lastArrival;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MetaCall && !settled_())
            lastArrival = std::chrono::steady_clock::now();
        return false;
    }

private:
    std::function<bool()> settled_;
};

// The screen from a change of range to populated tabs, against the same reads alone.
int benchScreen(QApplication &app)
{
    QTemporaryDir dir;
    std::unique_ptr<AppServices> services = openedServices(dir.path(), spinUntil);
    if (!services)
        return 1;
    const QString file = QDir(dir.path()).filePath(AppDatabase::fileName());
    qint64 managerId = 0;
    {
        RawConnection raw(file);
        // The year brings its own tables, named as a new shop's are.
        raw.exec("DELETE FROM dining_tables");
        busy_year::YearWriter year(raw);
        year.write();
        managerId = Statement(raw.handle(),
            "INSERT INTO staff_users (display_name, role, pin_hash, pin_salt, pin_iterations, "
            "must_change_pin, created_at, updated_at) VALUES ('Quản lý', 1, 'x', 'x', 1, 0, 0, 0)")
                        .run();
    }
    signInStaff(*services, managerId, &app, spinUntil);
    const std::shared_ptr<AppDatabase> db = services->database();

    StackRouter router([&] { return services->redirectState(); });
    ReportsPage page(*services, router);
    page.resize(1920, 1080);
    page.show();
    if (!spinUntil([&] { return page.isSettled(); })) {
        std::fprintf(stderr, "the reports screen did not settle\n");
        return 1;
    }
    const std::shared_ptr<ReportRepository> reports = services->stores()->reports();
    struct Range
    {
        const char *name;
        DateSelection range;
    };
    const QList<Range> ranges = {{"month", DateSelection::custom(QDate(2025, 6, 1), QDate(2025, 6, 30))},
        {"year", DateSelection::custom(QDate(2025, 1, 1), QDate(2025, 12, 31))}};
    const DateSelection week = DateSelection::custom(QDate(2025, 6, 10), QDate(2025, 6, 16));
    // KORVANE_BENCH_ONLY=month or =year times that range alone.
    const QString only = qEnvironmentVariable("KORVANE_BENCH_ONLY");
    ArrivalWatch arrivals([&] { return page.isSettled(); });
    app.installEventFilter(&arrivals);
    for (const Range &r : ranges) {
        if (!QString::fromLatin1(r.name).contains(only))
            continue;
        double screen = 1e18, floor = 1e18, uiCpu = 1e18, afterData = 1e18;
        for (int run = 0; run < 3; ++run) {
            // Another range in between, so that each change is one the screen has not shown.
            page.setRange(week);
            spinUntil([&] { return page.isSettled(); });

            const double cpuStart = threadCpuMs();
            auto start = std::chrono::steady_clock::now();
            page.setRange(r.range);
            if (!spinUntil([&] { return page.isSettled(); })) {
                std::fprintf(stderr, "the reports screen did not settle\n");
                return 1;
            }
            const QImage frame = page.grab().toImage();
            screen = std::min(screen, msSince(start));
            afterData = std::min(afterData, msSince(arrivals.lastArrival));
            uiCpu = std::min(uiCpu, threadCpuMs() - cpuStart);
            if (page.tablesOf(4).isEmpty() || frame.isNull()) {
                std::fprintf(stderr, "the tabs were not populated\n");
                return 1;
            }

            const QString from = r.range.from(), to = r.range.to();
            bool done = false;
            start = std::chrono::steady_clock::now();
            db->run(
                [reports, from, to] {
                    return std::make_pair(ReportData {reports->summary(from, to),
                                              reports->dailyRevenue(from, to)},
                        reports->groups(from, to));
                },
                &app,
                [&](const std::pair<ReportData, QList<ReportGroup>> &) { done = true; },
                [&](std::exception_ptr) { done = true; });
            spinUntil([&] { return done; });
            floor = std::min(floor, msSince(start));
        }
        std::printf("Screen, range to tabs, %-5s %8.1f ms  floor %8.1f ms  ratio %5.2f  "
                    "over the floor %6.1f ms (goal ≤ 300); from the data's arrival %6.1f ms; "
                    "UI thread busy %6.1f ms\n",
            r.name, screen, floor, screen / floor, screen - floor, afterData, uiCpu);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyTheme(app);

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
    // Shown (off screen), as on the reports screen: a table fits its columns when it shows.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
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
    std::fflush(stdout);
    return benchScreen(app);
}
