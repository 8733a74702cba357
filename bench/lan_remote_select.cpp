// One report-sized query as a LAN client asks it, without the network.
//
// Workload: a table of 5,000 rows (an id, a business date text, an amount, a note) in a
// database file in a temporary folder; the query reads them all.
//
// Floor, measured in the same run on the same file: the same select on the local SQLite
// executor. The measured path is the loopback executor, which encodes the request, the
// host's answer (column names once, then every value) and decodes both, as they would cross
// the LAN link; the encryption of the record is timed separately against the same floor.
//
// Reports the time per query of both paths and their ratio.

#include "data/db/schema_plan.h"
#include "data/db/sqlite_executor.h"
#include "lan/lan_crypto.h"
#include "lan/loopback_executor.h"
#include "lan/message_codec.h"
#include "lan/remote_protocol.h"
#include "lan/secure_channel.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using namespace Qt::StringLiterals;
using SteadyClock = std::chrono::steady_clock;

constexpr int kRows = 5'000;
const QString kSelect = u"SELECT id, business_date, amount_vnd, note FROM bench_rows"_s;

SchemaPlan benchPlan()
{
    SchemaPlan plan;
    plan.version = 1;
    plan.createStatements = [] {
        return QStringList {u"CREATE TABLE bench_rows (id INTEGER PRIMARY KEY, business_date TEXT, "
                            u"amount_vnd INTEGER, note TEXT)"_s};
    };
    plan.upgradeStatements = [](int) { return QStringList(); };
    return plan;
}

struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<QueryExecutor> local;
    std::unique_ptr<QueryExecutor> loopback;

    Fixture()
    {
        const QString path = dir.filePath(u"bench.sqlite"_s);
        local = std::make_unique<SqliteExecutor>(path, benchPlan());
        local->begin(1);
        for (int i = 0; i < kRows; ++i) {
            local->insert(u"INSERT INTO bench_rows (business_date, amount_vnd, note) VALUES (?1, ?2, ?3)"_s,
                {u"2026-12-%1"_s.arg(1 + i % 28, 2, 10, QLatin1Char('0')), qint64(25000 + i), u"Bàn %1, ít đá"_s.arg(i % 20)});
        }
        local->commit(1);
        loopback = makeLoopbackExecutor(std::make_unique<SqliteExecutor>(path, benchPlan()), 1);
    }
};

double secondsPerQuery(QueryExecutor &executor, int rounds)
{
    const auto start = SteadyClock::now();
    for (int i = 0; i < rounds; ++i)
        benchmark::DoNotOptimize(executor.select(kSelect, {}));
    return std::chrono::duration<double>(SteadyClock::now() - start).count() / rounds;
}

void BM_RemoteSelectAgainstLocal(benchmark::State &state)
{
    Fixture fixture;
    secondsPerQuery(*fixture.local, 3);
    secondsPerQuery(*fixture.loopback, 3);
    double local = 0, remote = 0, sealed = 0;
    const QByteArray key(32, 'k');
    for (auto _ : state) {
        local = secondsPerQuery(*fixture.local, 20);
        remote = secondsPerQuery(*fixture.loopback, 20);
        const QByteArray bytes = encodeMessage(remote::rowsToWire(fixture.local->select(kSelect, {})));
        const auto start = SteadyClock::now();
        for (int i = 0; i < 20; ++i)
            benchmark::DoNotOptimize(lancrypto::aesGcmSeal(key, SecureChannel::nonceFor(i + 1), bytes));
        sealed = std::chrono::duration<double>(SteadyClock::now() - start).count() / 20;
    }
    state.counters["local_ms"] = local * 1e3;
    state.counters["loopback_ms"] = remote * 1e3;
    state.counters["ratio"] = remote / local;
    state.counters["seal_ms"] = sealed * 1e3;
    state.counters["seal_ratio"] = sealed / local;
}

} // namespace

BENCHMARK(BM_RemoteSelectAgainstLocal)->Iterations(3)->Unit(benchmark::kMillisecond);
