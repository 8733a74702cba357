// A cashier on a LAN client against the same cashier on the host's own till, in one run.
//
// Workload: the host's shop file holds the busy year (146,000 paid orders, stock tracked, 3-line
// recipes for most products) and today's open shift. The host shares it on a port of
// 127.0.0.1 that the system chose; the client, paired beforehand, reaches it over real TCP
// through the handshake and the encrypted channel, as a tablet in the shop would. Host and
// client are the program's whole services, in one process.
//
// Timed, alternating host and client so that both meet the same load:
// - the sale path: createOrder, three addItem and pay in cash with its stock deduction, through
//   the stores on the database worker, and the requests the client waited for per sale;
// - the sales screen (1366×768, off screen) with its live lists following (open orders, cart,
//   and the shift summary as the shift screen watches it): a product tap with no order
//   selected until the cart shows the line, a tap on the selected order until the cart shows
//   the second line, and "Thanh toán" confirmed until "Đã thanh toán" shows and the cart is
//   cleared.
//
// Floor: the host's own figures of the same run. Reports median and 99th percentile of each,
// the client's ratio to the host's, the round trips per sale against the statements the sale
// needs plus one per transaction (counted on a local database in the same run), and the load
// average when the run started.

#include "busy_year.h"
#include "plain_sqlite.h"
#include "screen_bench_support.h"

#include "app/stack_router.h"
#include "services/app_services.h"
#include "services/store_graph.h"
#include "data/db/app_database.h"
#include "data/db/sqlite_executor.h"
#include "data/device/device_store.h"
#include "data/repositories/order_repository.h"
#include "data/repositories/shift_repository.h"
#include "features/sales/cart_pane.h"
#include "features/sales/payment_dialog.h"
#include "features/sales/sales_page.h"
#include "lan/key_identity.h"
#include "lan/lan_client.h"
#include "lan/lan_providers.h"
#include "lan/paired_device.h"
#include "ui/theme.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

const int kSales = envInt("KORVANE_BENCH_SALES", 300);
const int kRounds = envInt("KORVANE_BENCH_ROUNDS", 150);

// The event loop sleeps between events, as the program's does, so the machine's processors are
// left to the two databases and the link. It runs as the program's running loop does, so
// objects let go with deleteLater() go as they would there, and `done` is checked each time
// the loop has nothing left to do and is about to sleep (or every 20 ms at the latest). An
// outside pass that swept deferred deletions by hand would wake the loop again at every pass,
// a cost the program does not have.
bool spinUntil(const std::function<bool()> &done)
{
    if (done())
        return true;
    QEventLoop loop;
    bool timedOut = false;
    const auto check = [&] {
        if (done())
            loop.quit();
    };
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
        &loop, check);
    QTimer wake;
    QObject::connect(&wake, &QTimer::timeout, &loop, check);
    wake.start(20);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    limit.start(60000);
    loop.exec();
    return !timedOut || done();
}




QString loadAverage()
{
    QFile file(u"/proc/loadavg"_s);
    if (!file.open(QIODevice::ReadOnly))
        return u"?"_s;
    return QString::fromLatin1(file.readAll()).section(u' ', 0, 2);
}

int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

void fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

// Runs `job` on the database worker of `services` and waits for its result.
template<class Job> auto onWorker(AppServices &services, Job job) -> decltype(job())
{
    std::optional<decltype(job())> result;
    bool failed = false;
    services.database()->run(std::move(job), qApp, [&](decltype(job()) r) { result = std::move(r); },
        [&](std::exception_ptr e) {
            failed = true;
            try {
                std::rethrow_exception(e);
            } catch (const std::exception &error) {
                std::fprintf(stderr, "job: %s\n", error.what());
            }
        });
    if (!spinUntil([&] { return result.has_value() || failed; }) || failed)
        fail("a job on the database worker failed");
    return std::move(*result);
}

// ---- The statements a sale needs, counted on a local database

class CountingExecutor final : public QueryExecutor
{
public:
    explicit CountingExecutor(const QString &path) : inner_(path) { }
    int statements = 0;
    int transactions = 0;
    bool trace = false;
    void note(const char *kind, const QString &sql)
    {
        if (trace)
            std::printf("  %s %s\n", kind, qPrintable(sql.left(110)));
    }

