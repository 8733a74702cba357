// What a cashier feels on the sales screen, off screen, on a shop file holding a busy year.
//
// Workload: 365 days of paid orders (150,000 orders of 3 lines each, one shift a day), a menu
// of 60 products in one category, an open shift whose summary is followed live (as the shift
// screen does) while the sales screen is shown at 1366×768. Then 500 rounds of: a product tap
// with no order selected (opens a take-away order and adds the line), a second tap on another
// product (adds to the selected order), and "Thanh toán" confirmed in cash.
//
// Timed: from the tap to the cart's model holding the new line; from the confirm click to the
// selection cleared (the cart shows its placeholder).
//
// Floor, in the same run on the same file: the same writes and reads through plain SQLite on a
// connection of its own (insert the order, insert the line, read the order and its lines back;
// update the order as paid and read the open orders back).
//
// Reports median and 99th percentile of each and their ratio to the floor.

#include "plain_sqlite.h"
#include "screen_bench_support.h"

#include "services/app_services.h"
#include "app/stack_router.h"
#include "services/store_graph.h"
#include "data/device/device_store.h"
#include "data/repositories/shift_repository.h"
#include "features/sales/cart_pane.h"
#include "features/sales/payment_dialog.h"
#include "features/sales/sales_page.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {


constexpr int kDays = 365;
constexpr int kOrders = 150'000;
constexpr int kProducts = 60;
constexpr int kRounds = 500;
const QDate kFirstDay(2025, 1, 1);

qint64 secondsAt(QDate day, int hour)
{
    return QDateTime(day, QTime(hour, 0)).toSecsSinceEpoch();
}

// Spins the event loop until `done` holds; false after 20 s.
bool spinUntil(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 20000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}




// The busy year, written through plain SQLite next to the program's own connection.
void writeYear(const QString &file, std::vector<qint64> &productIds, qint64 &staffId)
{
    RawConnection c(file);
    c.exec("BEGIN");
    const qint64 category = Statement(c.handle(), "INSERT INTO categories (name, sort_order) VALUES ('Đồ uống', 0)").run();
    Statement product(c.handle(),
        "INSERT INTO products (category_id, name, price_vnd, sort_order) VALUES (?1, ?2, ?3, ?4)");
    for (int p = 0; p < kProducts; ++p)
        productIds.push_back(product.bind(1, category)
                .bind(2, QStringLiteral("Món %1").arg(p + 1))
                .bind(3, 20000 + 1000 * (p % 40))
                .bind(4, p)
                .run());
    staffId = Statement(c.handle(),
        "INSERT INTO staff_users (display_name, role, pin_hash, pin_salt, pin_iterations, "
        "must_change_pin, created_at, updated_at) VALUES ('Thu ngân', 2, 'x', 'x', 1, 0, 0, 0)")
                  .run();
    Statement shift(c.handle(),
        "INSERT INTO shifts (opened_at, opened_by, opened_by_name, opening_cash_vnd, closed_at, "
        "closed_by, closed_by_name, expected_cash_vnd, counted_cash_vnd, handover_vnd) VALUES "
        "(?1, ?2, 'Thu ngân', 500000, ?3, ?2, 'Thu ngân', 0, 0, 0)");
    for (int d = 0; d < kDays; ++d)
        shift.bind(1, secondsAt(kFirstDay.addDays(d), 6)).bind(2, staffId).bind(3, secondsAt(kFirstDay.addDays(d), 22)).run();
    c.exec("COMMIT");

    Statement order(c.handle(),
        "INSERT INTO orders (business_date, code, status, subtotal_vnd, total_vnd, created_at, "
        "paid_at, payment_method, cash_received_vnd, shift_id, created_by, created_by_name, "
        "paid_by, paid_by_name, channel) VALUES (?1, ?2, 1, ?3, ?3, ?4, ?4, 0, ?3, ?5, ?6, "
        "'Thu ngân', ?6, 'Thu ngân', 1)");
    Statement line(c.handle(),
        "INSERT INTO order_items (order_id, product_id, product_name_snapshot, unit_price_vnd, "
        "quantity, line_total_vnd, kitchen_sent_qty) VALUES (?1, ?2, ?3, ?4, 1, ?4, 1)");
    for (int d = 0; d < kDays; ++d) {
        if (d % 60 == 0)
            c.exec("BEGIN");
        const QDate day = kFirstDay.addDays(d);
        const QString date = day.toString(Qt::ISODate);
        const int count = int(qint64(kOrders) * (d + 1) / kDays - qint64(kOrders) * d / kDays);
        for (int code = 1; code <= count; ++code) {
            qint64 subtotal = 0;
            const int first = (code * 7 + d) % kProducts;
            for (int k = 0; k < 3; ++k)
                subtotal += 20000 + 1000 * (((first + k * 11) % kProducts) % 40);
            const qint64 at = secondsAt(day, 7) + code * 14 * 3600 / count;
            const qint64 id = order.bind(1, date).bind(2, code).bind(3, subtotal).bind(4, at)
                                  .bind(5, d + 1).bind(6, staffId).run();
            for (int k = 0; k < 3; ++k) {
                const int p = (first + k * 11) % kProducts;
                line.bind(1, id).bind(2, productIds[p]).bind(3, QStringLiteral("Món %1").arg(p + 1))
                    .bind(4, 20000 + 1000 * (p % 40)).run();
            }
        }
        if (d % 60 == 59 || d == kDays - 1)
            c.exec("COMMIT");
    }
}

