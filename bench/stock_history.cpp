// What the stock screens do on a ledger that holds a busy year, timed against plain SQLite.
//
// Workload: a shop file with 24 ingredients and 450,000 stock movements (a year of sale
// deductions, with one in fifty given back by a void, and one receipt of goods in 270 rows,
// as a café enters about ten a day among 2,700 sales), written by plain SQLite. On it:
// - the history read that runs again after every stock write: the 300 newest movements and
//   which of them were already given back or reversed (InventoryRepository::movements, then
//   reversedIds from the oldest listed id), 200 times;
// - the same read of the movements a person entered ("Phiếu nhập tay": the 300 newest that
//   are not sales or returns, about a month back), 200 times, against the same select stepped
//   by plain SQLite through the same index, and against it with the index not used (walking
//   the sales back from the newest);
// - a receipt of goods through the store (permission, checks, posting with its costing and
//   the audit row, one transaction), 2,000 times.
//
// Floors, measured in the same run on the same file: the same two selects as plain prepared
// statements stepped to the end; the same rows of a receipt (movement, balance, audit row)
// written by plain prepared statements in one transaction.
//
// Reports the median per operation of each and the ratio.

#include "bench_support.h"
#include "plain_sqlite.h"
#include "data/db/app_database.h"
#include "data/db/tables/schema.h"
#include "data/repositories/audit_repository.h"
#include "data/repositories/inventory_repository.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace Qt::StringLiterals;
using SteadyClock = std::chrono::steady_clock;

constexpr int kIngredients = 24;
constexpr int kMovements = 450'000;
constexpr int kReads = 200;
constexpr int kRowsPerReceipt = 270;
constexpr int kReceipts = 2'000;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template<class F> std::vector<double> timeEach(int times, F &&body)
{
    std::vector<double> us;
    us.reserve(times);
    for (int i = 0; i < times; ++i) {
        const auto start = SteadyClock::now();
        body(i);
        us.push_back(std::chrono::duration<double, std::micro>(SteadyClock::now() - start).count());
    }
    return us;
}

// Steps `stmt` to its end, reading every column of every row; returns the row count.
qint64 drain(RawConnection &raw, sqlite3_stmt *stmt)
{
    qint64 rows = 0;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
        ++rows;
    }
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE)
        fail(raw.handle(), "step");
    return rows;
}

