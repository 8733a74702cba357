// The road of one sale, timed on a shop database file that holds a busy year.
//
// Workload: a file with 365 days of a busy café (150,000 paid orders of 3 or 4 lines each,
// one shift a day, 24 ingredients, 40 products of which 32 have a recipe of 2 to 4
// ingredients, stock tracking on since the first day, so every recipe line of the year left
// its sale movement). On it, one sale goes through the stores exactly as the sales screen
// drives them: a tap that opens a take-away order with its line, two more taps, pay in cash
// with its stock deduction.
//
// Floor, measured in the same run on a copy of the same file: the very statements the stores
// ran for that sale (noted on a third copy beforehand), with the same values, in the same
// transactions, replayed through plain prepared SQLite statements; the sales take turns with
// the floor's, so both meet the same disk. The two files must hold the same rows afterwards.
//
// Reports the median and the 99th percentile of the wall time per sale of both, the median of
// the processor time, and their ratios.

#include "bench_support.h"
#include "plain_sqlite.h"
#include "screen_sale.h"
#include "data/db/app_database.h"
#include "data/db/sqlite_executor.h"
#include "data/repositories/order_repository.h"
#include "data/repositories/shift_repository.h"
#include "domain/stock_costing.h"
#include "domain/date_texts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Qt::StringLiterals;
using SteadyClock = std::chrono::steady_clock;

constexpr int kDays = 365;
constexpr int kOrders = 150'000;
constexpr int kIngredients = 24;
constexpr int kProducts = 40;
constexpr int kProductsWithRecipe = 32;
constexpr int kWarmUpSales = 50;
constexpr int kTimedSales = 2'000;
constexpr int kLinesPerSale = 3;
constexpr qint64 kCashierId = 3;
const QDate kFirstDay(2025, 1, 1);

// ---- Plain SQLite

// ---- The shop

struct RecipeEntry
{
    qint64 ingredientId;
    qint64 qty;
};

struct MenuProduct
{
    qint64 id;
    QString name;
    qint64 priceVnd;
    std::vector<RecipeEntry> recipe;
};

qint64 secondsAt(QDate day, int hour, int minute = 0)
{
    return QDateTime(day, QTime(hour, minute)).toSecsSinceEpoch();
}

// Writes the menu, the ingredients and a year of paid orders with their stock movements, in
// a few big transactions.
class YearWriter
{
public:
    explicit YearWriter(RawConnection &connection)
        : c_(connection)
    { }

    // Returns the menu; the products with a recipe come first.
    std::vector<MenuProduct> write()
    {
        c_.exec("BEGIN");
        writeIngredients();
        writeMenu();
        writeShifts();
        Statement(c_.handle(), "INSERT INTO app_settings (key, value) VALUES (?1, ?2)")
            .bind(1, u"inventory_start"_s)
            .bind(2, ymd(kFirstDay))
            .run();
        c_.exec("COMMIT");

        for (int day = 0; day < kDays; day += 60) {
            c_.exec("BEGIN");
            for (int d = day; d < std::min(day + 60, kDays); ++d)
                writeDay(d);
            c_.exec("COMMIT");
        }

        c_.exec("BEGIN");
        Statement balance(c_.handle(),
            "UPDATE ingredients SET stock_qty = ?1, stock_value_vnd = ?2, avg_cost_milli = ?3 "
            "WHERE id = ?4");
        for (std::size_t i = 0; i < stock_.size(); ++i)
            balance.bind(1, stock_[i].qty)
                .bind(2, stock_[i].valueVnd)
                .bind(3, stock_[i].avgCostMilli)
                .bind(4, qint64(i + 1))
                .run();
        c_.exec("COMMIT");
        return menu_;
    }

