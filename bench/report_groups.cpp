// The report request of the reports screen, timed on a shop database file that holds a busy
// café's year.
//
// Workload (fixed seed): 2025, 400 paid and 8 voided orders a day (146,000 and 2,920), 1 to 6
// lines per order (mean 3); 120 active products in 12 categories plus 10 hidden; 25 tables, 3
// inactive; dine-in 60 %, take-away 30 %, delivery 10 % through three apps; cash 55 %,
// transfer 25 %, card 8 %, e-wallet 10 %, other 2 %; 15 % discounted; 2 shifts a day; 12
// vouchers a day (2 % voided), the money book started on 2024-12-01; stock tracked from
// 2025-01-01 with 60 ingredients, 3-line recipes for 100 products (one sale movement per
// recipe line sold), 5 receipts and 1 waste a day, 52 weekly counts of 60 lines.
//
// Timed: ReportRepository::groups (load and all 36 tables) for one day, one month and the
// whole year. Floor, measured in the same run on the same file: plain prepared SQLite
// statements reading the same rows (orders, lines, shifts with their orders, vouchers,
// movements of the range) into plain structs. Reports each time, its floor and the ratio,
// and the peak resident memory of the reports' runs (and, apart, of the floor's).
//
// DayReportGroups: the same year with a receipt a day and every tenth waste reversed;
// the groups of one day against that day's floor, and the day's reversals paired with their
// receipts against the same pairing over the whole ledger.

#include "busy_year.h"
#include "bench_support.h"
#include "plain_sqlite.h"
#include "data/db/app_database.h"
#include "data/db/sqlite_executor.h"
#include "data/reports/report_groups.h"
#include "data/reports/report_repository.h"
#include "domain/date_texts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace Qt::StringLiterals;
using SteadyClock = std::chrono::steady_clock;

using namespace busy_year;

// ---- The floor: the same rows by plain prepared statements into plain structs

struct PlainOrder
{
    qint64 id, code, table, status, subtotal, total, created, paid, method, shift, channel;
    QString date, paidBy, app, reason;
};
struct PlainLine
{
    qint64 order, product, qty, total;
    QString name, category;
};
struct PlainVoucher
{
    qint64 id, kind, amount, category, source, created;
    QString date;
};
struct PlainMovement
{
    qint64 id, ingredient, kind, qty, value, created, order, product;
    QString date;
};

struct FloorRows
{
    std::vector<PlainOrder> orders, shiftOrders;
    std::vector<PlainLine> lines;
    std::vector<PlainVoucher> vouchers;
    std::vector<PlainMovement> movements;
    qint64 shifts = 0;
};

