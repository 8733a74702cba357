// The kitchen's list of the day (what the open orders, and those paid or voided today, still
// owe the kitchen), which the host reads again at every change to an order, once for its own
// screen and once for every paired machine's, timed on a busy café's year.
//
// Workload: the busy year (busy_year.h: 146,000 paid and 2,920 voided orders, about 3 lines
// each), the moment 2025-12-31 15:00 (that day's 400 paid and 8 voided orders are today's), and
// 6 open orders of 3 lines. Timed: KitchenDebts::owedAt, 200 times.
//
// Floor, measured in the same run on the same file: the same three selects (the orders that
// may owe, their lines, their take-backs) as plain prepared statements stepped to the end.
// Also the floor's selects with the status index in its earlier form (the status alone, the
// void's time not in it), for what the void's time in the index saves each read.
//
// Reports the median per read of each and the ratios.

#include "bench_support.h"
#include "busy_year.h"
#include "data/db/app_database.h"
#include "data/repositories/kitchen_debts.h"
#include "plain_sqlite.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace Qt::StringLiterals;
using SteadyClock = std::chrono::steady_clock;
using namespace busy_year;

constexpr int kReads = 200;
constexpr int kOpenOrders = 6;

const char *const kMayOwe = "(orders.status = ?1 OR orders.paid_at >= ?2 "
                            "OR (orders.status = ?3 AND orders.voided_at >= ?4))";

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template<class F> double medianMicros(int times, F &&body)
{
    std::vector<double> us;
    us.reserve(times);
    for (int i = 0; i < times; ++i) {
        const auto start = SteadyClock::now();
        body();
        us.push_back(std::chrono::duration<double, std::micro>(SteadyClock::now() - start).count());
    }
    return medianOf(us);
}

// The list's three selects, prepared on `raw`, stepped to the end with every column read.
class PlainKitchenReads
{
public:
    PlainKitchenReads(RawConnection &raw, qint64 dayStart)
        : raw_(raw)
        , dayStart_(dayStart)
    {
        const QByteArray where = QByteArray(" WHERE ") + kMayOwe;
        for (const QByteArray &sql : {QByteArray("SELECT orders.* FROM orders") + where,
                 QByteArray("SELECT order_items.* FROM order_items JOIN orders ON orders.id = "
                            "order_items.order_id")
                     + where,
                 QByteArray("SELECT kitchen_cancels.* FROM kitchen_cancels JOIN orders ON "
                            "orders.id = kitchen_cancels.order_id")
                     + where})
            statements_.push_back(raw_.prepare(sql.constData()));
    }
    ~PlainKitchenReads()
    {
        for (sqlite3_stmt *statement : statements_)
            sqlite3_finalize(statement);
    }
    PlainKitchenReads(const PlainKitchenReads &) = delete;
    PlainKitchenReads &operator=(const PlainKitchenReads &) = delete;

    qint64 read()
    {
        qint64 rows = 0;
        for (sqlite3_stmt *statement : statements_) {
            sqlite3_bind_int64(statement, 1, 0); // open
            sqlite3_bind_int64(statement, 2, dayStart_);
            sqlite3_bind_int64(statement, 3, 2); // voided
            sqlite3_bind_int64(statement, 4, dayStart_);
            while (sqlite3_step(statement) == SQLITE_ROW) {
                for (int c = 0; c < sqlite3_column_count(statement); ++c)
                    benchmark::DoNotOptimize(sqlite3_column_text(statement, c));
                ++rows;
            }
            sqlite3_reset(statement);
        }
        return rows;
    }

private:
    RawConnection &raw_;
    qint64 dayStart_;
    std::vector<sqlite3_stmt *> statements_;
};

void BM_KitchenList(benchmark::State &state)
{
    const std::unique_ptr<QCoreApplication> app = applicationIfNone();
    QTemporaryDir folder;
    const QString path = folder.filePath(AppDatabase::fileName());
    const auto db = AppDatabase::forFile(path);
    db->select(u"SELECT 1"_s); // the schema, before the year is written beside it

    RawConnection raw(path);
    YearWriter year(raw);
    year.write();
    const QDate lastDay = kFirstDay.addDays(kDays - 1);
    const qint64 dayStart = secondsAt(lastDay, 0);
    {
        raw.exec("BEGIN");
        Statement order(raw.handle(),
            "INSERT INTO orders (business_date, code, status, created_at) VALUES (?1, ?2, 0, ?3)");
        Statement line(raw.handle(),
            "INSERT INTO order_items (order_id, product_id, product_name_snapshot, "
            "unit_price_vnd, quantity, line_total_vnd) VALUES (?1, 1, 'Cà phê đen', 25000, 1, "
            "25000)");
        for (int i = 0; i < kOpenOrders; ++i) {
            const qint64 id = order.bind(1, lastDay.toString(Qt::ISODate))
                                  .bind(2, 9000 + i)
                                  .bind(3, secondsAt(lastDay, 14, 40 + i))
                                  .run();
            for (int l = 0; l < 3; ++l)
                line.bind(1, id).run();
        }
        raw.exec("COMMIT");
    }

    const QDateTime now(lastDay, QTime(15, 0));
    qsizetype owing = 0;
    const double store = medianMicros(kReads, [&] {
        const QList<KitchenPending> pending = KitchenDebts::owedAt(*db, now);
        owing = pending.size();
        benchmark::DoNotOptimize(pending);
    });

    qint64 rows = 0;
    double floor = 0;
    {
        PlainKitchenReads plain(raw, dayStart);
        floor = medianMicros(kReads, [&] { rows = plain.read(); });
    }
    raw.exec("DROP INDEX idx_orders_status");
    raw.exec("CREATE INDEX idx_orders_status ON orders (status)");
    double earlierIndex = 0;
    {
        PlainKitchenReads plain(raw, dayStart);
        earlierIndex = medianMicros(kReads, [&] { benchmark::DoNotOptimize(plain.read()); });
    }

    std::printf("Kitchen list on the busy year at %s (%lld rows read, %lld orders listed as "
                "owing):\n",
        qPrintable(now.toString(Qt::ISODate)), static_cast<long long>(rows),
        static_cast<long long>(owing));
    std::printf("  KitchenDebts::owedAt           median %8.1f µs\n", store);
    std::printf(
        "  floor: plain SQLite, 3 selects median %8.1f µs | ratio %.2f×\n", floor, store / floor);
    std::printf("  the floor with the status index alone (the void's time not in it) median "
                "%8.1f µs | %.1f× the floor\n",
        earlierIndex, earlierIndex / floor);
    for (auto _ : state)
        state.SetIterationTime(store / 1e6);
}

} // namespace

BENCHMARK(BM_KitchenList)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
