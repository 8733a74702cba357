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
// and the peak resident memory.

#include "plain_sqlite.h"
#include "data/db/app_database.h"
#include "data/db/sqlite_executor.h"
#include "data/reports/report_groups.h"
#include "data/reports/report_repository.h"
#include "domain/date_texts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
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

const QDate kFirstDay(2025, 1, 1);
constexpr int kDays = 365;
constexpr int kPaidPerDay = 400;
constexpr int kVoidedPerDay = 8;
constexpr int kCategories = 12;
constexpr int kActiveProducts = 120;
constexpr int kHiddenProducts = 10;
constexpr int kRecipeProducts = 100;
constexpr int kTables = 25;
constexpr int kInactiveTables = 3;
constexpr int kIngredients = 60;
constexpr int kVouchersPerDay = 12;

qint64 secondsAt(QDate day, int hour, int minute = 0, int second = 0)
{
    return QDateTime(day, QTime(hour, minute, second)).toSecsSinceEpoch();
}

// ---- The year

struct Product
{
    qint64 id;
    QString name;
    qint64 price;
    std::vector<std::pair<qint64, qint64>> recipe; // ingredient, qty
};

class YearWriter
{
public:
    explicit YearWriter(RawConnection &c)
        : c_(c)
    { }

    void write()
    {
        c_.exec("BEGIN");
        writeMenu();
        Statement setting(c_.handle(), "INSERT INTO app_settings (key, value) VALUES (?1, ?2)");
        setting.bind(1, u"inventory_start"_s).bind(2, u"2025-01-01"_s).run();
        setting.bind(1, u"money_open_date"_s).bind(2, u"2024-12-01"_s).run();
        setting.bind(1, u"money_open_cash"_s).bind(2, u"5000000"_s).run();
        setting.bind(1, u"money_open_bank"_s).bind(2, u"20000000"_s).run();
        c_.exec("COMMIT");
        for (int d = 0; d < kDays; ++d) {
            if (d % 30 == 0)
                c_.exec("BEGIN");
            writeDay(d);
            if (d % 30 == 29 || d == kDays - 1)
                c_.exec("COMMIT");
        }
    }

    qint64 lines = 0;
    qint64 movements = 0;

private:
    qint64 pick(int n) { return qint64(random_() % unsigned(n)); }

    void writeMenu()
    {
        Statement category(c_.handle(), "INSERT INTO categories (name, sort_order) VALUES (?1, ?2)");
        std::vector<qint64> categories;
        for (int i = 0; i < kCategories; ++i)
            categories.push_back(category.bind(1, u"Nhóm %1"_s.arg(i + 1)).bind(2, i).run());
        Statement product(c_.handle(),
            "INSERT INTO products (category_id, name, price_vnd, sort_order, is_active) VALUES "
            "(?1, ?2, ?3, ?4, ?5)");
        Statement ingredient(c_.handle(),
            "INSERT INTO ingredients (name, unit, min_stock, created_at) VALUES (?1, 'g', 500, ?2)");
        for (int i = 0; i < kIngredients; ++i)
            ingredient.bind(1, u"Nguyên liệu %1"_s.arg(i + 1)).bind(2, secondsAt(kFirstDay, 6)).run();
        Statement recipe(c_.handle(),
            "INSERT INTO recipe_lines (product_id, ingredient_id, qty) VALUES (?1, ?2, ?3)");
        for (int p = 0; p < kActiveProducts + kHiddenProducts; ++p) {
            Product item {0, u"Món %1"_s.arg(p + 1), 20'000 + 1'000 * (p % 30), {}};
            item.id = product.bind(1, categories[std::size_t(p % kCategories)])
                          .bind(2, item.name)
                          .bind(3, item.price)
                          .bind(4, p)
                          .bind(5, p < kActiveProducts ? 1 : 0)
                          .run();
            if (p < kRecipeProducts) {
                for (int k = 0; k < 3; ++k) {
                    const qint64 ing = 1 + (p * 7 + k * 13) % kIngredients;
                    recipe.bind(1, item.id).bind(2, ing).bind(3, 10 + k * 5).run();
                    item.recipe.push_back({ing, 10 + k * 5});
                }
            }
            if (p < kActiveProducts)
                products_.push_back(std::move(item));
        }
        Statement table(c_.handle(), "INSERT INTO dining_tables (label, is_active) VALUES (?1, ?2)");
        for (int t = 0; t < kTables; ++t)
            table.bind(1, u"Bàn %1"_s.arg(t + 1)).bind(2, t < kTables - kInactiveTables ? 1 : 0).run();
        Statement money(c_.handle(), "INSERT INTO money_categories (name, kind) VALUES (?1, ?2)");
        for (const auto &name : {u"Nguyên liệu"_s, u"Điện nước"_s, u"Mặt bằng"_s, u"Lương"_s,
                 u"Sửa chữa"_s, u"Marketing"_s, u"Khác"_s})
            money.bind(1, name).bind(2, 1).run();
        money.bind(1, u"Thu khác"_s).bind(2, 0).run();
    }