FloorRows readFloor(RawConnection &c, const QString &from, const QString &to)
{
    FloorRows rows;
    const auto readOrders = [](Statement &s, std::vector<PlainOrder> &out) {
        while (s.next())
            out.push_back({s.integer(0), s.integer(1), s.integer(2), s.integer(3), s.integer(4),
                s.integer(5), s.integer(6), s.integer(7), s.integer(8), s.integer(9),
                s.integer(10), s.text(11), s.text(12), s.text(13), s.text(14)});
    };
    static const char *columns = "SELECT id, code, table_id, status, subtotal_vnd, total_vnd, "
                                 "created_at, paid_at, payment_method, shift_id, channel, "
                                 "business_date, paid_by_name, delivery_app, discount_reason "
                                 "FROM orders ";
    Statement orders(c.handle(),
        (std::string(columns) + "WHERE status IN (1, 2) AND business_date BETWEEN ?1 AND ?2 "
                                "ORDER BY created_at, id")
            .c_str());
    orders.bind(1, from).bind(2, to);
    readOrders(orders, rows.orders);

    Statement lines(c.handle(),
        "SELECT i.order_id, i.product_id, i.quantity, i.line_total_vnd, i.product_name_snapshot, "
        "c.name FROM order_items i JOIN orders o ON o.id = i.order_id LEFT JOIN products p ON "
        "p.id = i.product_id LEFT JOIN categories c ON c.id = p.category_id WHERE o.status = 1 "
        "AND o.business_date BETWEEN ?1 AND ?2 ORDER BY i.id");
    lines.bind(1, from).bind(2, to);
    while (lines.next())
        rows.lines.push_back({lines.integer(0), lines.integer(1), lines.integer(2),
            lines.integer(3), lines.text(4), lines.text(5)});

    const qint64 start = secondsAt(QDate::fromString(from, Qt::ISODate), 0);
    const qint64 end = secondsAt(QDate::fromString(to, Qt::ISODate).addDays(1), 0);
    Statement shifts(c.handle(), "SELECT id FROM shifts WHERE opened_at >= ?1 AND opened_at < ?2");
    shifts.bind(1, start).bind(2, end);
    while (shifts.next())
        ++rows.shifts;
    Statement ofShifts(c.handle(),
        (std::string(columns) + "WHERE status IN (1, 2) AND shift_id IN (SELECT id FROM shifts "
                                "WHERE opened_at >= ?1 AND opened_at < ?2) ORDER BY id")
            .c_str());
    ofShifts.bind(1, start).bind(2, end);
    readOrders(ofShifts, rows.shiftOrders);

    Statement vouchers(c.handle(),
        "SELECT id, kind, amount_vnd, category_id, source, created_at, business_date FROM "
        "money_entries WHERE business_date BETWEEN ?1 AND ?2 ORDER BY business_date, id");
    vouchers.bind(1, from).bind(2, to);
    while (vouchers.next())
        rows.vouchers.push_back({vouchers.integer(0), vouchers.integer(1), vouchers.integer(2),
            vouchers.integer(3), vouchers.integer(4), vouchers.integer(5), vouchers.text(6)});

    Statement movements(c.handle(),
        "SELECT id, ingredient_id, kind, qty, value_vnd, created_at, order_id, product_id, "
        "business_date FROM stock_movements WHERE business_date BETWEEN ?1 AND ?2 ORDER BY id");
    movements.bind(1, from).bind(2, to);
    while (movements.next())
        rows.movements.push_back({movements.integer(0), movements.integer(1),
            movements.integer(2), movements.integer(3), movements.integer(4),
            movements.integer(5), movements.integer(6), movements.integer(7), movements.text(8)});
    return rows;
}

double secondsSince(SteadyClock::time_point start)
{
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// The best of `runs` timings of `work`, in seconds.
template<class F> double best(int runs, F &&work)
{
    double fastest = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto start = SteadyClock::now();
        work();
        fastest = std::min(fastest, secondsSince(start));
    }
    return fastest;
}

double peakRssMiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The floor's rows of a year take hundreds of MiB of their own, so each part's peak is read
// alone: the kernel's high-water mark of resident memory is reset before it (where the
// kernel lets a process do so; else the mark is the process's whole peak).
void resetPeakRss()
{
    malloc_trim(0); // what earlier parts freed leaves the resident set first
    QFile marks(u"/proc/self/clear_refs"_s);
    if (marks.open(QIODevice::WriteOnly))
        marks.write("5");
}

// The high-water mark of resident memory since resetPeakRss(), in MiB.
double peakSinceResetMiB()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return peakRssMiB();
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return peakRssMiB();
}