    qint64 lines() const { return lines_; }
    qint64 movements() const { return movements_; }

private:
    void writeIngredients()
    {
        Statement ingredient(
            c_.handle(), "INSERT INTO ingredients (name, unit, created_at) VALUES (?1, 'g', ?2)");
        Statement opening(c_.handle(),
            "INSERT INTO stock_movements (ingredient_id, kind, qty, value_vnd, business_date, "
            "created_at) VALUES (?1, 0, ?2, ?3, ?4, ?5)");
        const qint64 at = secondsAt(kFirstDay, 6);
        for (int i = 0; i < kIngredients; ++i) {
            // A year's supply, so the stock stays positive and the average moves with it.
            const StockBalance start {50'000'000, 50'000 * qint64(40 + 5 * i), 0};
            const qint64 id = ingredient.bind(1, u"Nguyên liệu %1"_s.arg(i + 1)).bind(2, at).run();
            opening.bind(1, id).bind(2, start.qty).bind(3, start.valueVnd);
            opening.bind(4, ymd(kFirstDay)).bind(5, at).run();
            stock_.push_back(balanceAfter({}, start.qty, start.valueVnd));
        }
    }

    void writeMenu()
    {
        const qint64 category
            = Statement(c_.handle(), "INSERT INTO categories (name) VALUES ('Đồ uống')").run();
        Statement product(c_.handle(),
            "INSERT INTO products (category_id, name, price_vnd, sort_order) VALUES (?1, ?2, ?3, "
            "?4)");
        Statement recipeLine(c_.handle(),
            "INSERT INTO recipe_lines (product_id, ingredient_id, qty) VALUES (?1, ?2, ?3)");
        for (int p = 0; p < kProducts; ++p) {
            MenuProduct item {0, u"Món %1"_s.arg(p + 1), 20'000 + 1'000 * (p % 40), {}};
            product.bind(1, category).bind(2, item.name).bind(3, item.priceVnd);
            item.id = product.bind(4, qint64(p)).run();
            if (p < kProductsWithRecipe) {
                const int size = 2 + p % 3;
                for (int k = 0; k < size; ++k) {
                    const RecipeEntry entry {1 + (p * 7 + k * 5) % kIngredients, 5 + 11 * k + p};
                    recipeLine.bind(1, item.id)
                        .bind(2, entry.ingredientId)
                        .bind(3, entry.qty)
                        .run();
                    item.recipe.push_back(entry);
                }
            }
            menu_.push_back(std::move(item));
        }
    }

    void writeShifts()
    {
        Statement shift(c_.handle(),
            "INSERT INTO shifts (opened_at, opened_by, opened_by_name, opening_cash_vnd, "
            "closed_at, closed_by, closed_by_name, expected_cash_vnd, counted_cash_vnd, "
            "handover_vnd) VALUES (?1, ?2, ?3, 500000, ?4, ?2, ?3, 0, 0, 0)");
        for (int d = 0; d < kDays; ++d) {
            const QDate day = kFirstDay.addDays(d);
            shift.bind(1, secondsAt(day, 6, 45)).bind(2, kCashierId).bind(3, u"Thu ngân"_s);
            shift.bind(4, secondsAt(day, 22)).run();
        }
        // Today's shift, open while the timed sales run (id kDays + 1).
        Statement(c_.handle(),
            "INSERT INTO shifts (opened_at, opened_by, opened_by_name, opening_cash_vnd) VALUES "
            "(?1, ?2, ?3, 500000)")
            .bind(1, secondsAt(kFirstDay.addDays(kDays), 6, 45))
            .bind(2, kCashierId)
            .bind(3, u"Thu ngân"_s)
            .run();
    }

    void writeDay(int d)
    {
        const QDate day = kFirstDay.addDays(d);
        const QString date = ymd(day);
        const int count = int(qint64(kOrders) * (d + 1) / kDays - qint64(kOrders) * d / kDays);
        const qint64 open = secondsAt(day, 7);
        for (int code = 1; code <= count; ++code) {
            const qint64 createdAt = open + qint64(code - 1) * 14 * 3600 / count;
            writeOrder(date, code, createdAt, d + 1);
        }
    }

    void writeOrder(const QString &date, qint64 code, qint64 createdAt, qint64 shiftId)
    {
        std::vector<int> picks;
        const int lineCount = 3 + int(random_() % 2);
        while (int(picks.size()) < lineCount) {
            const int p = int(random_() % kProducts);
            if (std::find(picks.begin(), picks.end(), p) == picks.end())
                picks.push_back(p);
        }
        std::vector<qint64> quantities;
        qint64 total = 0;
        for (const int p : picks) {
            quantities.push_back(1 + qint64(random_() % 2));
            total += menu_[p].priceVnd * quantities.back();
        }
        const qint64 paidAt = createdAt + 300;
        const qint64 orderId = order_.bind(1, date)
                                   .bind(2, code)
                                   .bind(3, total)
                                   .bind(4, createdAt)
                                   .bind(5, paidAt)
                                   .bind(6, kCashierId)
                                   .bind(7, u"Thu ngân"_s)
                                   .bind(8, shiftId)
                                   .run();
        for (std::size_t i = 0; i < picks.size(); ++i) {
            const MenuProduct &product = menu_[picks[i]];
            item_.bind(1, orderId).bind(2, product.id).bind(3, product.name);
            item_.bind(4, product.priceVnd)
                .bind(5, quantities[i])
                .bind(6, product.priceVnd * quantities[i])
                .run();
            ++lines_;
            for (const RecipeEntry &entry : product.recipe)
                writeSale(entry, entry.qty * quantities[i], date, paidAt, orderId, product.id);
        }
    }

    void writeSale(const RecipeEntry &entry, qint64 qty, const QString &date, qint64 at,
        qint64 orderId, qint64 productId)
    {
        StockBalance &stock = stock_[std::size_t(entry.ingredientId - 1)];
        const qint64 value = outValue(stock, qty);
        stock = balanceAfter(stock, -qty, -value);
        sale_.bind(1, entry.ingredientId).bind(2, -qty).bind(3, -value).bind(4, date);
        sale_.bind(5, at).bind(6, kCashierId).bind(7, u"Thu ngân"_s);
        sale_.bind(8, orderId).bind(9, productId).run();
        ++movements_;
    }

    RawConnection &c_;
    std::vector<MenuProduct> menu_;
    std::vector<StockBalance> stock_;
    Statement order_ {c_.handle(),
        "INSERT INTO orders (business_date, code, status, subtotal_vnd, total_vnd, created_at, "
        "paid_at, payment_method, cash_received_vnd, created_by, created_by_name, paid_by, "
        "paid_by_name, channel, shift_id) VALUES (?1, ?2, 1, ?3, ?3, ?4, ?5, 0, ?3, ?6, ?7, ?6, "
        "?7, 1, ?8)"};
    Statement item_ {c_.handle(),
        "INSERT INTO order_items (order_id, product_id, product_name_snapshot, unit_price_vnd, "
        "quantity, line_total_vnd, kitchen_sent_qty) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?5)"};
    Statement sale_ {c_.handle(),
        "INSERT INTO stock_movements (ingredient_id, kind, qty, value_vnd, business_date, "
        "created_at, created_by, created_by_name, order_id, product_id) VALUES (?1, 2, ?2, ?3, "
        "?4, ?5, ?6, ?7, ?8, ?9)"};
    std::mt19937 random_ {20250101};
    qint64 lines_ = 0;
    qint64 movements_ = 0;
};

// ---- The two ways of writing one sale

// The three products of the n-th sale: recipe products, in turn.
std::vector<int> productsOfSale(int n)
{
    std::vector<int> picks;
    for (int k = 0; k < kLinesPerSale; ++k)
        picks.push_back((n * kLinesPerSale + k) % kProductsWithRecipe);
    return picks;
}

// Through the stores, as the screens drive them.
class StoreSale
{
public:
    StoreSale(AppDatabase &db, QDate today)
        : orders_(StoreContext(
            db,
            [now = std::make_shared<qint64>(secondsAt(today, 7))] {
                return QDateTime::fromSecsSinceEpoch((*now)++);
            },
            [] { return std::optional(Actor(kCashierId, u"Thu ngân"_s, StaffRole::cashier)); }))
    {
        const auto &p = db.products();
        for (const Product &product : p.select().orderBy({p.sortOrder.asc()}).get())
            products_.push_back(product);
    }

