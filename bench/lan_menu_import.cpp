// A large menu workbook loaded from a paired tablet on a slow Wi-Fi, against the same import
// on the host's own till.
//
// Workload: a plan of 100 groups of 50 products, each in 4 sizes (5,000 products, 20,000
// options), imported with the old menu hidden first, all in one transaction. The tablet's
// client reaches the host over real TCP on 127.0.0.1 through the secure channel and a relay
// that holds each of the host's answers back, so that a round trip takes twice
// KORVANE_BENCH_DELAY_MS (100 ms each way unless set).
//
// Floor, measured in the same run: the same import through the host's own store on a file of
// its own. The kinds take turns, 3 runs each, each into a new shop file.
//
// Reports the medians, their ratio, the round trips the client waited for, and the client's
// import as a share of the host's hold limit (the time a client's transaction may keep the
// host's turn): far below 1 is the goal.

#include "bench_support.h"
#include "data/import/menu_workbook.h"
#include "data/repositories/menu_repository.h"
#include "lan/frame_socket.h"
#include "lan/link_relay.h"
#include "lan/remote_client.h"
#include "lan/remote_server.h"
#include "lan/secure_channel.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <vector>

namespace {

using namespace Qt::StringLiterals;
using SteadyClock = std::chrono::steady_clock;

constexpr int kRuns = 3;
const Actor kManager(2, u"Minh"_s, StaffRole::manager);

std::chrono::milliseconds oneWayDelay()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("KORVANE_BENCH_DELAY_MS", &ok);
    return std::chrono::milliseconds(ok && ms >= 0 ? ms : 100);
}

MenuImportPlan largePlan()
{
    MenuImportPlan plan;
    for (int g = 0; g < 100; ++g) {
        ImportCategory category {u"Nhóm %1"_s.arg(g), {}};
        for (int p = 0; p < 50; ++p) {
            ImportProduct product {u"Món %1 của nhóm %2"_s.arg(p).arg(g), {}};
            for (const QString &size : {u"S"_s, u"M"_s, u"L"_s, u"XL"_s})
                product.variants.append({size, 20000 + 5000 * product.variants.size() + p});
            category.products.append(product);
        }
        plan.categories.append(category);
    }
    return plan;
}

template<class Predicate> void spinUntil(Predicate done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A host sharing a new shop file, and a tablet's client connected to it through the relay.
struct SlowLink
{
    SchemaDatabase host;
    RemoteServer server {*host.db};
    QTcpServer listener;
    std::unique_ptr<LinkRelay> relay;
    std::unique_ptr<RemoteClient> client;
    std::unique_ptr<AppDatabase> db;

    SlowLink()
    {
        listener.listen(QHostAddress::LocalHost, 0);
        relay = std::make_unique<LinkRelay>(listener.serverPort());
        relay->setDelayToClient(2 * oneWayDelay());
        auto *socket = new QTcpSocket;
        socket->connectToHost(QHostAddress::LocalHost, relay->port());
        spinUntil([&] { return listener.hasPendingConnections(); });
        QTcpSocket *hostSocket = listener.nextPendingConnection();
        hostSocket->setParent(nullptr);
        auto *clientFrames = new FrameSocket(socket);
        auto *hostFrames = new FrameSocket(hostSocket);
        clientFrames->allowLargeFrames();
        hostFrames->allowLargeFrames();
        const QByteArray toHost(32, '1');
        const QByteArray toClient(32, '2');
        server.serve(new SecureChannel(hostFrames, toClient, toHost), u"Máy tính bảng"_s);
        client = std::make_unique<RemoteClient>(new SecureChannel(clientFrames, toHost, toClient));
        spinUntil([&] { return client->hasServerInfo(); });
        db = remoteDatabase(*client);
    }
};

double msSince(SteadyClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

// The import run on the database's worker, as the import screen's job runs it.
double importOn(AppDatabase &db, const MenuImportPlan &plan)
{
    QObject context;
    bool finished = false;
    std::exception_ptr failure;
    const auto start = SteadyClock::now();
    db.run(
        [&] {
            MenuRepository store(StoreContext(
                db, [] { return QDateTime::currentDateTime(); }, [] { return std::optional(kManager); }));
            return store.importPlan(plan, true);
        },
        &context, [&](const MenuImportSummary &) { finished = true; },
        [&](const std::exception_ptr &e) {
            failure = e;
            finished = true;
        });
    spinUntil([&] { return finished; });
    const double ms = msSince(start);
    if (failure)
        std::rethrow_exception(failure);
    return ms;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_MenuImportFromAClientOverASlowLink(benchmark::State &state)
{
    const auto app = applicationIfNone();
    const MenuImportPlan plan = largePlan();
    std::vector<double> local, remote;
    qint64 roundTrips = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRuns; ++i) {
            SchemaDatabase own;
            local.push_back(importOn(*own.db, plan));
            SlowLink link;
            const qint64 before = link.client->requestCount();
            remote.push_back(importOn(*link.db, plan));
            roundTrips = link.client->requestCount() - before;
            link.db->close();
        }
    }
    const double holdMs = double(RemoteServer::holdLimit.count());
    state.counters["one_way_delay_ms"] = double(oneWayDelay().count());
    state.counters["floor_median_ms"] = median(local);
    state.counters["client_median_ms"] = median(remote);
    state.counters["ratio_median"] = median(remote) / median(local);
    state.counters["round_trips"] = double(roundTrips);
    state.counters["share_of_hold_limit"] = *std::max_element(remote.begin(), remote.end()) / holdMs;
}

} // namespace

BENCHMARK(BM_MenuImportFromAClientOverASlowLink)->Iterations(1)->Unit(benchmark::kMillisecond);