void BM_ReportGroups(benchmark::State &state)
{
    const std::unique_ptr<QCoreApplication> app = applicationIfNone();

    QTemporaryDir folder;
    const QString path = folder.filePath(AppDatabase::fileName());
    // With KORVANE_BENCH_TRACE set, the year's load (or the day's, or the month's) prints the
    // time from each statement's start to the next one's.
    std::vector<std::pair<SteadyClock::time_point, QString>> trace;
    bool tracing = false;
    auto executor = std::make_unique<SqliteExecutor>(path);
    if (qEnvironmentVariableIsSet("KORVANE_BENCH_TRACE"))
        executor->setTraceHook([&](const QString &sql) {
            if (tracing)
                trace.emplace_back(SteadyClock::now(), sql.left(110));
        });
    const auto db = std::make_unique<AppDatabase>(std::move(executor));
    db->select(u"SELECT 1"_s);

    const auto generating = SteadyClock::now();
    RawConnection raw(path);
    YearWriter year(raw);
    year.write();
    const double generated = secondsSince(generating);
    const double rssBefore = peakRssMiB();

    const ReportRepository reports(StoreContext::internal(*db));
    struct Range
    {
        const char *name;
        QString from, to;
        int runs;
    };
    const std::vector<Range> ranges {{"day", u"2025-06-15"_s, u"2025-06-15"_s, 5},
        {"month", u"2025-06-01"_s, u"2025-06-30"_s, 5},
        {"year", u"2025-01-01"_s, u"2025-12-31"_s, 2}};
    if (qEnvironmentVariableIsSet("KORVANE_BENCH_TRACE")) {
        // KORVANE_BENCH_TRACE=day or =month traces that range instead of the year, after one
        // untraced load of it.
        const QString which = qEnvironmentVariable("KORVANE_BENCH_TRACE");
        const Range &traced = which == u"day"_s ? ranges[0] : which == u"month"_s ? ranges[1] : ranges[2];
        benchmark::DoNotOptimize(reports.loadInput(traced.from, traced.to, InputForm::compact));
        tracing = true;
        const auto start = SteadyClock::now();
        const ReportInput input = reports.loadInput(traced.from, traced.to, InputForm::compact);
        const auto end = SteadyClock::now();
        tracing = false;
        for (std::size_t i = 0; i < trace.size(); ++i) {
            const auto next = i + 1 < trace.size() ? trace[i + 1].first : end;
            std::fprintf(stderr, "%8.1f ms  %s\n",
                std::chrono::duration<double, std::milli>(next - trace[i].first).count(),
                trace[i].second.toUtf8().constData());
        }
        std::fprintf(stderr, "before the first statement %.1f ms\n",
            std::chrono::duration<double, std::milli>(trace.front().first - start).count());
        state.SkipWithError("statement trace only");
        return;
    }
    double reportsPeak = 0, readsPeak = 0, floorPeak = 0;
    for (auto _ : state) {
        double total = 0;
        for (const Range &r : ranges) {
            qsizetype tables = 0;
            resetPeakRss();
            const double groups = best(r.runs, [&] {
                tables = 0;
                for (const ReportGroup &g : reports.groups(r.from, r.to))
                    tables += g.tables.size();
            });
            reportsPeak = std::max(reportsPeak, peakSinceResetMiB());
            // The same request in its two halves: the reads, then the 36 tables.
            double load = 1e9, build = 1e9;
            for (int i = 0; i < r.runs; ++i) {
                resetPeakRss();
                const auto start = SteadyClock::now();
                const ReportInput input = reports.loadInput(r.from, r.to, InputForm::compact);
                load = std::min(load, secondsSince(start));
                readsPeak = std::max(readsPeak, peakSinceResetMiB());
                const auto building = SteadyClock::now();
                benchmark::DoNotOptimize(allGroups(input));
                build = std::min(build, secondsSince(building));
            }
            state.counters[std::string(r.name) + "_load_ms"] = load * 1e3;
            state.counters[std::string(r.name) + "_build_ms"] = build * 1e3;
            std::size_t floorRows = 0;
            resetPeakRss();
            const double floor = best(r.runs, [&] {
                const FloorRows rows = readFloor(raw, r.from, r.to);
                floorRows = rows.orders.size() + rows.lines.size() + rows.movements.size();
            });
            floorPeak = std::max(floorPeak, peakSinceResetMiB());
            total += groups;
            state.counters[std::string(r.name) + "_groups_ms"] = groups * 1e3;
            state.counters[std::string(r.name) + "_floor_ms"] = floor * 1e3;
            state.counters[std::string(r.name) + "_ratio"] = groups / floor;
            std::fprintf(stderr,
                "%-5s groups %8.1f ms (load %.1f, tables %.1f)  floor %8.1f ms  ratio %.2f  "
                "(%zu floor rows, %lld tables)\n",
                r.name, groups * 1e3, load * 1e3, build * 1e3, floor * 1e3, groups / floor,
                floorRows, qint64(tables));
        }
        state.SetIterationTime(total);
    }
    state.counters["generated_s"] = generated;
    state.counters["lines"] = double(year.lines);
    state.counters["movements"] = double(year.movements);
    state.counters["peak_rss_mib"] = reportsPeak;
    std::fprintf(stderr,
        "generated in %.1f s: %lld lines, %lld movements; peak RSS %.0f MiB "
        "(%.0f MiB before the reports, %.0f MiB at the end of their reads; the floor's rows "
        "%.0f MiB)\n",
        generated, qint64(year.lines), qint64(year.movements), reportsPeak, rssBefore, readsPeak,
        floorPeak);
}