// The floor: the same rows written and read back by plain statements.
struct Floor
{
    std::vector<double> tapNew, tapMore, pay;
};

Floor measureFloor(const QString &file, const std::vector<qint64> &productIds)
{
    RawConnection c(file);
    Statement insertOrder(c.handle(),
        "INSERT INTO orders (business_date, code, created_at, channel) VALUES ('2026-01-01', ?1, 0, 1)");
    Statement insertLine(c.handle(),
        "INSERT INTO order_items (order_id, product_id, product_name_snapshot, unit_price_vnd, "
        "quantity, line_total_vnd) VALUES (?1, ?2, 'Món', 20000, 1, 20000)");
    Statement total(c.handle(), "UPDATE orders SET subtotal_vnd = subtotal_vnd + 20000, total_vnd = total_vnd + 20000 WHERE id = ?1");
    Statement readOrder(c.handle(), "SELECT * FROM orders WHERE id = ?1");
    Statement readLines(c.handle(), "SELECT * FROM order_items WHERE order_id = ?1 ORDER BY id");
    Statement paid(c.handle(), "UPDATE orders SET status = 1, paid_at = 0, payment_method = 0 WHERE id = ?1");
    Statement openOrders(c.handle(), "SELECT * FROM orders WHERE status = 0 ORDER BY created_at, id");
    const auto drain = [](Statement &s) {
        while (s.next()) { }
    };
    Floor floor;
    for (int round = 0; round < kRounds; ++round) {
        auto start = SteadyClock::now();
        c.exec("BEGIN");
        const qint64 id = insertOrder.bind(1, 100000 + round).run();
        c.exec("COMMIT");
        c.exec("BEGIN");
        insertLine.bind(1, id).bind(2, productIds[round % kProducts]).run();
        total.bind(1, id).run();
        c.exec("COMMIT");
        drain(readOrder.bind(1, id));
        drain(readLines.bind(1, id));
        floor.tapNew.push_back(ms(SteadyClock::now() - start));

        start = SteadyClock::now();
        c.exec("BEGIN");
        insertLine.bind(1, id).bind(2, productIds[(round + 1) % kProducts]).run();
        total.bind(1, id).run();
        c.exec("COMMIT");
        drain(readOrder.bind(1, id));
        drain(readLines.bind(1, id));
        floor.tapMore.push_back(ms(SteadyClock::now() - start));

        start = SteadyClock::now();
        c.exec("BEGIN");
        paid.bind(1, id).run();
        c.exec("COMMIT");
        drain(openOrders);
        floor.pay.push_back(ms(SteadyClock::now() - start));
    }
    return floor;
}

