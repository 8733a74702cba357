// A sale on the host's own till while a paired machine sends the host many distinct texts.
//
// Workload: a shop file with one cashier, one group and three products. A sale goes through
// the stores as the sales screen drives them (three taps, the first opening the order, pay in cash), 400
// times. Before each sale of the measured kind, a paired machine's 1,000 distinct SELECT
// texts run on the host's connection inside a remote scope, as the host's worker runs a
// client's requests between its own jobs.
//
// Floor, measured in the same run on the same file: the same sales, each after the same
// 1,000 texts run the same way on a second connection to the file. Any ten milliseconds of
// work on the thread just before a sale make it slower (a profile shows the sale's own
// processor time up by a quarter after a plain busy loop that runs no SQL at all, as its
// caches went cold); the floor does that work too, so the ratio shows only what the texts
// do to the host's own connection. The three kinds take turns, so all meet the same file
// and the same load; the sales with nothing before them are reported as well.
//
// Reports the median and the 90th percentile of a sale of each kind (the texts themselves
// are not timed) and the ratios to the floor. With one cache emptied whole by any machine's
// texts, each sale after them prepared every one of its statements again.

#include "bench_support.h"
#include "screen_sale.h"
#include "data/db/remote_statement_scope.h"
#include "data/repositories/order_repository.h"

#include <QDateTime>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using namespace Qt::StringLiterals;
using SteadyClock = std::chrono::steady_clock;

constexpr int kSales = 400;
constexpr int kFloodTexts = 1'000;
constexpr qint64 kCashierId = 3;

struct Shop
{
    SchemaDatabase file;
    std::vector<Product> products;

    Shop()
    {
        AppDatabase &db = *file.db;
        const QDateTime now = QDateTime::currentDateTime();
        auto cashier = StaffUsersCompanion::insert({.displayName = u"Thu ngân"_s,
            .role = StaffRole::cashier,
            .pinHash = u"00"_s,
            .pinSalt = u"00"_s,
            .pinIterations = 60000,
            .createdAt = now,
            .updatedAt = now});
        cashier.id = kCashierId;
        db.staffUsers().insert(cashier);
        const qint64 category = db.categories().insert(CategoriesCompanion::insert({.name = u"Cà phê"_s}));
        const auto &p = db.products();
        for (const auto &[name, price] : {std::pair {u"Latte"_s, 45000}, {u"Bạc xỉu"_s, 35000},
                 {u"Trà đào"_s, 40000}}) {
            p.insert(ProductsCompanion::insert(
                {.categoryId = category, .name = name, .priceVnd = price}));
        }
        for (const Product &product : p.select().get())
            products.push_back(product);
    }
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double percentile90(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() * 9 / 10];
}

void BM_HostSaleWhileAClientFloodsTexts(benchmark::State &state)
{
    const auto app = applicationIfNone();
    Shop shop;
    AppDatabase &db = *shop.file.db;
    OrderRepository orders(StoreContext(
        db, [] { return QDateTime::currentDateTime(); },
        [] { return std::optional(Actor(kCashierId, u"Thu ngân"_s, StaffRole::cashier)); }));
    const auto sell = [&] {
        const auto start = SteadyClock::now();
        sellAsTheSalesScreen(orders, shop.products);
        return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
    };
    const std::unique_ptr<AppDatabase> elsewhere = AppDatabase::forFile(shop.file.path);
    elsewhere->select(u"SELECT 1"_s); // opened as the program opens it, before any remote rule
    int flood = 0;
    const auto floodTexts = [&](AppDatabase &target) {
        const RemoteStatementScope scope;
        for (int i = 0; i < kFloodTexts; ++i)
            target.select(u"SELECT %1 AS n"_s.arg(++flood));
    };
    for (int i = 0; i < 20; ++i)
        sell();

    std::vector<double> quiet, floor, flooded;
    for (auto _ : state) {
        for (int i = 0; i < kSales; ++i) {
            quiet.push_back(sell());
            floodTexts(*elsewhere);
            floor.push_back(sell());
            floodTexts(db);
            flooded.push_back(sell());
        }
    }
    state.counters["quiet_median_ms"] = median(quiet);
    state.counters["floor_median_ms"] = median(floor);
    state.counters["floor_p90_ms"] = percentile90(floor);
    state.counters["flooded_median_ms"] = median(flooded);
    state.counters["flooded_p90_ms"] = percentile90(flooded);
    state.counters["ratio_median"] = median(flooded) / median(floor);
    state.counters["ratio_p90"] = percentile90(flooded) / percentile90(floor);
    state.counters["ratio_to_quiet_median"] = median(flooded) / median(quiet);
}

} // namespace

BENCHMARK(BM_HostSaleWhileAClientFloodsTexts)->Iterations(1)->Unit(benchmark::kMillisecond);