    void ensureOpen() override { inner_.ensureOpen(); }
    SqlResult select(const QString &sql, const SqlArgs &args) override
    {
        ++statements;
        note("select", sql);
        return inner_.select(sql, args);
    }
    qint64 insert(const QString &sql, const SqlArgs &args) override
    {
        ++statements;
        note("insert", sql);
        return inner_.insert(sql, args);
    }
    qint64 update(const QString &sql, const SqlArgs &args) override
    {
        ++statements;
        note("update", sql);
        return inner_.update(sql, args);
    }
    void execute(const QString &sql, const SqlArgs &args) override
    {
        ++statements;
        note("execute", sql);
        inner_.execute(sql, args);
    }
    void executeBatch(const QStringList &list) override
    {
        statements += int(list.size());
        inner_.executeBatch(list);
    }
    void executeEach(const QString &sql, const QList<SqlArgs> &argsList) override
    {
        statements += int(argsList.size());
        inner_.executeEach(sql, argsList);
    }
    void begin(int depth) override
    {
        if (depth == 1)
            ++transactions;
        note(depth == 1 ? "BEGIN" : "savepoint", QString::number(depth));
        inner_.begin(depth);
    }
    void commit(int depth) override
    {
        note("commit", QString::number(depth));
        inner_.commit(depth);
    }
    void rollback(int depth) override { inner_.rollback(depth); }
    void close() override { inner_.close(); }

private:
    SqliteExecutor inner_;
};

std::optional<Actor> cashierActor(qint64 id)
{
    return Actor(id, u"Thu ngân"_s, StaffRole::cashier);
}

// The year's products that have a recipe of three lines, so every sale has the same shape.
std::vector<Product> menuOf(AppDatabase &db)
{
    const auto &p = db.products();
    std::vector<Product> products;
    for (const Product &product : p.select().orderBy({p.id.asc()}).get()) {
        if (product.name.startsWith(u"Món "_s) && products.size() < busy_year::kRecipeProducts)
            products.push_back(product);
    }
    return products;
}

// One sale through the stores, as the sales screen drives them.
void sell(OrderRepository &orders, const std::vector<Product> &menu, int n)
{
    const qint64 id = orders.createOrder();
    qint64 total = 0;
    for (int k = 0; k < 3; ++k) {
        const Product &product = menu[std::size_t((n * 3 + k) % menu.size())];
        orders.addItem(id, product, std::nullopt);
        total += product.priceVnd;
    }
    orders.pay(id, total, PaymentMethod::cash);
}

// ---- The two machines

struct Machine
{
    QTemporaryDir dir;
    std::shared_ptr<DeviceStore> store = std::make_shared<MemoryDeviceStore>();
    std::unique_ptr<AppServices> services;

    void start()
    {
        services = std::make_unique<AppServices>(
            AppServicesOptions {dir.path(), store, systemClock, nullptr, {}});
        services->start();
        if (!spinUntil([&] { return services->dataState() == DatabaseConnection::State::ready; }))
            fail("the data did not open");
    }
    QString file() const { return QDir(dir.path()).filePath(AppDatabase::fileName()); }
};

// ---- The sales screen

struct ScreenTimes
{
    std::vector<double> tapNew, tapMore, pay;
    std::vector<double> requestsPerRound;
};

void screenRounds(AppServices &services, qint64 shiftId, int rounds, ScreenTimes &times,
    const std::function<qint64()> &requests)
{
    const std::shared_ptr<AppDatabase> db = services.database();
    const std::shared_ptr<ShiftRepository> shifts = services.stores()->shifts();
    LiveQuery<ShiftSummary> summary(*db, {u"orders"_s, u"shifts"_s},
        [shifts, shiftId] { return shifts->summary(shiftId); });
    StackRouter router([&] { return services.redirectState(); });
    auto page = std::make_unique<SalesPage>(services, router);
    page->resize(1366, 768);
    page->show();
    if (!spinUntil([&] { return page->isSettled() && !summary.isLoading(); }))
        fail("the sales screen did not settle");
    const QList<Product> menu = page->productModel()->rows();
    if (menu.size() < 2)
        fail("the menu did not load");
    CartPane *cart = page->cart();
    const auto linesShown = [cart] { return cart->isSettled() ? cart->model()->rowCount() : -1; };
    SteadyClock::time_point cleared;
    QObject::connect(&services.selectedOrder(), &SelectedOrderId::changed, page.get(), [&] {
        if (!services.selectedOrder().value())
            cleared = SteadyClock::now();
    });

    for (int round = 0; round < rounds; ++round) {
        const qint64 before = requests();
        const Product first = menu[round % menu.size()];
        const Product second = menu[(round + 1) % menu.size()];
        auto start = SteadyClock::now();
        page->addProduct(first);
        if (!spinUntil([&] { return linesShown() == 1; }))
            fail("a tap showed no line");
        times.tapNew.push_back(ms(SteadyClock::now() - start));

        start = SteadyClock::now();
        page->addProduct(second);
        if (!spinUntil([&] { return linesShown() == 2; }))
            fail("a tap on the selected order showed no second line");
        times.tapMore.push_back(ms(SteadyClock::now() - start));

        SteadyClock::time_point confirmed, paidAt;
        bool paidShown = false;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *payment = qobject_cast<PaymentDialog *>(modal)) {
                // One click: the dialog stays up, busy, while the payment is recorded.
                if (confirmed == SteadyClock::time_point()) {
                    confirmed = SteadyClock::now();
                    payment->confirmButton()->click();
                }
                return;
            }
            if (modal && modal->windowTitle() == u"Đã thanh toán"_s) {
                if (!paidShown)
                    paidAt = SteadyClock::now();
                paidShown = true;
                for (QPushButton *button : modal->findChildren<QPushButton *>())
                    if (button->text() == u"Xong"_s)
                        button->click();
            }
        });
        poll.start();
        cleared = {};
        cart->pay();
        if (!spinUntil([&] { return paidShown && !services.selectedOrder().value(); }))
            fail("a payment did not clear the cart");
        poll.stop();
        times.pay.push_back(ms(std::max(cleared, paidAt) - confirmed));
        // The lists settle before the next round, so its requests are its own.
        spinUntil([&] { return page->isSettled() && !summary.isLoading(); });
        times.requestsPerRound.push_back(double(requests() - before));
    }
}