    void sell(int n)
    {
        std::vector<Product> taps;
        for (const int p : productsOfSale(n))
            taps.push_back(products_[std::size_t(p)]);
        sellAsTheSalesScreen(orders_, taps);
    }

private:
    OrderRepository orders_;
    std::vector<Product> products_;
};

// ---- The floor: the stores' own statements, replayed
//
// A sale goes once through the stores on a copy of the year, with an executor that notes every
// statement the database runs (its text and bound values, the transactions' own statements
// included). The floor replays those notes through plain prepared statements on a second copy,
// which holds the same rows: the same statements, the same values, the same transactions,
// the same rows read (each column of each row read by its type), and no layer of ours.

// A bound value as plain C holds it.
struct PlainValue
{
    int type = SQLITE_NULL;
    qint64 integer = 0;
    double real = 0;
    std::string bytes;
};

struct NotedStatement
{
    QString sql;
    std::vector<PlainValue> args;
    std::size_t prepared = 0; // the floor's statement, resolved before the replay
};
using NotedSale = std::vector<NotedStatement>;

PlainValue plainValue(const SqlValue &value)
{
    PlainValue plain;
    if (const auto *i = std::get_if<qint64>(&value)) {
        plain.type = SQLITE_INTEGER;
        plain.integer = *i;
    } else if (const auto *d = std::get_if<double>(&value)) {
        plain.type = SQLITE_FLOAT;
        plain.real = *d;
    } else if (const auto *text = std::get_if<QString>(&value)) {
        plain.type = SQLITE_TEXT;
        plain.bytes = text->toStdString();
    } else if (const auto *blob = std::get_if<QByteArray>(&value)) {
        plain.type = SQLITE_BLOB;
        plain.bytes = blob->toStdString();
    }
    return plain;
}

// The local executor, noting every statement it runs into `into` while that is set.
class NotingExecutor final : public QueryExecutor
{
public:
    explicit NotingExecutor(const QString &path)
        : inner_(path)
    {
        inner_.setTraceHook([this](const QString &sql) { traced_.push_back(sql); });
    }