void report(const char *name, const std::vector<double> &screen, const std::vector<double> &floor)
{
    printRatio(name, "screen", screen, "floor", floor);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyTheme(app);
    QTemporaryDir dir;

    std::unique_ptr<AppServices> services = openedServices(dir.path(), spinUntil);
    if (!services)
        return 1;
    const QString dbFile = QDir(dir.path()).filePath(QStringLiteral("korvane.sqlite"));
    if (!QFileInfo::exists(dbFile)) {
        std::fprintf(stderr, "no database file in %s\n", qPrintable(dir.path()));
        return 1;
    }

    std::vector<qint64> productIds;
    qint64 staffId = 0;
    QElapsedTimer generation;
    generation.start();
    writeYear(dbFile, productIds, staffId);
    std::printf("Busy year written in %.1f s: %d paid orders, %d products\n",
        generation.elapsed() / 1000.0, kOrders, kProducts);

    // Sign the cashier in and open today's shift, as the program would.
    signInStaff(*services, staffId, &app, spinUntil);
    const std::shared_ptr<AppDatabase> db = services->database();
    const std::shared_ptr<ShiftRepository> shifts = services->stores()->shifts();
    std::optional<qint64> shiftId;
    db->run([shifts] { return shifts->open(500000).id; }, &app, [&](qint64 id) { shiftId = id; },
        [](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception &error) {
                std::fprintf(stderr, "shift: %s\n", error.what());
            }
        });
    spinUntil([&] { return shiftId.has_value(); });
    // The shift screen's live summary, open meanwhile.
    const qint64 shift = *shiftId;
    LiveQuery<ShiftSummary> summary(*db, {QStringLiteral("orders"), QStringLiteral("shifts")},
        [shifts, shift] { return shifts->summary(shift); });

    StackRouter router([&] { return services->redirectState(); });
    auto page = std::make_unique<SalesPage>(*services, router);
    page->resize(1366, 768);
    page->show();
    spinUntil([&] { return page->isSettled() && !summary.isLoading(); });
    const QList<Product> menu = page->productModel()->rows();
    if (menu.size() < 2) {
        std::fprintf(stderr, "the menu did not load (%d products shown)\n", int(menu.size()));
        return 1;
    }
    // The generated category sorts first; the sample menu's come after it.
    std::printf("Menu shown: %d products of the first category\n", int(menu.size()));

    CartPane *cart = page->cart();
    const auto linesShown = [cart] {
        return cart->isSettled() ? cart->model()->rowCount() : -1;
    };
    SteadyClock::time_point cleared;
    QObject::connect(&services->selectedOrder(), &SelectedOrderId::changed, &app, [&] {
        if (!services->selectedOrder().value())
            cleared = SteadyClock::now();
    });

    std::vector<double> tapNew, tapMore, pays;
    for (int round = 0; round < kRounds; ++round) {
        const Product first = menu[round % menu.size()];
        const Product second = menu[(round + 1) % menu.size()];

        auto start = SteadyClock::now();
        page->addProduct(first);
        if (!spinUntil([&] { return linesShown() == 1; }))
            return std::fprintf(stderr, "tap %d: no line\n", round), 1;
        tapNew.push_back(ms(SteadyClock::now() - start));

        start = SteadyClock::now();
        page->addProduct(second);
        if (!spinUntil([&] { return linesShown() == 2; }))
            return std::fprintf(stderr, "tap %d: no second line\n", round), 1;
        tapMore.push_back(ms(SteadyClock::now() - start));

        // "Thanh toán": the dialog opens; the confirm click starts the clock; the "Đã thanh
        // toán" dialog that follows is closed.
        SteadyClock::time_point confirmed;
        bool paidShown = false;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *payment = qobject_cast<PaymentDialog *>(modal)) {
                confirmed = SteadyClock::now();
                payment->confirmButton()->click();
                return;
            }
            if (modal && modal->windowTitle() == QStringLiteral("Đã thanh toán")) {
                paidShown = true;
                for (QPushButton *button : modal->findChildren<QPushButton *>())
                    if (button->text() == QStringLiteral("Xong"))
                        button->click();
            }
        });
        poll.start();
        cleared = {};
        cart->pay();
        if (!spinUntil([&] { return paidShown && !services->selectedOrder().value(); }))
            return std::fprintf(stderr, "payment %d did not clear the cart\n", round), 1;
        poll.stop();
        pays.push_back(ms(cleared - confirmed));
    }

    const Floor floor = measureFloor(dbFile, productIds);
    std::printf("Over %d rounds (shift summary followed live):\n", kRounds);
    report("tap, new take-away order", tapNew, floor.tapNew);
    report("tap, selected order", tapMore, floor.tapMore);
    report("Thanh toán → cart cleared", pays, floor.pay);
    page.reset();
    services.reset();
    return 0;
}
