// The order history on a busy year, timed against plain SQLite and Qt's own list.
//
// Workload: a shop file with 365 days of a busy café ending today: 150,000 orders (most paid,
// one in fifty voided, the last few still open), at tables, to take away and for delivery. A
// manager opens the history on the whole year. On it:
// - the read the history's live list runs (OrderRepository::history of the year, every status);
//   floor: the plain select of the same rows, every column read, on a connection of its own;
// - the live list's updates on the shown year, each followed by the next painted frame: a new
//   order on top (a sale elsewhere) and an order paid in place; floor: the frame alone;
// - scrolling: the list view at 1024 × 600 painted at 200 places spread over the year with the
//   history's row painter; floor: a QListView over a QStringListModel of the same titles with
//   Qt's own painter, painted at the same places.
// Each is run several times after warm-up runs; medians and ratios are reported.

#include "bench_support.h"
#include "plain_sqlite.h"
#include "data/db/app_database.h"
#include "data/repositories/order_repository.h"
#include "domain/date_texts.h"
#include "features/history/history_model.h"

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QStringListModel>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

using namespace Qt::StringLiterals;
using SteadyClock = std::chrono::steady_clock;

constexpr int kDays = 365;
constexpr int kOrders = 150'000;

double medianMicros(int warmUp, int runs, const std::function<void()> &run)
{
    for (int i = 0; i < warmUp; ++i)
        run();
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = SteadyClock::now();
        run();
        times.push_back(std::chrono::duration<double, std::micro>(SteadyClock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void writeYear(RawConnection &raw, QDate lastDay)
{
    raw.exec("BEGIN");
    raw.exec("INSERT INTO dining_tables (id, label) VALUES (1, 'Bàn 1'), (2, 'Bàn 2'), "
             "(3, 'Sân vườn 3')");
    Statement order(raw.handle(),
        "INSERT INTO orders (business_date, code, table_id, status, subtotal_vnd, total_vnd, "
        "created_at, paid_at, payment_method, cash_received_vnd, void_reason, created_by, "
        "created_by_name, channel, delivery_app) VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?6, ?7, ?8, ?9, "
        "?10, 2, 'Quản lý Minh', ?11, ?12)");
    std::mt19937 random(20261214);
    const QDate first = lastDay.addDays(-(kDays - 1));
    for (int d = 0; d < kDays; ++d) {
        const QDate day = first.addDays(d);
        const int count = int(qint64(kOrders) * (d + 1) / kDays - qint64(kOrders) * d / kDays);
        for (int code = 1; code <= count; ++code) {
            const qint64 at = QDateTime(day, QTime(7, 0)).toSecsSinceEpoch() + code * 30;
            const qint64 total = 20'000 + qint64(random() % 200) * 1'000;
            const bool last = d == kDays - 1 && code > count - 5;
            const int status = last ? 0 : (random() % 50 == 0 ? 2 : 1);
            const int channel = int(random() % 3);
            order.bind(1, ymd(day)).bind(2, code).bind(4, status).bind(5, total).bind(6, at);
            channel == 0 ? order.bind(3, qint64(1 + random() % 3)) : order.bindNull(3);
            const int method = int(random() % 5);
            if (status == 0) {
                order.bindNull(7).bindNull(8).bindNull(9);
            } else {
                order.bind(7, at + 600).bind(8, method);
                method == 0 ? order.bind(9, total + 50'000) : order.bindNull(9);
            }
            status == 2 ? order.bind(10, u"Khách đổi ý"_s) : order.bindNull(10);
            order.bind(11, channel);
            channel == 2 ? order.bind(12, u"GrabFood"_s) : order.bindNull(12);
            order.run();
        }
    }
    raw.exec("COMMIT");
}

// Paints the view's viewport at `places` scroll positions; returns the median per frame.
double scrollFrame(QListView &view, const std::vector<int> &rows)
{
    QImage frame(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    std::size_t next = 0;
    return medianMicros(10, int(rows.size()), [&] {
        const int row = rows[next++ % rows.size()];
        view.scrollTo(view.model()->index(row, 0), QAbstractItemView::PositionAtTop);
        QPainter painter(&frame);
        view.viewport()->render(&painter);
    });
}

QListView *listView(QAbstractItemModel *model)
{
    auto *view = new QListView;
    view->setModel(model);
    view->setUniformItemSizes(true);
    view->setLayoutMode(QListView::SinglePass);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->resize(1024, 600);
    view->show();
    return view;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const SchemaDatabase file;
    const std::unique_ptr<AppDatabase> &db = file.db;
    RawConnection raw(file.path);
    const QDateTime now = QDateTime::currentDateTime();
    const auto generating = SteadyClock::now();
    writeYear(raw, now.date());
    const double generated = std::chrono::duration<double>(SteadyClock::now() - generating).count();

    const Actor manager(2, u"Quản lý Minh"_s, StaffRole::manager);
    const OrderRepository orders(StoreContext(*db, [now] { return now; }, [manager] {
        return std::optional(manager);
    }));
    const QString from = ymd(now.date().addDays(-(kDays - 1)));
    const QString to = ymd(now.date());

    QList<CafeOrder> year;
    const double read = medianMicros(1, 5, [&] { year = orders.history(from, std::nullopt, to); });
    Statement plain(raw.handle(),
        "SELECT * FROM orders WHERE business_date BETWEEN ?1 AND ?2 ORDER BY created_at DESC");
    const double readFloor = medianMicros(1, 5, [&] {
        plain.bind(1, from).bind(2, to);
        qint64 sink = 0;
        while (plain.next())
            sink += plain.integer(0) + plain.text(1).size();
        if (sink == 0)
            std::puts("");
    });

    HistoryModel model;
    model.setTableLabels({{1, u"Bàn 1"_s}, {2, u"Bàn 2"_s}, {3, u"Sân vườn 3"_s}});
    model.setRows(year);
    QListView *history = listView(&model);
    history->setItemDelegate(new HistoryDelegate(history));
    QStringList titles;
    titles.reserve(year.size());
    for (int row = 0; row < model.rowCount(); ++row)
        titles << model.index(row).data().toString();
    QStringListModel plainTitles(titles);
    QListView *floorView = listView(&plainTitles);
    std::vector<int> places;
    for (int i = 0; i < 200; ++i)
        places.push_back(int(qint64(i) * (year.size() - 20) / 200));
    const double frame = scrollFrame(*history, places);
    const double frameFloor = scrollFrame(*floorView, places);

    // Updates as the live list brings them, each followed by the next frame on screen.
    QImage image(history->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    auto paint = [&] {
        history->doItemsLayout();
        QPainter painter(&image);
        history->viewport()->render(&painter);
    };
    QList<CafeOrder> withNew = year;
    CafeOrder fresh = year.first();
    fresh.id = year.size() + 1;
    fresh.code += 1;
    withNew.prepend(fresh);
    QList<CafeOrder> withPaid = year;
    withPaid[0].status = OrderStatus::paid;
    bool flip = false;
    const double arrival = medianMicros(2, 10, [&] {
        model.setRows((flip = !flip) ? withNew : year);
        paint();
    });
    const double payment = medianMicros(2, 10, [&] {
        model.setRows((flip = !flip) ? withPaid : year);
        paint();
    });
    const double paintFloor = medianMicros(2, 10, paint);

    std::printf("history_list: %d orders over %d days written in %.1f s\n", kOrders, kDays, generated);
    std::printf("  history() of the year (%lld orders): median %.0f ms; floor (plain select) %.0f ms; "
                "ratio %.2fx\n",
        static_cast<long long>(year.size()), read / 1000, readFloor / 1000, read / readFloor);
    std::printf("  a new order on top of the shown year, then the next frame: median %.2f ms; floor "
                "(laying out and painting the frame alone) %.2f ms; ratio %.2fx\n",
        arrival / 1000, paintFloor / 1000, arrival / paintFloor);
    std::printf("  an order of the shown year paid in place, then the next frame: median %.2f ms; "
                "floor (the frame alone) %.2f ms; ratio %.2fx\n",
        payment / 1000, paintFloor / 1000, payment / paintFloor);
    std::printf("  one frame of the scrolled list at 1024x600: median %.2f ms; floor (QStringListModel, "
                "Qt's painter) %.2f ms; ratio %.2fx\n",
        frame / 1000, frameFloor / 1000, frame / frameFloor);
    delete history;
    delete floorView;
    return 0;
}