    NotedSale *into = nullptr;

    void ensureOpen() override
    {
        inner_.ensureOpen();
        if (!fast_) {
            // Only the notes count here: this copy need not wait for the disk.
            fast_ = true;
            inner_.execute(u"PRAGMA synchronous = OFF"_s, {});
        }
    }
    SqlResult select(const QString &sql, const SqlArgs &args) override
    {
        note(sql, args);
        return inner_.select(sql, args);
    }
    qint64 insert(const QString &sql, const SqlArgs &args) override
    {
        note(sql, args);
        return inner_.insert(sql, args);
    }
    qint64 update(const QString &sql, const SqlArgs &args) override
    {
        note(sql, args);
        return inner_.update(sql, args);
    }
    void execute(const QString &sql, const SqlArgs &args) override
    {
        note(sql, args);
        inner_.execute(sql, args);
    }
    void executeBatch(const QStringList &statements) override
    {
        for (const QString &sql : statements)
            note(sql, {});
        inner_.executeBatch(statements);
    }
    // The transactions' statements are noted as the connection traced them.
    void begin(int depth) override
    {
        traced([&] { inner_.begin(depth); });
    }
    void commit(int depth) override
    {
        traced([&] { inner_.commit(depth); });
    }
    void rollback(int depth) override
    {
        traced([&] { inner_.rollback(depth); });
    }
    void close() override { inner_.close(); }

private:
    void note(const QString &sql, const SqlArgs &args)
    {
        if (!into)
            return;
        NotedStatement statement {sql, {}};
        for (const SqlValue &value : args)
            statement.args.push_back(plainValue(value));
        into->push_back(std::move(statement));
    }
    template<class F> void traced(F &&run)
    {
        traced_.clear();
        run();
        if (into)
            for (const QString &sql : traced_)
                into->push_back({sql, {}});
        traced_.clear();
    }

    SqliteExecutor inner_;
    std::vector<QString> traced_;
    bool fast_ = false;
};

// The noted statements replayed through plain prepared statements.
class Replay
{
public:
    explicit Replay(RawConnection &connection)
        : c_(connection)
    { }
    ~Replay()
    {
        for (sqlite3_stmt *stmt : statements_)
            sqlite3_finalize(stmt);
    }
    Replay(const Replay &) = delete;
    Replay &operator=(const Replay &) = delete;

    // Prepares each statement text once, before anything is timed.
    void prepare(std::vector<NotedSale> &sales)
    {
        std::map<QString, std::size_t> known;
        for (NotedSale &sale : sales)
            for (NotedStatement &statement : sale) {
                const auto found = known.find(statement.sql);
                if (found != known.end()) {
                    statement.prepared = found->second;
                    continue;
                }
                statement.prepared = statements_.size();
                known.emplace(statement.sql, statements_.size());
                statements_.push_back(c_.prepare(statement.sql.toUtf8().constData()));
            }
    }

    void sell(const NotedSale &sale)
    {
        for (const NotedStatement &statement : sale) {
            sqlite3_stmt *stmt = statements_[statement.prepared];
            int i = 0;
            for (const PlainValue &value : statement.args) {
                ++i;
                switch (value.type) {
                case SQLITE_INTEGER: sqlite3_bind_int64(stmt, i, value.integer); break;
                case SQLITE_FLOAT: sqlite3_bind_double(stmt, i, value.real); break;
                case SQLITE_TEXT:
                    sqlite3_bind_text(stmt, i, value.bytes.data(), int(value.bytes.size()),
                        SQLITE_STATIC);
                    break;
                case SQLITE_BLOB:
                    sqlite3_bind_blob(stmt, i, value.bytes.data(), int(value.bytes.size()),
                        SQLITE_STATIC);
                    break;
                default: sqlite3_bind_null(stmt, i);
                }
            }
            int rc = sqlite3_step(stmt);
            for (; rc == SQLITE_ROW; rc = sqlite3_step(stmt))
                readRow(stmt);
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            if (rc != SQLITE_DONE)
                fail(c_.handle(), sqlite3_sql(stmt));
        }
    }