void writeYear(RawConnection &raw)
{
    raw.exec("BEGIN");
    sqlite3_stmt *ingredient = raw.prepare(
        "INSERT INTO ingredients (name, unit, stock_qty, stock_value_vnd, avg_cost_milli, "
        "created_at) VALUES (?1, 'g', 100000000, 5000000000, 50000, 1735689600)");
    for (int i = 1; i <= kIngredients; ++i) {
        const std::string name = "Nguyên liệu " + std::to_string(i);
        sqlite3_bind_text(ingredient, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        drain(raw, ingredient);
    }
    sqlite3_finalize(ingredient);
    sqlite3_stmt *move = raw.prepare(
        "INSERT INTO stock_movements (ingredient_id, kind, qty, value_vnd, business_date, "
        "created_at, created_by, created_by_name, order_id, product_id, reverses_id) "
        "VALUES (?1, ?2, ?3, ?4, '2025-06-01', 1748736000, 3, 'Thu ngân Lan', ?5, 1, ?6)");
    for (int i = 1; i <= kMovements; ++i) {
        const bool giveBack = i % 50 == 0;
        const bool received = !giveBack && i % kRowsPerReceipt == 0;
        sqlite3_bind_int64(move, 1, 1 + i % kIngredients);
        sqlite3_bind_int64(move, 2, giveBack ? 3 : received ? 1 : 2);
        sqlite3_bind_int64(move, 3, giveBack ? 18 : -18);
        sqlite3_bind_int64(move, 4, giveBack ? 900 : -900);
        sqlite3_bind_int64(move, 5, i / 3 + 1);
        if (giveBack)
            sqlite3_bind_int64(move, 6, i - 1);
        else
            sqlite3_bind_null(move, 6);
        drain(raw, move);
    }
    sqlite3_finalize(move);
    raw.exec("COMMIT");
}

void BM_StockHistory(benchmark::State &state)
{
    const std::unique_ptr<QCoreApplication> app = applicationIfNone();

    const SchemaDatabase file;
    const std::unique_ptr<AppDatabase> &db = file.db;
    RawConnection raw(file.path);
    writeYear(raw);

    const Clock clock = [] { return QDateTime(QDate(2025, 12, 31), QTime(10, 0)); };
    const ActorFn owner = [] { return std::optional(Actor(1, u"Chủ quán"_s, StaffRole::owner)); };
    const InventoryRepository store(StoreContext(*db, clock, owner));

    sqlite3_stmt *newest = raw.prepare("SELECT * FROM stock_movements ORDER BY id DESC LIMIT 300");
    sqlite3_stmt *reversed = raw.prepare(
        "SELECT reverses_id FROM stock_movements WHERE id >= ?1 AND reverses_id IS NOT NULL");
    sqlite3_stmt *readBalance = raw.prepare("SELECT * FROM ingredients WHERE id = ?1");
    sqlite3_stmt *writeBalance = raw.prepare(
        "UPDATE ingredients SET stock_qty = stock_qty + 10, stock_value_vnd = stock_value_vnd + "
        "500 WHERE id = ?1");
    sqlite3_stmt *insertMove = raw.prepare(
        "INSERT INTO stock_movements (ingredient_id, kind, qty, value_vnd, business_date, "
        "created_at, created_by, created_by_name) VALUES (?1, 1, 10, 500, '2025-12-31', "
        "1767175200, 1, 'Chủ quán')");
    sqlite3_stmt *insertAudit = raw.prepare(
        "INSERT INTO audit_log (at, actor_id, actor_name, action, target_type, target_id, "
        "detail, outcome) VALUES (1767175200, 1, 'Chủ quán', 'stock_received', "
        "'stock_movement', '1', 'Nhập Nguyên liệu 1: 10 g, 500 đ', 'ok')");

    const QByteArray byHandSql = "SELECT * FROM stock_movements WHERE "
        + enteredByHandCondition().toUtf8() + " ORDER BY id DESC LIMIT 300";
    sqlite3_stmt *byHand = raw.prepare(byHandSql.constData());
    sqlite3_stmt *byHandReversed = raw.prepare(("SELECT reverses_id FROM stock_movements WHERE "
        "reverses_id IS NOT NULL AND " + enteredByHandCondition().toUtf8() + " AND id >= ?1")
                                                   .constData());
    sqlite3_stmt *byHandScan = raw.prepare(
        QByteArray(byHandSql).replace("stock_movements WHERE", "stock_movements NOT INDEXED WHERE")
            .constData());

    std::vector<double> storeReads, floorReads, storeByHand, floorByHand, scanByHand;
    std::vector<double> storeReceipts, floorReceipts;
    for (auto _ : state) {
        storeReads = timeEach(kReads, [&](int) {
            const QList<StockMovement> newest = store.movements();
            benchmark::DoNotOptimize(store.reversedIds(newest.last().id));
        });
        floorReads = timeEach(kReads, [&](int) {
            drain(raw, newest);
            sqlite3_bind_int64(reversed, 1, kMovements - 299);
            drain(raw, reversed);
        });
        storeByHand = timeEach(kReads, [&](int) {
            const QList<StockMovement> rows
                = store.newestMovements(MovementKinds::enteredByHand, 300);
            benchmark::DoNotOptimize(store.reversedIds(rows.last().id, MovementKinds::enteredByHand));
        });
        const qint64 oldestByHand = kMovements - 300 * kRowsPerReceipt;
        floorByHand = timeEach(kReads, [&](int) {
            drain(raw, byHand);
            sqlite3_bind_int64(byHandReversed, 1, oldestByHand);
            drain(raw, byHandReversed);
        });
        scanByHand = timeEach(kReads / 10, [&](int) { drain(raw, byHandScan); });
        storeReceipts = timeEach(kReceipts, [&](int i) {
            store.receive(1 + i % kIngredients, 10, 500, std::nullopt, {}, std::nullopt, {});
        });
        floorReceipts = timeEach(kReceipts, [&](int i) {
            raw.exec("BEGIN IMMEDIATE");
            sqlite3_bind_int64(readBalance, 1, 1 + i % kIngredients);
            drain(raw, readBalance);
            sqlite3_bind_int64(writeBalance, 1, 1 + i % kIngredients);
            drain(raw, writeBalance);
            sqlite3_bind_int64(insertMove, 1, 1 + i % kIngredients);
            drain(raw, insertMove);
            drain(raw, insertAudit);
            raw.exec("COMMIT");
        });
        state.SetIterationTime(1);
    }
    for (sqlite3_stmt *stmt : {newest, reversed, readBalance, writeBalance, insertMove,
             insertAudit, byHand, byHandReversed, byHandScan})
        sqlite3_finalize(stmt);

    const double sr = median(storeReads), fr = median(floorReads);
    const double sw = median(storeReceipts), fw = median(floorReceipts);
    state.counters["history_store_us"] = sr;
    state.counters["history_floor_us"] = fr;
    state.counters["history_ratio"] = sr / fr;
    const double sh = median(storeByHand), fh = median(floorByHand), nh = median(scanByHand);
    state.counters["by_hand_store_us"] = sh;
    state.counters["by_hand_floor_us"] = fh;
    state.counters["by_hand_ratio"] = sh / fh;
    state.counters["by_hand_unindexed_us"] = nh;
    state.counters["receipt_store_us"] = sw;
    state.counters["receipt_floor_us"] = fw;
    state.counters["receipt_ratio"] = sw / fw;
    std::printf("stock_history: %d ingredients, %d movements\n", kIngredients, kMovements);
    std::printf("  history read (300 newest + which of them are reversed), median of %d: "
                "store %.0f us, "
                "floor %.0f us, ratio %.1fx\n",
        kReads, sr, fr, sr / fr);
    std::printf("  movements entered by hand (300 newest + which of them are reversed), median "
                "of %d: store %.0f us, floor %.0f us, ratio %.1fx; the same select without its "
                "index %.0f us\n",
        kReads, sh, fh, sh / fh, nh);
    std::printf("  receipt of goods, median of %d: store %.0f us, floor %.0f us, ratio %.1fx\n",
        kReceipts, sw, fw, sw / fw);
}

BENCHMARK(BM_StockHistory)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