void report(const char *name, const std::vector<double> &client, const std::vector<double> &host)
{
    printRatio(name, "client", client, "host", host);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyTheme(app);
    std::printf("Load average at the start: %s\n", qPrintable(loadAverage()));

    // Identities and the pairing, as a finished pairing leaves them on both machines.
    const KeyIdentity hostKey = KeyIdentity::generate();
    const KeyIdentity clientKey = KeyIdentity::generate();
    const int port = freePort();
    Machine host;
    host.store->set(u"lan_identity_seed"_s, QString::fromLatin1(hostKey.seed().toBase64()));
    host.store->set(u"lan_server_enabled"_s, u"1"_s);
    host.store->set(u"lan_server_port"_s, QString::number(port));
    PairedDevices::save(*host.store,
        {PairedDevice {clientKey.publicKey(), u"Tablet"_s, QDateTime::currentDateTime(), std::nullopt}});
    host.start();
    if (!host.services->lan().server() || !host.services->lan().server()->isRunning())
        fail("the host is not sharing");

    qint64 cashierId = 0;
    {
        QElapsedTimer generation;
        generation.start();
        RawConnection raw(host.file());
        raw.exec("DELETE FROM dining_tables");
        busy_year::YearWriter year(raw);
        year.write();
        cashierId = Statement(raw.handle(),
            "INSERT INTO staff_users (display_name, role, pin_hash, pin_salt, pin_iterations, "
            "must_change_pin, created_at, updated_at) VALUES ('Thu ngân', 2, 'x', 'x', 1, 0, 0, 0)")
                        .run();
        std::printf("Busy year written in %.1f s\n", generation.elapsed() / 1000.0);
    }
    signInStaff(*host.services, cashierId, &app, spinUntil);
    const std::shared_ptr<ShiftRepository> hostShifts = host.services->stores()->shifts();
    const qint64 shiftId = onWorker(*host.services, [hostShifts] { return hostShifts->open(500000).id; });

    Machine client;
    client.store->set(u"lan_mode"_s, u"client"_s);
    client.store->set(u"lan_identity_seed"_s, QString::fromLatin1(clientKey.seed().toBase64()));
    client.store->set(u"lan_device_name"_s, u"Tablet"_s);
    client.store->set(u"lan_server_host"_s, u"127.0.0.1"_s);
    client.store->set(u"lan_server_port_c"_s, QString::number(port));
    client.store->set(u"lan_server_key"_s, QString::fromLatin1(hostKey.publicKey().toBase64()));
    client.start();
    LanConnection *connection = client.services->lan().clientManager().connection();
    if (!connection)
        fail("the client is not connected");
    const auto requests = [&client] {
        LanConnection *c = client.services->lan().clientManager().connection();
        return c ? c->requestCount() : qint64(0);
    };
    signInStaff(*client.services, cashierId, &app, spinUntil);

    // The statements one sale needs, on a local database over the host's file.
    int needed = 0, transactions = 0;
    {
        auto counting = std::make_unique<CountingExecutor>(host.file());
        CountingExecutor *counter = counting.get();
        AppDatabase local(std::move(counting));
        local.ensureOpen();
        OrderRepository orders(StoreContext(local, systemClock, [cashierId] { return cashierActor(cashierId); }));
        const std::vector<Product> menu = menuOf(local);
        sell(orders, menu, 0);
        counter->statements = counter->transactions = 0;
        // KORVANE_BENCH_TRACE lists the statements of a sale.
        counter->trace = qEnvironmentVariableIsSet("KORVANE_BENCH_TRACE");
        sell(orders, menu, 1);
        needed = counter->statements;
        transactions = counter->transactions;
        local.close();
    }

    // ---- The sale path, host and client in turn
    const auto hostOrders = host.services->stores()->orders();
    const auto clientOrders = client.services->stores()->orders();
    const auto hostDb = host.services->database();
    const auto clientDb = client.services->database();
    const std::vector<Product> hostMenu = onWorker(*host.services, [hostDb] { return menuOf(*hostDb); });
    const std::vector<Product> clientMenu = onWorker(*client.services, [clientDb] { return menuOf(*clientDb); });
    // Each sale counts the requests it waited for itself, on the worker: the live queries that
    // follow its notices are not the sale's.
    struct Sale
    {
        double ms;
        qint64 requests;
    };
    const auto timedSale = [connection](std::shared_ptr<OrderRepository> orders,
                               const std::vector<Product> &menu, int n, bool remote) {
        return [orders, menu, n, remote, connection] {
            const qint64 before = remote ? connection->requestCount() : 0;
            const auto start = SteadyClock::now();
            sell(*orders, menu, n);
            const double took = ms(SteadyClock::now() - start);
            return Sale {took, remote ? connection->requestCount() - before : 0};
        };
    };
    const Sale firstClientSale = onWorker(*client.services, timedSale(clientOrders, clientMenu, 0, true));
    std::vector<double> hostSales, clientSales, roundTrips;
    for (int n = 1; n <= 10; ++n) { // warm-up
        onWorker(*host.services, timedSale(hostOrders, hostMenu, n, false));
        onWorker(*client.services, timedSale(clientOrders, clientMenu, n, true));
    }
    for (int n = 0; n < kSales; ++n) {
        hostSales.push_back(onWorker(*host.services, timedSale(hostOrders, hostMenu, n, false)).ms);
        const Sale sale = onWorker(*client.services, timedSale(clientOrders, clientMenu, n, true));
        clientSales.push_back(sale.ms);
        roundTrips.push_back(double(sale.requests));
    }

    // One round trip alone: the smallest statement, on the client's worker.
    const auto timedSelects = [](std::shared_ptr<AppDatabase> db) {
        return [db] {
            std::vector<double> samples;
            for (int i = 0; i < 200; ++i) {
                const auto start = SteadyClock::now();
                db->select(u"SELECT 1"_s);
                samples.push_back(ms(SteadyClock::now() - start));
            }
            return samples;
        };
    };
    const std::vector<double> clientTrip = onWorker(*client.services, timedSelects(clientDb));
    const std::vector<double> hostTrip = onWorker(*host.services, timedSelects(hostDb));

    // ---- The sales screen, host and client in turn
    ScreenTimes hostScreen, clientScreen;
    // Host and client take turns in blocks, so a change of the machine's load reaches both.
    const int blocks = std::min(3, kRounds);
    for (int b = 0; b < blocks; ++b) {
        const int rounds = kRounds / blocks + (b < kRounds % blocks ? 1 : 0);
        screenRounds(*host.services, shiftId, rounds, hostScreen, [] { return qint64(0); });
        screenRounds(*client.services, shiftId, rounds, clientScreen, requests);
    }

    std::printf("Load average at the end: %s\n", qPrintable(loadAverage()));
    std::printf("Sale path over %d sales (createOrder, 3 x addItem, pay in cash with stock "
                "deduction):\n", kSales);
    report("sale", clientSales, hostSales);
    std::printf("%-30s %.2f ms (the first sale after connecting)\n", "client's first sale", firstClientSale.ms);
    const Stats trips = statsOf(roundTrips);
    std::printf("%-30s median %.0f, max %.0f | the sale needs %d statements in %d transactions: "
                "goal %d\n",
        "round trips per sale", trips.median, *std::max_element(roundTrips.begin(), roundTrips.end()),
        needed, transactions, needed + transactions);
    report("one SELECT 1", clientTrip, hostTrip);
    std::printf("Sales screen over %d rounds each (live open orders, cart, shift summary):\n", kRounds);
    report("tap, new take-away order", clientScreen.tapNew, hostScreen.tapNew);
    report("tap, selected order", clientScreen.tapMore, hostScreen.tapMore);
    report("confirm → paid, cart cleared", clientScreen.pay, hostScreen.pay);
    const Stats perRound = statsOf(clientScreen.requestsPerRound);
    std::printf("%-30s median %.0f, p99 %.0f (two taps and a payment, the live lists included)\n",
        "client requests per round", perRound.median, perRound.p99);
    client.services.reset();
    host.services.reset();
    return 0;
}