    qint64 checksum() const { return sink_; }

private:
    void readRow(sqlite3_stmt *stmt)
    {
        const int columns = sqlite3_column_count(stmt);
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER: sink_ += sqlite3_column_int64(stmt, c); break;
            case SQLITE_FLOAT: sink_ += qint64(sqlite3_column_double(stmt, c)); break;
            case SQLITE_TEXT:
                sink_ += *sqlite3_column_text(stmt, c) + sqlite3_column_bytes(stmt, c);
                break;
            case SQLITE_BLOB: sink_ += sqlite3_column_bytes(stmt, c); break;
            default: break;
            }
        }
    }

    RawConnection &c_;
    std::vector<sqlite3_stmt *> statements_;
    qint64 sink_ = 0;
};

// ---- Timing

struct Spread
{
    double medianUs = 0;
    double p99Us = 0;
    // Processor time of the calling thread (every statement runs on it): the work apart from
    // waiting for the disk to take each commit.
    double cpuMedianUs = 0;
    double totalSeconds = 0;
};

double threadCpuMicros()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Wall and processor time of each timed call.
struct Samples
{
    std::vector<double> wall;
    std::vector<double> cpu;

    template<class F> void time(F &&call)
    {
        const double cpuStart = threadCpuMicros();
        const auto start = SteadyClock::now();
        call();
        wall.push_back(
            std::chrono::duration<double, std::micro>(SteadyClock::now() - start).count());
        cpu.push_back(threadCpuMicros() - cpuStart);
    }

    Spread spread() const
    {
        Spread result;
        for (const double us : wall)
            result.totalSeconds += us / 1e6;
        result.medianUs = median(wall);
        result.cpuMedianUs = median(cpu);
        std::vector<double> sorted = wall;
        std::sort(sorted.begin(), sorted.end());
        result.p99Us = sorted[(sorted.size() * 99 + 99) / 100 - 1];
        return result;
    }
};