// The reversals of a busy year: the first receipt of each day taken back two days after it,
// as a grocer reverses a mistyped receipt, and every tenth waste the day after.
qint64 writeReversals(RawConnection &raw)
{
    raw.exec("BEGIN");
    raw.exec("INSERT INTO stock_movements (ingredient_id, kind, qty, value_vnd, business_date, "
             "created_at, created_by_name, note, reverses_id) SELECT ingredient_id, 7, -qty, "
             "-value_vnd, date(business_date, '+2 days'), created_at + 2 * 86400, 'Quản lý', "
             "'Nhập nhầm', id FROM stock_movements WHERE id IN (SELECT MIN(id) FROM "
             "stock_movements WHERE kind = 1 GROUP BY business_date)");
    raw.exec("INSERT INTO stock_movements (ingredient_id, kind, qty, value_vnd, business_date, "
             "created_at, created_by_name, note, reverses_id) SELECT ingredient_id, 7, -qty, "
             "-value_vnd, date(business_date, '+1 days'), created_at + 86400, 'Quản lý', "
             "'Nhầm', id FROM stock_movements WHERE kind = 4 AND id % 10 = 0");
    raw.exec("COMMIT");
    Statement count(raw.handle(), "SELECT COUNT(*) FROM stock_movements WHERE kind = 7");
    count.next();
    return count.integer(0);
}

// The day's report on a busy year whose ledger holds a year of reversals: the report groups
// of one day against the floor of that day's rows read plainly, and the day's reversals
// paired with their receipts as the report reads them (through the reversals' index) against
// the same pairing over the whole ledger without that index, as it was read before.
void BM_DayReportGroups(benchmark::State &state)
{
    const std::unique_ptr<QCoreApplication> app = applicationIfNone();
    QTemporaryDir folder;
    const QString path = folder.filePath(AppDatabase::fileName());
    const auto db = std::make_unique<AppDatabase>(std::make_unique<SqliteExecutor>(path));
    db->select(u"SELECT 1"_s);
    RawConnection raw(path);
    YearWriter year(raw);
    year.write();
    const qint64 reversals = writeReversals(raw);

    const ReportRepository reports(StoreContext::internal(*db));
    const QString day = u"2025-06-15"_s;
    constexpr int runs = 15;
    Statement bounded(raw.handle(),
        "SELECT r.id FROM stock_movements r JOIN stock_movements m ON m.id = r.reverses_id "
        "WHERE r.kind = 7 AND r.business_date BETWEEN ?1 AND ?2 AND m.kind IN (0, 1)");
    Statement unbounded(raw.handle(),
        "SELECT r.id FROM stock_movements r NOT INDEXED JOIN stock_movements m ON m.id = "
        "r.reverses_id WHERE r.kind = 7 AND m.kind IN (0, 1)");
    const auto pairs = [](Statement &s) {
        qint64 n = 0;
        while (s.next())
            ++n;
        return n;
    };
    for (auto _ : state) {
        const double groups = best(runs, [&] { benchmark::DoNotOptimize(reports.groups(day, day)); });
        const double floor = best(runs, [&] { benchmark::DoNotOptimize(readFloor(raw, day, day)); });
        qint64 dayPairs = 0, allPairs = 0;
        const double ofDay = best(runs, [&] {
            bounded.bind(1, day).bind(2, day);
            dayPairs = pairs(bounded);
        });
        const double ofLedger = best(runs, [&] { allPairs = pairs(unbounded); });
        state.counters["day_groups_ms"] = groups * 1e3;
        state.counters["day_floor_ms"] = floor * 1e3;
        state.counters["day_ratio"] = groups / floor;
        state.counters["day_reversals_ms"] = ofDay * 1e3;
        state.counters["ledger_reversals_ms"] = ofLedger * 1e3;
        state.SetIterationTime(groups);
        std::fprintf(stderr,
            "day   groups %8.1f ms  floor %8.1f ms  ratio %.2f\n"
            "      the day's reversals with their receipts %.3f ms (%lld pairs); every reversal "
            "of the ledger with its receipt, without the index %.1f ms (%lld pairs of %lld "
            "reversals)\n",
            groups * 1e3, floor * 1e3, groups / floor, ofDay * 1e3, qint64(dayPairs),
            ofLedger * 1e3, qint64(allPairs), qint64(reversals));
    }
}

} // namespace

BENCHMARK(BM_ReportGroups)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DayReportGroups)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