    void writeDay(int d)
    {
        const QDate day = kFirstDay.addDays(d);
        const QString date = ymd(day);
        const qint64 morning = shift_.bind(1, secondsAt(day, 6)).bind(2, secondsAt(day, 14)).run();
        const qint64 evening = shift_.bind(1, secondsAt(day, 14)).bind(2, secondsAt(day, 22)).run();
        const int orders = kPaidPerDay + kVoidedPerDay;
        for (int n = 0; n < orders; ++n) {
            const qint64 created = secondsAt(day, 6) + qint64(n) * 16 * 3600 / orders;
            const bool voided = n % (orders / kVoidedPerDay) == 7;
            writeOrder(date, n + 1, created, created < secondsAt(day, 14) ? morning : evening,
                voided);
        }
        for (int v = 0; v < kVouchersPerDay; ++v) {
            const bool income = v % 4 == 0;
            voucher_.bind(1, income ? 0 : 1)
                .bind(2, 10'000 + pick(50) * 10'000)
                .bind(3, income ? 8 : 1 + pick(7))
                .bind(4, pick(3))
                .bind(5, date)
                .bind(6, secondsAt(day, 9, v));
            if (pick(50) == 0)
                voucher_.bind(7, secondsAt(day, 20));
            else
                voucher_.bindNull(7);
            voucher_.run();
        }
        for (int r = 0; r < 5; ++r)
            stock_.bind(1, 1 + pick(kIngredients)).bind(2, 1).bind(3, 5'000).bind(4, 500'000)
                .bind(5, date).bind(6, secondsAt(day, 7, r)).bindNull(7).bindNull(8).run();
        stock_.bind(1, 1 + pick(kIngredients)).bind(2, 4).bind(3, -50).bind(4, -5'000)
            .bind(5, date).bind(6, secondsAt(day, 21)).bindNull(7).bindNull(8).run();
        movements += 6;
        if (d % 7 == 6 && d / 7 < 52) {
            const qint64 count = count_.bind(1, secondsAt(day, 22)).bind(2, date).run();
            for (int i = 1; i <= kIngredients; ++i)
                countLine_.bind(1, count).bind(2, i).bind(3, 1'000).bind(4, 990 + pick(20))
                    .bind(5, -10 + pick(20)).bind(6, -500 + pick(1000)).run();
        }
    }

    void writeOrder(const QString &date, qint64 code, qint64 created, qint64 shift, bool voided)
    {
        const int lineCount = 1 + int(pick(6)); // 1 to 6, mean 3.5 … close to 3 with repeats
        std::vector<const Product *> picks;
        for (int i = 0; i < (lineCount > 3 && pick(2) ? lineCount - 2 : lineCount); ++i)
            picks.push_back(&products_[std::size_t(pick(kActiveProducts))]);
        qint64 subtotal = 0;
        for (const Product *p : picks)
            subtotal += p->price;
        const bool discounted = pick(100) < 15;
        const qint64 total = discounted ? subtotal * 9 / 10 : subtotal;
        const qint64 c = pick(100);
        const qint64 channel = c < 60 ? 0 : c < 90 ? 1 : 2;
        const qint64 m = pick(100);
        const qint64 method = m < 55 ? 0 : m < 80 ? 1 : m < 88 ? 3 : m < 98 ? 4 : 2;
        order_.bind(1, date).bind(2, code).bind(4, voided ? 2 : 1).bind(5, subtotal)
            .bind(6, total).bind(7, created).bind(8, created + 1'200).bind(9, method)
            .bind(10, shift).bind(11, channel);
        if (channel == 0)
            order_.bind(3, 1 + pick(kTables - kInactiveTables));
        else
            order_.bindNull(3);
        if (channel == 2)
            order_.bind(12, std::vector<QString> {u"Grab"_s, u"ShopeeFood"_s, u"Be"_s}[std::size_t(pick(3))]);
        else
            order_.bindNull(12);
        if (discounted)
            order_.bind(13, u"KM"_s);
        else
            order_.bindNull(13);
        if (voided)
            order_.bind(14, created + 1'800);
        else
            order_.bindNull(14);
        const qint64 orderId = order_.run();
        for (const Product *p : picks) {
            item_.bind(1, orderId).bind(2, p->id).bind(3, p->name).bind(4, p->price).run();
            ++lines;
            if (voided)
                continue;
            for (const auto &[ing, qty] : p->recipe) {
                stock_.bind(1, ing).bind(2, 2).bind(3, -qty).bind(4, -qty * 40).bind(5, date)
                    .bind(6, created + 1'200).bind(7, orderId).bind(8, p->id).run();
                ++movements;
            }
        }
    }

    RawConnection &c_;
    std::vector<Product> products_;
    std::mt19937 random_ {20250101};
    Statement shift_ {c_.handle(),
        "INSERT INTO shifts (opened_at, opened_by_name, opening_cash_vnd, closed_at, "
        "closed_by_name, counted_cash_vnd, handover_vnd) VALUES (?1, 'Thu ngân', 500000, ?2, "
        "'Thu ngân', 500000, 0)"};
    Statement order_ {c_.handle(),
        "INSERT INTO orders (business_date, code, table_id, status, subtotal_vnd, total_vnd, "
        "created_at, paid_at, payment_method, paid_by_name, created_by_name, shift_id, channel, "
        "delivery_app, discount_reason, voided_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
        "'Thu ngân', 'Thu ngân', ?10, ?11, ?12, ?13, ?14)"};
    Statement item_ {c_.handle(),
        "INSERT INTO order_items (order_id, product_id, product_name_snapshot, unit_price_vnd, "
        "quantity, line_total_vnd) VALUES (?1, ?2, ?3, ?4, 1, ?4)"};
    Statement stock_ {c_.handle(),
        "INSERT INTO stock_movements (ingredient_id, kind, qty, value_vnd, business_date, "
        "created_at, order_id, product_id, created_by_name) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, "
        "?8, 'Thu ngân')"};
    Statement voucher_ {c_.handle(),
        "INSERT INTO money_entries (kind, amount_vnd, category_id, source, business_date, "
        "created_at, voided_at, created_by_name) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'Quản lý')"};
    Statement count_ {c_.handle(),
        "INSERT INTO stock_counts (counted_at, business_date) VALUES (?1, ?2)"};
    Statement countLine_ {c_.handle(),
        "INSERT INTO stock_count_lines (count_id, ingredient_id, system_qty, counted_qty, "
        "diff_qty, diff_value_vnd) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"};
};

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

void BM_ReportGroups(benchmark::State &state)
{
    int argc = 1;
    char name[] = "korvane_bench";
    char *argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(argc, argv);

    QTemporaryDir folder;
    const QString path = folder.filePath(AppDatabase::fileName());
    // With KORVANE_BENCH_TRACE set, the year's load prints the time from each statement's
    // start to the next one's.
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
        tracing = true;
        const auto start = SteadyClock::now();
        const ReportInput input = reports.loadInput(u"2025-01-01"_s, u"2025-12-31"_s);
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
    for (auto _ : state) {
        double total = 0;
        for (const Range &r : ranges) {
            qsizetype tables = 0;
            const double groups = best(r.runs, [&] {
                tables = 0;
                for (const ReportGroup &g : reports.groups(r.from, r.to))
                    tables += g.tables.size();
            });
            // The same request in its two halves: the reads, then the 36 tables.
            double load = 1e9, build = 1e9;
            for (int i = 0; i < r.runs; ++i) {
                const auto start = SteadyClock::now();
                const ReportInput input = reports.loadInput(r.from, r.to);
                load = std::min(load, secondsSince(start));
                const auto building = SteadyClock::now();
                benchmark::DoNotOptimize(allGroups(input));
                build = std::min(build, secondsSince(building));
            }
            state.counters[std::string(r.name) + "_load_ms"] = load * 1e3;
            state.counters[std::string(r.name) + "_build_ms"] = build * 1e3;
            std::size_t floorRows = 0;
            const double floor = best(r.runs, [&] {
                const FloorRows rows = readFloor(raw, r.from, r.to);
                floorRows = rows.orders.size() + rows.lines.size() + rows.movements.size();
            });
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
    state.counters["peak_rss_mib"] = peakRssMiB();
    std::fprintf(stderr, "generated in %.1f s: %lld lines, %lld movements; peak RSS %.0f MiB "
                         "(%.0f MiB before the reports)\n",
        generated, qint64(year.lines), qint64(year.movements), peakRssMiB(), rssBefore);
}

} // namespace

BENCHMARK(BM_ReportGroups)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