double secondsSince(SteadyClock::time_point start)
{
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// What both copies must hold alike after the sales.
std::string contentOf(RawConnection &c)
{
    Statement s(c.handle(),
        "SELECT (SELECT count(*) || '/' || total(total_vnd) || '/' || max(id) FROM orders) || '/' "
        "|| (SELECT count(*) || '/' || total(quantity) FROM order_items) || '/' || (SELECT "
        "count(*) || '/' || total(value_vnd) FROM stock_movements) || '/' || (SELECT "
        "total(stock_qty) || '/' || total(stock_value_vnd) FROM ingredients)");
    s.next();
    std::string text = s.text(0).toStdString();
    while (s.next()) { }
    return text;
}

void BM_SalePath(benchmark::State &state)
{
    const std::unique_ptr<QCoreApplication> app = applicationIfNone();

    QTemporaryDir folder;
    const QString path = folder.filePath(AppDatabase::fileName());
    const QString notedPath = folder.filePath(u"noted.sqlite"_s);
    const QString floorPath = folder.filePath(u"floor.sqlite"_s);
    const auto generating = SteadyClock::now();
    qint64 lines = 0;
    qint64 movements = 0;
    {
        AppDatabase::forFile(path)->select(u"SELECT 1"_s); // creates the file with the schema
        RawConnection raw(path);
        YearWriter year(raw);
        year.write();
        lines = year.lines();
        movements = year.movements();
        raw.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    if (!QFile::copy(path, notedPath) || !QFile::copy(path, floorPath))
        throw std::runtime_error("the year could not be copied");
    const double generated = secondsSince(generating);

    const QDate today = kFirstDay.addDays(kDays);
    const int sales = kWarmUpSales + kTimedSales;

    // The notes, taken on their own copy.
    std::vector<NotedSale> noted(std::size_t(sales), NotedSale {});
    {
        auto executor = std::make_unique<NotingExecutor>(notedPath);
        NotingExecutor *noting = executor.get();
        AppDatabase db(std::move(executor));
        StoreSale sale(db, today);
        for (int n = 0; n < sales; ++n) {
            noting->into = &noted[std::size_t(n)];
            sale.sell(n);
        }
        noting->into = nullptr;
    }

    const std::unique_ptr<AppDatabase> db = AppDatabase::forFile(path);
    // Opened as the program opens its own: no mutex of SQLite's, one thread uses it.
    RawConnection floorFile(floorPath, SQLITE_OPEN_NOMUTEX);
    floorFile.exec("PRAGMA foreign_keys = ON");
    Replay replay(floorFile);
    replay.prepare(noted);

    Samples stores;
    Samples floor;
    for (auto _ : state) {
        StoreSale storeSale(*db, today);
        // Turn about, so that both meet the same disk and the same neighbours.
        for (int n = 0; n < sales; ++n) {
            if (n < kWarmUpSales) {
                storeSale.sell(n);
                replay.sell(noted[std::size_t(n)]);
                continue;
            }
            stores.time([&] { storeSale.sell(n); });
            floor.time([&] { replay.sell(noted[std::size_t(n)]); });
        }
        state.SetIterationTime(stores.spread().totalSeconds);
    }
    const Spread s = stores.spread();
    const Spread f = floor.spread();
    std::size_t statements = 0;
    for (const NotedStatement &statement : noted.back())
        statements += statement.sql.startsWith(u"BEGIN"_s) ? 0 : 1;
    std::size_t transactions = 0;
    for (const NotedStatement &statement : noted.back())
        transactions += statement.sql.startsWith(u"BEGIN"_s) ? 1 : 0;
    RawConnection storeFile(path);
    const bool same = contentOf(storeFile) == contentOf(floorFile);

    state.counters["stores_median_us"] = s.medianUs;
    state.counters["stores_p99_us"] = s.p99Us;
    state.counters["floor_median_us"] = f.medianUs;
    state.counters["floor_p99_us"] = f.p99Us;
    state.counters["stores_cpu_median_us"] = s.cpuMedianUs;
    state.counters["floor_cpu_median_us"] = f.cpuMedianUs;
    state.counters["ratio_median"] = s.medianUs / f.medianUs;
    state.counters["ratio_cpu"] = s.cpuMedianUs / f.cpuMedianUs;

    std::printf("sale_path: %d paid orders, %lld lines, %lld sale movements written in %.1f s\n",
        kOrders, static_cast<long long>(lines), static_cast<long long>(movements), generated);
    std::printf("  %d sales after %d warm-up sales, each way, taking turns; a sale is %zu "
                "statements in %zu transactions\n",
        kTimedSales, kWarmUpSales, statements, transactions);
    std::printf("  through the stores (3 taps, the first opening the order, pay with deduction): "
                "median %.0f us, p99 %.0f us\n",
        s.medianUs, s.p99Us);
    std::printf("  floor (the same statements replayed through plain prepared statements): "
                "median %.0f us, p99 %.0f us; both files hold the same rows after: %s\n",
        f.medianUs, f.p99Us, same ? "yes" : "NO");
    std::printf("  wall time, ratio stores / floor: median %.2fx, p99 %.2fx\n",
        s.medianUs / f.medianUs, s.p99Us / f.p99Us);
    std::printf("  processor time per sale (median): stores %.0f us, floor %.0f us, ratio %.2fx\n",
        s.cpuMedianUs, f.cpuMedianUs, s.cpuMedianUs / f.cpuMedianUs);
}

BENCHMARK(BM_SalePath)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);


// ---- Reads of the busy year: order history and shift summaries
//
// On the same generated year (one shift a day), through the stores as the history and shift
// screens call them: history() of one day, one month and the whole year; ShiftRepository
// list() of one month and summary() of one shift. Floor, measured in the same run on the same
// file: the same rows read by plain prepared statements into plain structs (times as
// seconds, nullable columns as std::optional), with the same conditions, so the same indexes
// serve both. Each reports its median and the ratio.

struct PlainOrder
{
    qint64 id = 0;
    QString businessDate;
    qint64 code = 0;
    std::optional<qint64> tableId;
    qint64 status = 0, discountPercent = 0, discountVnd = 0, subtotalVnd = 0, totalVnd = 0;
    std::optional<QString> note;
    qint64 createdAt = 0;
    std::optional<qint64> paidAt, paymentMethod, cashReceivedVnd;
    std::optional<QString> voidReason;
    std::optional<qint64> createdBy;
    std::optional<QString> createdByName;
    std::optional<qint64> paidBy;
    std::optional<QString> paidByName;
    std::optional<qint64> voidedBy;
    std::optional<QString> voidedByName;
    std::optional<qint64> channel;
    std::optional<QString> deliveryApp, paymentDetail, discountReason;
    std::optional<qint64> voidedAt, shiftId;
};

struct PlainShift
{
    qint64 id = 0, openedAt = 0;
    std::optional<qint64> openedBy;
    std::optional<QString> openedByName;
    qint64 openingCashVnd = 0;
    std::optional<qint64> closedAt, closedBy;
    std::optional<QString> closedByName;
    std::optional<qint64> expectedCashVnd, countedCashVnd, handoverVnd;
    std::optional<QString> note;
};

const char *const kOrderColumns
    = "SELECT id, business_date, code, table_id, status, discount_percent, discount_vnd, "
      "subtotal_vnd, total_vnd, note, created_at, paid_at, payment_method, cash_received_vnd, "
      "void_reason, created_by, created_by_name, paid_by, paid_by_name, voided_by, "
      "voided_by_name, channel, delivery_app, payment_detail, discount_reason, voided_at, "
      "shift_id FROM orders ";

std::optional<qint64> maybeInteger(const Statement &s, int col)
{
    return s.null(col) ? std::nullopt : std::optional<qint64>(s.integer(col));
}

std::optional<QString> maybeText(const Statement &s, int col)
{
    return s.null(col) ? std::nullopt : std::optional<QString>(s.text(col));
}

void readPlainOrders(Statement &s, std::vector<PlainOrder> &out)
{
    while (s.next()) {
        PlainOrder o;
        o.id = s.integer(0);
        o.businessDate = s.text(1);
        o.code = s.integer(2);
        o.tableId = maybeInteger(s, 3);
        o.status = s.integer(4);
        o.discountPercent = s.integer(5);
        o.discountVnd = s.integer(6);
        o.subtotalVnd = s.integer(7);
        o.totalVnd = s.integer(8);
        o.note = maybeText(s, 9);
        o.createdAt = s.integer(10);
        o.paidAt = maybeInteger(s, 11);
        o.paymentMethod = maybeInteger(s, 12);
        o.cashReceivedVnd = maybeInteger(s, 13);
        o.voidReason = maybeText(s, 14);
        o.createdBy = maybeInteger(s, 15);
        o.createdByName = maybeText(s, 16);
        o.paidBy = maybeInteger(s, 17);
        o.paidByName = maybeText(s, 18);
        o.voidedBy = maybeInteger(s, 19);
        o.voidedByName = maybeText(s, 20);
        o.channel = maybeInteger(s, 21);
        o.deliveryApp = maybeText(s, 22);
        o.paymentDetail = maybeText(s, 23);
        o.discountReason = maybeText(s, 24);
        o.voidedAt = maybeInteger(s, 25);
        o.shiftId = maybeInteger(s, 26);
        out.push_back(std::move(o));
    }
}

void readPlainShifts(Statement &s, std::vector<PlainShift> &out)
{
    while (s.next()) {
        PlainShift r;
        r.id = s.integer(0);
        r.openedAt = s.integer(1);
        r.openedBy = maybeInteger(s, 2);
        r.openedByName = maybeText(s, 3);
        r.openingCashVnd = s.integer(4);
        r.closedAt = maybeInteger(s, 5);
        r.closedBy = maybeInteger(s, 6);
        r.closedByName = maybeText(s, 7);
        r.expectedCashVnd = maybeInteger(s, 8);
        r.countedCashVnd = maybeInteger(s, 9);
        r.handoverVnd = maybeInteger(s, 10);
        r.note = maybeText(s, 11);
        out.push_back(std::move(r));
    }
}

const char *const kShiftColumns
    = "SELECT id, opened_at, opened_by, opened_by_name, opening_cash_vnd, closed_at, closed_by, "
      "closed_by_name, expected_cash_vnd, counted_cash_vnd, handover_vnd, note FROM shifts ";

std::size_t floorHistory(RawConnection &c, const QString &from, const QString &to)
{
    Statement s(c.handle(),
        (std::string(kOrderColumns)
            + "WHERE business_date BETWEEN ?1 AND ?2 ORDER BY created_at DESC, id DESC")
            .c_str());
    s.bind(1, from).bind(2, to);
    std::vector<PlainOrder> rows;
    readPlainOrders(s, rows);
    return rows.size();
}

// The shifts of the range, all their orders, and the open orders since the first of them.
std::size_t floorShiftList(RawConnection &c, qint64 start, qint64 end)
{
    Statement shifts(c.handle(),
        (std::string(kShiftColumns) + "WHERE opened_at >= ?1 AND opened_at < ?2 ORDER BY id DESC")
            .c_str());
    shifts.bind(1, start).bind(2, end);
    std::vector<PlainShift> shiftRows;
    readPlainShifts(shifts, shiftRows);
    // As the store finds them: through the shift index.
    Statement orders(c.handle(),
        (std::string(kOrderColumns)
            + "WHERE shift_id IN (SELECT id FROM shifts WHERE opened_at >= ?1 AND opened_at < "
              "?2) ORDER BY id")
            .c_str());
    orders.bind(1, start).bind(2, end);
    std::vector<PlainOrder> orderRows;
    readPlainOrders(orders, orderRows);
    Statement open(c.handle(),
        (std::string(kOrderColumns) + "WHERE status = 0 AND created_at >= ?1 ORDER BY id").c_str());
    open.bind(1, start);
    readPlainOrders(open, orderRows);
    return shiftRows.size() + orderRows.size();
}

std::size_t floorShiftSummary(RawConnection &c, qint64 shiftId)
{
    Statement shift(c.handle(), (std::string(kShiftColumns) + "WHERE id = ?1").c_str());
    shift.bind(1, shiftId);
    std::vector<PlainShift> shiftRows;
    readPlainShifts(shift, shiftRows);
    Statement orders(
        c.handle(), (std::string(kOrderColumns) + "WHERE shift_id = ?1 ORDER BY id").c_str());
    orders.bind(1, shiftId);
    std::vector<PlainOrder> orderRows;
    readPlainOrders(orders, orderRows);
    Statement open(c.handle(),
        (std::string(kOrderColumns)
            + "WHERE status = 0 AND created_at >= ?1 AND created_at <= ?2 ORDER BY id")
            .c_str());
    open.bind(1, shiftRows.front().openedAt).bind(2, shiftRows.front().closedAt.value_or(0));
    readPlainOrders(open, orderRows);
    return shiftRows.size() + orderRows.size();
}

template<class F> double medianMs(int runs, F &&read)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = SteadyClock::now();
        benchmark::DoNotOptimize(read());
        times.push_back(
            std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count());
    }
    return median(times);
}

void BM_OrderHistory(benchmark::State &state)
{
    const std::unique_ptr<QCoreApplication> app = applicationIfNone();

    const SchemaDatabase file;
    const std::unique_ptr<AppDatabase> &db = file.db;
    RawConnection raw(file.path);
    raw.exec("PRAGMA foreign_keys = ON");
    YearWriter year(raw);
    year.write();

    const StoreContext ctx(
        *db, [] { return QDateTime(kFirstDay.addDays(kDays), QTime(12, 0)); },
        [] { return std::optional(Actor(1, u"Chủ quán"_s, StaffRole::owner)); });
    const OrderRepository orders(ctx);
    const ShiftRepository shifts(ctx);

    const QDate monthStart(2025, 6, 1);
    const QDate monthEnd(2025, 6, 30);
    const qint64 oneShift = kFirstDay.daysTo(QDate(2025, 6, 15)) + 1;
    struct Measure
    {
        const char *what;
        int runs;
        std::function<std::size_t()> stores;
        std::function<std::size_t()> floor;
    };
    const std::vector<Measure> measures {
        {"history() of a day", 30,
            [&] { return std::size_t(orders.history(u"2025-06-15"_s, std::nullopt, u"2025-06-15"_s).size()); },
            [&] { return floorHistory(raw, u"2025-06-15"_s, u"2025-06-15"_s); }},
        {"history() of a month", 10,
            [&] { return std::size_t(orders.history(ymd(monthStart), std::nullopt, ymd(monthEnd)).size()); },
            [&] { return floorHistory(raw, ymd(monthStart), ymd(monthEnd)); }},
        {"history() of the year", 3,
            [&] { return std::size_t(orders.history(u"2025-01-01"_s, std::nullopt, u"2025-12-31"_s).size()); },
            [&] { return floorHistory(raw, u"2025-01-01"_s, u"2025-12-31"_s); }},
        {"ShiftRepository::list() of a month", 5,
            [&] { return std::size_t(shifts.list(ymd(monthStart), ymd(monthEnd)).size()); },
            [&] {
                return floorShiftList(raw, secondsAt(monthStart, 0), secondsAt(monthEnd.addDays(1), 0));
            }},
        {"ShiftRepository::summary() of one shift", 30,
            [&] { return std::size_t(shifts.summary(oneShift).paidOrders.size()); },
            [&] { return floorShiftSummary(raw, oneShift); }},
    };

    double total = 0;
    for (auto _ : state) {
        for (const Measure &m : measures) {
            m.stores(); // warm-up: the statements are prepared and the pages cached
            m.floor();
            const double stores = medianMs(m.runs, m.stores);
            const double floor = medianMs(m.runs, m.floor);
            total += stores;
            std::printf("  %-40s median %9.2f ms; floor (plain select into structs) %9.2f ms; "
                        "ratio %.2fx\n",
                m.what, stores, floor, stores / floor);
            state.counters[std::string(m.what) + " ratio"] = stores / floor;
        }
        state.SetIterationTime(total / 1e3);
    }
}

BENCHMARK(BM_OrderHistory)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
