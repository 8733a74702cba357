// A cashier on a LAN client against the same cashier on the host's own till, in one run.
//
// Workload: the host's shop file holds the busy year (146,000 paid orders, stock tracked, 3-line
// recipes for most products) and today's open shift. The host shares it on a port of
// 127.0.0.1 that the system chose; the client, paired beforehand, reaches it over real TCP
// through the handshake and the encrypted channel, as a tablet in the shop would. Host and
// client are the program's whole services, in one process.
//
// Timed, alternating host and client so that both meet the same load:
// - the sale path: three taps (the first opens the order with its line) and pay in cash with its
// stock deduction, through
//   the stores on the database worker, and the requests the client waited for per sale;
// - the sales screen (1366×768, off screen) with its live lists following (open orders, cart,
//   and the shift summary as the shift screen watches it): a product tap with no order
//   selected until the cart shows the line, a tap on the selected order until the cart shows
//   the second line, and "Thanh toán" confirmed until "Đã thanh toán" shows and the cart is
//   cleared (a round each in turn, the button pressed once it shows, as a person presses what
//   they see: confirmed once the dialog has read the order, which it follows through the
//   cart's own list; as soon as the button can be pressed; and once the person has counted
//   the cash, KORVANE_BENCH_COUNT_MS, 1500 ms, after the dialog showed),
//   with "+" on the cart's first line in between; for the client, how long its transactions
//   held the host's turn per tap, "+" and payment;
// - the host's own tap (a line added through its store) while the tablet sells sale after sale
//   (KORVANE_BENCH_BUSY_SALES, 20), and as many taps alone after it, compared by their 99th
//   percentile;
// - the host's own tap while the tablet voids open orders one after another ("Hủy đơn", each
//   order with a line the kitchen was sent), and as many taps alone after it, with how long
//   each void held the host's turn;
// - the host's own sale (the tap opening the order, two taps, the payment, each a job of its
//   own, then a cashier's pause of KORVANE_BENCH_HOST_PAUSE_MS) while the tablet sells as many
//   sales of the same products beside it, so that the host's payments change the stock levels
//   the tablet's payments read before they open at the host; floor: as many host sales alone
//   after it. Reports the steps' p99, median and slowest, how many took over 200 ms, and how
//   many of the tablet's transactions ran again or were refused;
// - the tablet's sales screen again while the host sells as a café's till does (a sale every
//   KORVANE_BENCH_HOST_SALE_EVERY_MS, 3500 ms, on products the tablet's screen does not show:
//   the tap opening the order, two taps and the cash payment, each a job of its own), against
//   the screen rounds above: the round trips waited for and the median of each step, and their
//   ratio;
// - the tablet's "Hủy đơn" from its sales screen (an open order with a line the kitchen was
//   sent, chosen in the cart, its void posted as the reason dialog's "Lưu" posts it and timed
//   until its answer), alone and while the host sells as above.
//
// KORVANE_BENCH_PAUSE_MS (0: none) makes both machines' screen steps wait that long before each
// tap, "+" and payment, as a person looks before pressing: a tablet's step idles for the
// round trip in its middle, and a machine that has idled runs the same work more slowly than
// one that has just run it, so the till's step after such a pause is the one to compare with.
//
// KORVANE_BENCH_DELAY_MS puts a forwarder of this benchmark's own between client and host that
// delays every byte by that many milliseconds each way, as a shop's Wi-Fi does; the client's
// figures then carry that link, and the round trips a person waited for per tap and per
// payment show how many times it was crossed.
//
// Floor: the host's own figures of the same run. Reports median and 99th percentile of each,
// the client's ratio to the host's, the round trips per sale against the statements the sale
// needs plus one per transaction (counted on a local database in the same run), and the load
// average when the run started.

#include "busy_year.h"
#include "plain_sqlite.h"
#include "screen_bench_support.h"
#include "screen_sale.h"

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
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>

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
const int kDelayMs = envInt("KORVANE_BENCH_DELAY_MS", 0);
// Sales the tablet makes while the host's own taps are timed beside them.
const int kBusySales = envInt("KORVANE_BENCH_BUSY_SALES", 20);
// The host cashier's pause between two sales while the tablet sells beside them.
const int kHostPauseMs = envInt("KORVANE_BENCH_HOST_PAUSE_MS", 500);
// How often the host's own till starts a sale while the tablet's screen steps and voids are
// timed beside it: a café's pace.
const int kHostSaleEveryMs = envInt("KORVANE_BENCH_HOST_SALE_EVERY_MS", 3500);
// How long a person at the payment dialog takes to read the total and count the cash.
const int kCountingMs = envInt("KORVANE_BENCH_COUNT_MS", 1500);
const int kPauseMs = envInt("KORVANE_BENCH_PAUSE_MS", 0);

// A person's look at the screen before the next step, with the event loop running.
void pauseAsAPerson()
{
    if (kPauseMs <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(kPauseMs, &loop, &QEventLoop::quit);
    loop.exec();
}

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
            } catch (...) {
                std::fprintf(stderr, "job: a failure that is not an exception of the program\n");
            }
        });
    if (!spinUntil([&] { return result.has_value() || failed; }))
        fail("a job on the database worker did not end within a minute");
    if (failed)
        fail("a job on the database worker failed");
    return std::move(*result);
}

// ---- A link with delay

// Passes every connection made to its port on to `targetPort` on 127.0.0.1, each chunk of
// bytes `delay` after it came, in order, both ways. Reads on a thread of its own, so the
// delay is the link's and not the event loop of the screens; each direction of each link
// sends on a thread of its own too, sleeping until a chunk is due to the tens of
// microseconds: a timer of whole milliseconds handed a burst of answers on up to two
// milliseconds late, as much as the differences the run measures.
class DelayForwarder : public QObject
{
public:
    DelayForwarder(quint16 targetPort, std::chrono::milliseconds delay)
        : server_(this)
        , targetPort_(targetPort)
        , delay_(delay)
    {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, &DelayForwarder::accept);
    }
    // Says how closely the link kept its delay.
    ~DelayForwarder() override
    {
        Lane::Lateness all;
        for (const auto &lane : std::as_const(lanes_)) {
            lane->stop();
            const Lane::Lateness late = lane->lateness();
            all.total += late.total;
            all.most = std::max(all.most, late.most);
            all.chunks += late.chunks;
        }
        const auto us = [](std::chrono::nanoseconds d) { return double(d.count()) / 1000.0; };
        std::printf("link delay kept: %lld chunks passed on a mean %.0f µs after due, at most %.0f "
                    "µs\n",
            static_cast<long long>(all.chunks),
            all.chunks ? us(all.total) / double(all.chunks) : 0.0, us(all.most));
    }
    quint16 port() const { return server_.serverPort(); }

private:
    // One direction of a link: what came, and when each chunk may go on.
    class Lane
    {
    public:
        explicit Lane(qintptr to)
            : to_(to)
            , sender_([this] { send(); })
        { }
        ~Lane() { stop(); }
        Lane(const Lane &) = delete;
        Lane &operator=(const Lane &) = delete;
        void add(SteadyClock::time_point due, QByteArray bytes)
        {
            {
                std::lock_guard lock(mutex_);
                due_.emplace_back(due, std::move(bytes));
            }
            wake_.notify_one();
        }
        // How much later than due the chunks went on.
        struct Lateness
        {
            std::chrono::nanoseconds total {0};
            std::chrono::nanoseconds most {0};
            qint64 chunks = 0;
        };
        Lateness lateness()
        {
            std::lock_guard lock(mutex_);
            return lateness_;
        }
        // Sends nothing more; what is still due is dropped.
        void stop()
        {
            {
                std::lock_guard lock(mutex_);
                stopped_ = true;
            }
            wake_.notify_one();
            if (sender_.joinable())
                sender_.join();
        }

    private:
        void send()
        {
            prctl(PR_SET_TIMERSLACK, 1UL); // wake when asked, not up to 50 µs after
            std::unique_lock lock(mutex_);
            for (;;) {
                wake_.wait(lock, [this] { return stopped_ || !due_.empty(); });
                if (stopped_)
                    return;
                const SteadyClock::time_point due = due_.front().first;
                if (wake_.wait_until(lock, due, [this] { return stopped_; }))
                    return;
                const auto late = SteadyClock::now() - due;
                lateness_.total += late;
                lateness_.most = std::max(lateness_.most, late);
                ++lateness_.chunks;
                const QByteArray bytes = std::move(due_.front().second);
                due_.pop_front();
                lock.unlock();
                const bool sent = sendAll(bytes);
                lock.lock();
                if (!sent)
                    return;
            }
        }
        // The socket is the forwarder's, which never writes to it itself.
        bool sendAll(const QByteArray &bytes) const
        {
            qsizetype done = 0;
            while (done < bytes.size()) {
                const ssize_t n = ::send(
                    int(to_), bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
                if (n > 0) {
                    done += n;
                } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                    pollfd writable {int(to_), POLLOUT, 0};
                    ::poll(&writable, 1, 10);
                } else {
                    return false;
                }
            }
            return true;
        }

        const qintptr to_;
        std::mutex mutex_;
        std::condition_variable wake_;
        std::deque<std::pair<SteadyClock::time_point, QByteArray>> due_;
        bool stopped_ = false;
        Lateness lateness_;
        std::thread sender_;
    };

    void accept()
    {
        while (QTcpSocket *inbound = server_.nextPendingConnection()) {
            auto *outbound = new QTcpSocket(this);
            inbound->setParent(this);
            for (QTcpSocket *s : {inbound, outbound})
                s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            connect(outbound, &QTcpSocket::connected, this, [this, inbound, outbound] {
                pass(inbound, outbound);
                pass(outbound, inbound);
            });
            outbound->connectToHost(QHostAddress::LocalHost, targetPort_);
        }
    }

    // From now on what `from` reads goes on to `to`, `delay_` after it came.
    void pass(QTcpSocket *from, QTcpSocket *to)
    {
        auto lane = std::make_shared<Lane>(to->socketDescriptor());
        lanes_.append(lane);
        const auto forward
            = [this, from, lane] { lane->add(SteadyClock::now() + delay_, from->readAll()); };
        connect(from, &QTcpSocket::readyRead, this, forward);
        forward(); // what came before the far end was reached
        connect(from, &QTcpSocket::disconnected, to, [lane, to] {
            lane->stop();
            to->disconnectFromHost();
        });
        connect(to, &QTcpSocket::disconnected, this, [lane] { lane->stop(); });
    }

    QTcpServer server_;
    quint16 targetPort_;
    std::chrono::milliseconds delay_;
    QList<std::shared_ptr<Lane>> lanes_;
};

// The forwarder on a thread of its own; none without a delay.
struct DelayedLink
{
    QThread thread;
    DelayForwarder *forwarder = nullptr;
    quint16 port = 0;

    DelayedLink(quint16 hostPort, int delayMs)
    {
        port = hostPort;
        if (delayMs <= 0)
            return;
        // Made on the thread it serves, once it runs.
        std::promise<quint16> made;
        QObject::connect(&thread, &QThread::started, [&] {
            forwarder = new DelayForwarder(hostPort, std::chrono::milliseconds(delayMs));
            made.set_value(forwarder->port());
        });
        thread.start();
        port = made.get_future().get();
    }
    ~DelayedLink()
    {
        if (!forwarder)
            return;
        QMetaObject::invokeMethod(
            forwarder, [f = forwarder] { delete f; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
};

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
    std::vector<Product> taps;
    for (int k = 0; k < 3; ++k)
        taps.push_back(menu[std::size_t((n * 3 + k) % menu.size())]);
    sellAsTheSalesScreen(orders, taps);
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

// Whether a widget has been painted: a person presses only a button they can see.
class FirstPaint : public QObject
{
public:
    void watch(QWidget *widget)
    {
        if (widget == watched_)
            return;
        watched_ = widget;
        painted_ = false;
        widget->installEventFilter(this);
    }
    bool painted() const { return painted_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == watched_ && event->type() == QEvent::Paint)
            painted_ = true;
        return false;
    }

private:
    QPointer<QWidget> watched_;
    bool painted_ = false;
};

struct ScreenTimes
{
    // A payment is confirmed, a round each in turn, its button pressed once it shows: once its
    // dialog has read the order (`pay`), which, following the cart's own list, it has as soon as
    // it shows; as soon as the button can be pressed (`payAtOnce`), when it may wait behind
    // that read; and once the person has counted the cash (`payCounted`:
    // KORVANE_BENCH_COUNT_MS after the dialog showed), by when what the dialog reads ahead of
    // the payment has come.
    std::vector<double> tapNew, tapMore, pay, payAtOnce, payCounted;
    std::vector<double> requestsPerRound;
    // The round trips the person waited for: from the tap (or the confirmation) until the
    // screen showed its outcome.
    std::vector<double> tripsNew, tripsMore, tripsPay, tripsPayAtOnce, tripsPayCounted;
    // "+" on the first line of the cart, as its button makes it.
    std::vector<double> plus, tripsPlus;
    // How long a paired machine's transactions held the host's turn, per tap on a new order,
    // per "+" and per payment (confirmed once the dialog read the order).
    std::vector<double> turnNew, turnPlus, turnPay;
    // The products the screen shows (those of its first category), from which it taps.
    std::vector<qint64> shownProducts;
    // The tablet's transactions that ran again after a read the host checked had changed: of
    // the taps on a new order, and of the other steps.
    quint64 runsAgainNew = 0, runsAgainOther = 0;
};

void screenRounds(AppServices &services, qint64 shiftId, int rounds, ScreenTimes &times,
    const std::function<qint64()> &requests,
    const std::function<double()> &hostTurnMs = [] { return 0.0; })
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
    times.shownProducts.clear();
    for (const Product &product : menu)
        times.shownProducts.push_back(product.id);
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
        pauseAsAPerson();
        auto start = SteadyClock::now();
        qint64 trips = requests();
        double turn = hostTurnMs();
        const quint64 runsAgain = db->transactionsRunAgain();
        page->addProduct(first);
        if (!spinUntil([&] { return linesShown() == 1; }))
            fail("a tap showed no line");
        times.tapNew.push_back(ms(SteadyClock::now() - start));
        times.tripsNew.push_back(double(requests() - trips));
        times.turnNew.push_back(hostTurnMs() - turn);
        times.runsAgainNew += db->transactionsRunAgain() - runsAgain;
        const quint64 runsAgainAfterTap = db->transactionsRunAgain();

        const qint64 firstLine = cart->model()->rows().at(0).id;
        const auto firstQuantity = [cart] {
            return cart->isSettled() && cart->model()->rowCount() > 0
                ? cart->model()->rows().at(0).quantity
                : qint64(0);
        };
        pauseAsAPerson();
        start = SteadyClock::now();
        trips = requests();
        turn = hostTurnMs();
        cart->changeQuantity(firstLine, +1);
        if (!spinUntil([&] { return firstQuantity() == 2; }))
            fail("a \"+\" did not show");
        times.plus.push_back(ms(SteadyClock::now() - start));
        times.tripsPlus.push_back(double(requests() - trips));
        times.turnPlus.push_back(hostTurnMs() - turn);

        pauseAsAPerson();
        start = SteadyClock::now();
        trips = requests();
        page->addProduct(second);
        if (!spinUntil([&] { return linesShown() == 2; }))
            fail("a tap on the selected order showed no second line");
        times.tapMore.push_back(ms(SteadyClock::now() - start));
        times.tripsMore.push_back(double(requests() - trips));

        SteadyClock::time_point confirmed, paidAt;
        bool paidShown = false;
        enum class Confirm { afterRead, atOnce, afterCounting };
        const auto confirm = Confirm(round % 3);
        QElapsedTimer dialogUp;
        FirstPaint buttonShown;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *payment = qobject_cast<PaymentDialog *>(modal)) {
                if (!dialogUp.isValid())
                    dialogUp.start();
                buttonShown.watch(payment->confirmButton());
                // Or a moment after the dialog showed, should its paint have come first.
                const bool seen = buttonShown.painted() || dialogUp.elapsed() >= 100;
                const bool ready = seen
                    && (confirm == Confirm::atOnce
                        || (payment->hasReadTheOrder()
                            && (confirm == Confirm::afterRead
                                || dialogUp.elapsed() >= kCountingMs)));
                // One click once it can be pressed: the dialog stays up, busy, while the
                // payment is recorded.
                if (confirmed == SteadyClock::time_point() && payment->confirmButton()->isEnabled()
                    && ready) {
                    confirmed = SteadyClock::now();
                    trips = requests();
                    turn = hostTurnMs();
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
        // The cart's total follows its lines in a list of its own: the payment starts from the
        // total of both lines, as a person reads it before pressing "Thanh toán".
        if (!spinUntil([&] {
                const std::optional<CafeOrder> shown = cart->order();
                qint64 lines = 0;
                for (const OrderItem &line : cart->model()->rows())
                    lines += line.lineTotalVnd;
                return shown && shown->subtotalVnd == lines;
            }))
            fail("the cart's total did not follow its lines");
        pauseAsAPerson();
        poll.start();
        cleared = {};
        cart->pay();
        if (!spinUntil([&] { return paidShown && !services.selectedOrder().value(); }))
            fail("a payment did not clear the cart");
        poll.stop();
        const double paying = ms(std::max(cleared, paidAt) - confirmed);
        const double paymentTrips = double(requests() - trips);
        switch (confirm) {
        case Confirm::afterRead:
            times.pay.push_back(paying);
            times.tripsPay.push_back(paymentTrips);
            times.turnPay.push_back(hostTurnMs() - turn);
            break;
        case Confirm::atOnce:
            times.payAtOnce.push_back(paying);
            times.tripsPayAtOnce.push_back(paymentTrips);
            break;
        case Confirm::afterCounting:
            times.payCounted.push_back(paying);
            times.tripsPayCounted.push_back(paymentTrips);
            break;
        }
        // The lists settle before the next round, so its requests are its own.
        spinUntil([&] { return page->isSettled() && !summary.isLoading(); });
        times.requestsPerRound.push_back(double(requests() - before));
        times.runsAgainOther += db->transactionsRunAgain() - runsAgainAfterTap;
    }
}

// ---- The host's own till at a café's pace

// The host's cashier selling while the tablet is timed beside it: a sale every `everyMs` (the
// tap opening a take-away order, two taps and the cash payment, each a job of its own on the
// host's worker, timed from its post until its result), on `products` only, so that the
// tablet's own reads are not the rows it changes. A sale still under way when the next is due
// makes that one wait for the next beat.
class HostTill
{
public:
    HostTill(AppServices &host, std::vector<Product> products, int everyMs)
        : host_(host)
        , orders_(host.stores()->orders())
        , products_(std::move(products))
    {
        if (products_.size() < 3)
            fail("the host's till has too few products of its own");
        beat_.setInterval(everyMs);
        QObject::connect(&beat_, &QTimer::timeout, [this] {
            if (!selling_)
                sell();
        });
    }

    void start()
    {
        sell();
        beat_.start();
    }
    // Stops selling once the sale under way has ended.
    void stop()
    {
        beat_.stop();
        if (!spinUntil([this] { return !selling_; }))
            fail("the host's till did not end its sale");
    }

    int sales() const { return sales_; }
    const std::vector<double> &steps() const { return steps_; }

private:
    void sell()
    {
        selling_ = true;
        taps_.clear();
        total_ = 0;
        for (int k = 0; k < 3; ++k) {
            taps_.push_back(products_[std::size_t((sales_ * 3 + k) % int(products_.size()))]);
            total_ += taps_.back().priceVnd;
        }
        next_ = 0;
        step();
    }

    // Posts the sale's next step; each returns the order's id.
    void step()
    {
        const auto orders = orders_;
        const qint64 id = orderId_;
        std::function<qint64()> job;
        if (next_ == 0)
            job = [orders, first = taps_[0]] {
                return orders->openTakeawayWith(first, std::nullopt);
            };
        else if (next_ < int(taps_.size()))
            job = [orders, id, product = taps_[std::size_t(next_)]] {
                orders->addItem(id, product, std::nullopt);
                return id;
            };
        else if (next_ == int(taps_.size()))
            job = [orders, id, total = total_] {
                orders->pay(id, total, PaymentMethod::cash);
                return id;
            };
        else {
            ++sales_;
            selling_ = false;
            return;
        }
        ++next_;
        const auto start = SteadyClock::now();
        host_.database()->run(
            std::move(job), qApp,
            [this, start](qint64 order) {
                steps_.push_back(ms(SteadyClock::now() - start));
                orderId_ = order;
                step();
            },
            [](std::exception_ptr) { fail("a sale on the host's till failed"); });
    }

    AppServices &host_;
    std::shared_ptr<OrderRepository> orders_;
    std::vector<Product> products_;
    QTimer beat_;
    bool selling_ = false;
    int sales_ = 0;
    std::vector<double> steps_;
    // The sale under way: its products, its total, its order and its next step.
    std::vector<Product> taps_;
    qint64 total_ = 0;
    qint64 orderId_ = 0;
    int next_ = 0;
};

// The host's products that the tablet's screen does not show.
std::vector<Product> productsBesides(
    const std::vector<Product> &menu, const std::vector<qint64> &shown)
{
    std::vector<Product> others;
    for (const Product &product : menu)
        if (std::find(shown.begin(), shown.end(), product.id) == shown.end())
            others.push_back(product);
    return others;
}

// ---- The tablet's "Hủy đơn"

struct VoidTimes
{
    std::vector<double> ms, trips;
};

// Voids each of `orders` (open, each with a line the kitchen was sent) from the sales screen,
// its lists following: the order chosen until the cart shows it, then its void posted on the
// database lane as the reason dialog's "Lưu" posts it, timed until its answer (when the
// dialog closes and the cart lets the order go), with the round trips waited for meanwhile.
void voidRounds(AppServices &services, const std::vector<qint64> &orders, VoidTimes &times,
    const std::function<qint64()> &requests)
{
    StackRouter router([&] { return services.redirectState(); });
    auto page = std::make_unique<SalesPage>(services, router);
    page->resize(1366, 768);
    page->show();
    if (!spinUntil([&] { return page->isSettled(); }))
        fail("the sales screen did not settle");
    CartPane *cart = page->cart();
    const std::shared_ptr<OrderRepository> store = services.stores()->orders();
    for (const qint64 id : orders) {
        services.selectedOrder().set(id);
        if (!spinUntil([&] {
                const std::optional<CafeOrder> shown = cart->order();
                return page->isSettled() && shown && shown->id == id
                    && cart->model()->rowCount() == 1;
            }))
            fail("the cart did not show the order to void");
        bool voided = false;
        bool failed = false;
        const auto start = SteadyClock::now();
        const qint64 trips = requests();
        services.jobs().db(
            page.get(), [store, id] { store->voidOpenOrder(id, u"Khách đổi ý"_s); },
            [&] { voided = true; }, [&](std::exception_ptr) { failed = true; });
        if (!spinUntil([&] { return voided || failed; }) || failed)
            fail("a tablet's void failed");
        times.ms.push_back(ms(SteadyClock::now() - start));
        times.trips.push_back(double(requests() - trips));
        services.selectedOrder().clear();
        spinUntil([&] { return page->isSettled(); });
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
    std::printf("Link delay: %d ms each way; a person's pause before each screen step: %d ms\n",
        kDelayMs, kPauseMs);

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
    DelayedLink link(quint16(port), kDelayMs);
    client.store->set(u"lan_server_port_c"_s, QString::number(link.port));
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
            // Fewer over a slow link: each job must end within spinUntil's minute.
            const int count = kDelayMs > 0 ? 50 : 200;
            for (int i = 0; i < count; ++i) {
                const auto start = SteadyClock::now();
                db->select(u"SELECT 1"_s);
                samples.push_back(ms(SteadyClock::now() - start));
            }
            return samples;
        };
    };
    const std::vector<double> clientTrip = onWorker(*client.services, timedSelects(clientDb));
    LanServer *sharing = host.services->lan().server();
    const auto hostTurnMs = [sharing] { return ms(sharing->clientsTurnHeld()); };
    const std::vector<double> hostTrip = onWorker(*host.services, timedSelects(hostDb));

    // ---- The sales screen, host and client in turn
    ScreenTimes hostScreen, clientScreen;
    // Host and client take turns in blocks, so a change of the machine's load reaches both.
    const int blocks = std::min(3, kRounds);
    for (int b = 0; b < blocks; ++b) {
        const int rounds = kRounds / blocks + (b < kRounds % blocks ? 1 : 0);
        screenRounds(*host.services, shiftId, rounds, hostScreen, [] { return qint64(0); });
        screenRounds(*client.services, shiftId, rounds, clientScreen, requests, hostTurnMs);
    }

    // ---- The tablet's screen steps while the host sells as a café's till does, on products
    // the tablet's screen does not show; the rounds above are the same steps alone.
    const std::vector<Product> tillProducts = productsBesides(hostMenu, clientScreen.shownProducts);
    ScreenTimes clientBusy;
    HostTill busyTill(*host.services, tillProducts, kHostSaleEveryMs);
    busyTill.start();
    screenRounds(*client.services, shiftId, kRounds, clientBusy, requests, hostTurnMs);
    busyTill.stop();

    // ---- The tablet's "Hủy đơn" from its sales screen, alone and while the host sells
    // An open order of the tablet's with one line, which the kitchen was sent.
    const auto sentToTheKitchen = [&](int n) {
        return onWorker(*client.services, [clientOrders, clientMenu, n] {
            const qint64 id = clientOrders->openTakeawayWith(
                clientMenu[std::size_t(n) % clientMenu.size()], std::nullopt);
            clientOrders->markKitchenSent(id, KitchenSent::of(clientOrders->kitchenDelta(id)));
            return id;
        });
    };
    const auto ordersToVoid = [&](int count) {
        std::vector<qint64> ids;
        for (int n = 0; n < count; ++n)
            ids.push_back(sentToTheKitchen(n));
        return ids;
    };
    VoidTimes voidsAlone, voidsBusy;
    voidRounds(*client.services, ordersToVoid(kRounds), voidsAlone, requests);
    const std::vector<qint64> busyVoids = ordersToVoid(kRounds);
    HostTill voidTill(*host.services, tillProducts, kHostSaleEveryMs);
    voidTill.start();
    voidRounds(*client.services, busyVoids, voidsBusy, requests);
    voidTill.stop();

    // ---- The host's own taps, alone and while the tablet sells
    // A tap on the host's till: one line added to an open order, through its store.
    const qint64 hostOrder = onWorker(*host.services, [hostOrders] { return hostOrders->createOrder(); });
    const auto hostTaps = [&](int count, const std::function<bool()> &goOn) {
        std::vector<double> taps;
        for (int n = 0; n < count || (goOn && goOn()); ++n) {
            const Product product = hostMenu[std::size_t(n) % hostMenu.size()];
            const auto start = SteadyClock::now();
            onWorker(*host.services, [hostOrders, hostOrder, product] {
                hostOrders->addItem(hostOrder, product, std::nullopt);
                return true;
            });
            taps.push_back(ms(SteadyClock::now() - start));
        }
        return taps;
    };
    // The tablet sells sale after sale on its own worker while the host taps.
    int tabletSales = 0;
    bool tabletFailed = false;
    std::function<void(int)> nextTabletSale = [&](int n) {
        client.services->database()->run(
            [clientOrders, clientMenu, n] {
                sell(*clientOrders, clientMenu, n);
                return true;
            },
            qApp,
            [&, n](bool) {
                ++tabletSales;
                if (tabletSales < kBusySales)
                    nextTabletSale(n + 1);
            },
            [&](std::exception_ptr) { tabletFailed = true; });
    };
    nextTabletSale(1000);
    const std::vector<double> tapsBeside
        = hostTaps(0, [&] { return tabletSales < kBusySales && !tabletFailed; });
    if (tabletFailed)
        fail("a tablet's sale failed while the host tapped");
    // As many taps alone, so that the two tails are read from samples of one size.
    const std::vector<double> tapsAlone = hostTaps(int(tapsBeside.size()), {});

    // ---- The host's own taps while the tablet voids open orders ("Hủy đơn"), one after
    // another, each order holding a line the kitchen was sent.
    const std::vector<qint64> toVoid = ordersToVoid(kBusySales);
    int tabletVoids = 0;
    bool voidFailed = false;
    std::vector<double> tabletVoidMs;
    std::function<void()> nextVoid = [&] {
        const qint64 id = toVoid[std::size_t(tabletVoids)];
        const auto start = std::make_shared<SteadyClock::time_point>(SteadyClock::now());
        client.services->database()->run(
            [clientOrders, id] { return clientOrders->voidOpenOrder(id, u"Khách đổi ý"_s); }, qApp,
            [&, start](bool) {
                tabletVoidMs.push_back(ms(SteadyClock::now() - *start));
                if (++tabletVoids < kBusySales)
                    nextVoid();
            },
            [&](std::exception_ptr) { voidFailed = true; });
    };
    const double turnBeforeVoids = hostTurnMs();
    nextVoid();
    const std::vector<double> tapsBesideVoids
        = hostTaps(0, [&] { return tabletVoids < kBusySales && !voidFailed; });
    if (voidFailed)
        fail("a tablet's void failed while the host tapped");
    const double turnPerVoid = (hostTurnMs() - turnBeforeVoids) / std::max(1, tabletVoids);
    const std::vector<double> tapsAloneAfterVoids = hostTaps(int(tapsBesideVoids.size()), {});

    // ---- The host's own sales, alone and while the tablet sells beside them
    // The host sells the products of the tablet's sale of the moment, so the host's payments
    // change the stock levels that the tablet's payments read before they open at the host:
    // the tablet's checked reads change under it. The host sells as a cashier does, a sale and then a short pause
    // (KORVANE_BENCH_HOST_PAUSE_MS), each step its own job timed from its post until its result.
    const auto hostSale = [&](int n, std::vector<double> &steps) {
        std::vector<Product> taps;
        for (int k = 0; k < 3; ++k)
            taps.push_back(hostMenu[std::size_t((n * 3 + k) % hostMenu.size())]);
        qint64 total = 0;
        for (const Product &product : taps)
            total += product.priceVnd;
        const auto timed = [&](auto job) {
            const auto start = SteadyClock::now();
            const auto result = onWorker(*host.services, job);
            steps.push_back(ms(SteadyClock::now() - start));
            return result;
        };
        const qint64 id = timed([hostOrders, first = taps.front()] {
            return hostOrders->openTakeawayWith(first, std::nullopt);
        });
        for (std::size_t k = 1; k < taps.size(); ++k)
            timed([hostOrders, id, product = taps[k]] {
                hostOrders->addItem(id, product, std::nullopt);
                return true;
            });
        timed([hostOrders, id, total] {
            return hostOrders->pay(id, total, PaymentMethod::cash);
        });
        QElapsedTimer pause;
        pause.start();
        spinUntil([&] { return pause.elapsed() >= kHostPauseMs; });
    };
    int tabletSalesBeside = 0;
    int tabletRefused = 0;
    std::vector<double> tabletSaleBeside;
    const quint64 runsAgainBefore = clientDb->transactionsRunAgain();
    std::function<void(int)> nextTabletSaleBeside = [&](int n) {
        const auto start = std::make_shared<SteadyClock::time_point>(SteadyClock::now());
        client.services->database()->run(
            [clientOrders, clientMenu, n] {
                sell(*clientOrders, clientMenu, n);
                return true;
            },
            qApp,
            [&, n, start](bool) {
                tabletSaleBeside.push_back(ms(SteadyClock::now() - *start));
                if (++tabletSalesBeside < kBusySales)
                    nextTabletSaleBeside(n + 1);
            },
            [&, n](std::exception_ptr) {
                ++tabletRefused;
                if (++tabletSalesBeside < kBusySales)
                    nextTabletSaleBeside(n + 1);
            });
    };
    std::vector<double> hostStepsBeside, hostStepsAlone;
    int hostSalesBeside = 0;
    nextTabletSaleBeside(2000);
    // The host sells what the tablet is selling at that moment.
    while (tabletSalesBeside < kBusySales) {
        hostSale(2000 + tabletSalesBeside, hostStepsBeside);
        ++hostSalesBeside;
    }
    const quint64 runsAgain = clientDb->transactionsRunAgain() - runsAgainBefore;
    for (int n = 0; n < hostSalesBeside; ++n)
        hostSale(2000 + n * kBusySales / hostSalesBeside, hostStepsAlone);

    std::printf("Load average at the end: %s\n", qPrintable(loadAverage()));
    std::printf("Sale path over %d sales (3 taps, the first opening the order, pay in cash with stock "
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
    report("the same, confirmed at once", clientScreen.payAtOnce, hostScreen.payAtOnce);
    report("the same, cash counted first", clientScreen.payCounted, hostScreen.payCounted);
    // The floor of a step on the client: the till's own step plus one round trip; the goal is
    // the till's own plus three.
    const double trip = statsOf(clientTrip).median;
    const auto floorLine = [trip](const char *name, const std::vector<double> &client,
                               const std::vector<double> &host) {
        const double floor = statsOf(host).median + trip;
        const double median = statsOf(client).median;
        std::printf("%-30s client median %8.2f ms | floor (till + 1 round trip) %8.2f ms | ratio "
                    "%5.2f× | goal (till + 3 round trips) %8.2f ms\n",
            name, median, floor, median / floor, floor + 2 * trip);
    };
    floorLine("tap, new take-away order", clientScreen.tapNew, hostScreen.tapNew);
    floorLine("tap, selected order", clientScreen.tapMore, hostScreen.tapMore);
    floorLine("confirm → paid, cart cleared", clientScreen.pay, hostScreen.pay);
    floorLine("the same, confirmed at once", clientScreen.payAtOnce, hostScreen.payAtOnce);
    floorLine("the same, cash counted first", clientScreen.payCounted, hostScreen.payCounted);
    const auto tripsLine = [](const char *name, const std::vector<double> &trips) {
        const Stats t = statsOf(trips);
        std::printf("%-30s median %.0f, p99 %.0f\n", name, t.median, t.p99);
    };
    tripsLine("round trips per tap", clientScreen.tripsNew);
    tripsLine("round trips per tap, selected order", clientScreen.tripsMore);
    tripsLine("round trips per plus", clientScreen.tripsPlus);
    tripsLine("round trips per payment", clientScreen.tripsPay);
    tripsLine("the same, confirmed at once", clientScreen.tripsPayAtOnce);
    tripsLine("the same, cash counted first", clientScreen.tripsPayCounted);
    const auto turnLine = [](const char *name, const std::vector<double> &held) {
        const Stats t = statsOf(held);
        std::printf("host turn held per %s median %.1f ms, p99 %.1f ms\n", name, t.median, t.p99);
    };
    turnLine("tap", clientScreen.turnNew);
    turnLine("plus", clientScreen.turnPlus);
    turnLine("payment", clientScreen.turnPay);
    report("\"+\" on a cart line", clientScreen.plus, hostScreen.plus);
    {
        const Stats till = statsOf(busyTill.steps());
        std::printf("Tablet's screen steps while the host sells (a sale every %d ms on products the "
                    "tablet does not show: %d host sales, their steps median %.2f ms, p99 %.2f ms), "
                    "against the same steps alone above; \"Hủy đơn\" from the screen (%d voids "
                    "each; %d host sales beside them):\n",
            kHostSaleEveryMs, busyTill.sales(), till.median, till.p99, kRounds, voidTill.sales());
        const auto besideLine = [](const char *name, const std::vector<double> &alone,
                                    const std::vector<double> &aloneTrips,
                                    const std::vector<double> &busy,
                                    const std::vector<double> &busyTrips) {
            const Stats a = statsOf(alone);
            const Stats b = statsOf(busy);
            const Stats at = statsOf(aloneTrips);
            const Stats bt = statsOf(busyTrips);
            std::printf("%-30s alone %.0f trips (p99 %.0f), median %8.2f ms | while the host sells "
                        "%.0f trips (p99 %.0f), median %8.2f ms, p99 %8.2f ms | ratio %5.2f×\n",
                name, at.median, at.p99, a.median, bt.median, bt.p99, b.median, b.p99,
                b.median / a.median);
        };
        besideLine("tap, new take-away order", clientScreen.tapNew, clientScreen.tripsNew,
            clientBusy.tapNew, clientBusy.tripsNew);
        besideLine("tap, selected order", clientScreen.tapMore, clientScreen.tripsMore,
            clientBusy.tapMore, clientBusy.tripsMore);
        besideLine("\"+\" on a cart line", clientScreen.plus, clientScreen.tripsPlus, clientBusy.plus,
            clientBusy.tripsPlus);
        besideLine("confirm → paid, cart cleared", clientScreen.pay, clientScreen.tripsPay,
            clientBusy.pay, clientBusy.tripsPay);
        besideLine("the same, confirmed at once", clientScreen.payAtOnce, clientScreen.tripsPayAtOnce,
            clientBusy.payAtOnce, clientBusy.tripsPayAtOnce);
        besideLine("the same, cash counted first", clientScreen.payCounted,
            clientScreen.tripsPayCounted, clientBusy.payCounted, clientBusy.tripsPayCounted);
        besideLine("\"Hủy đơn\", an open order", voidsAlone.ms, voidsAlone.trips, voidsBusy.ms,
            voidsBusy.trips);
        std::printf("tablet transactions run again after a changed read: taps on a new order %llu "
                    "alone, %llu while the host sells; the other steps %llu alone, %llu while the "
                    "host sells\n",
            static_cast<unsigned long long>(clientScreen.runsAgainNew),
            static_cast<unsigned long long>(clientBusy.runsAgainNew),
            static_cast<unsigned long long>(clientScreen.runsAgainOther),
            static_cast<unsigned long long>(clientBusy.runsAgainOther));
        // Goal: a change to the order shown crosses the link once, so it takes no more than the
        // till's own step and one round trip, alone and while the host sells.
        const auto goalLine = [trip](const char *name, const std::vector<double> &host,
                                  const std::vector<double> &alone, const std::vector<double> &busy) {
            const double goal = statsOf(host).median + trip;
            const double a = statsOf(alone).median;
            const double b = statsOf(busy).median;
            std::printf("goal: %-24s median ≤ till's step + 1 round trip %8.2f ms | alone %8.2f ms "
                        "(%+.2f), %s | while the host sells %8.2f ms (%+.2f), %s\n",
                name, goal, a, a - goal, a <= goal ? "met" : "NOT met", b, b - goal,
                b <= goal ? "met" : "NOT met");
        };
        goalLine("tap, selected order", hostScreen.tapMore, clientScreen.tapMore, clientBusy.tapMore);
        goalLine("\"+\"", hostScreen.plus, clientScreen.plus, clientBusy.plus);
        goalLine("payment", hostScreen.pay, clientScreen.pay, clientBusy.pay);
        goalLine("payment, at once", hostScreen.payAtOnce, clientScreen.payAtOnce,
            clientBusy.payAtOnce);
        goalLine("payment, cash counted", hostScreen.payCounted, clientScreen.payCounted,
            clientBusy.payCounted);
    }
    {
        const Stats alone = statsOf(tapsAlone);
        const Stats beside = statsOf(tapsBeside);
        std::printf("host's own tap p99 while a tablet sells %.2f ms (median %.2f, %zu taps over "
                    "%d tablet sales) | alone %.2f ms (median %.2f) | ratio %.2f×\n",
            beside.p99, beside.median, tapsBeside.size(), tabletSales, alone.p99, alone.median,
            beside.p99 / alone.p99);
    }
    {
        const Stats alone = statsOf(tapsAloneAfterVoids);
        const Stats beside = statsOf(tapsBesideVoids);
        const Stats voids = statsOf(tabletVoidMs);
        const auto longest = [](const std::vector<double> &taps) {
            return *std::max_element(taps.begin(), taps.end());
        };
        std::printf(
            "host's own tap while a tablet voids: p99 %.2f ms, median %.2f, max %.2f, %td of "
            "%zu over 200 ms (%d voids, median %.0f ms, host turn held per void %.1f ms) | "
            "alone p99 %.2f ms, median %.2f, max %.2f | ratio p99 %.2f×\n",
            beside.p99, beside.median, longest(tapsBesideVoids),
            std::count_if(
                tapsBesideVoids.begin(), tapsBesideVoids.end(), [](double t) { return t > 200; }),
            tapsBesideVoids.size(), tabletVoids, voids.median, turnPerVoid, alone.p99, alone.median,
            longest(tapsAloneAfterVoids), beside.p99 / alone.p99);
    }
    {
        const Stats alone = statsOf(hostStepsAlone);
        const Stats beside = statsOf(hostStepsBeside);
        const auto over = [](const std::vector<double> &steps, double limit) {
            return std::count_if(steps.begin(), steps.end(), [limit](double t) { return t > limit; });
        };
        std::printf("host's own sale steps while a tablet sells and its checked reads are changed "
                    "by them: p99 %.2f ms, median %.2f, max %.2f, %td of %zu over 200 ms (%d host "
                    "sales beside %d tablet sales, %llu tablet transactions run again, %d tablet "
                    "sales refused) | alone p99 %.2f ms, median %.2f, max %.2f, %td over 200 ms | "
                    "ratio p99 %.2f×, median %.2f×\n",
            beside.p99, beside.median,
            *std::max_element(hostStepsBeside.begin(), hostStepsBeside.end()),
            over(hostStepsBeside, 200), hostStepsBeside.size(), hostSalesBeside, tabletSalesBeside,
            static_cast<unsigned long long>(runsAgain), tabletRefused, alone.p99, alone.median,
            *std::max_element(hostStepsAlone.begin(), hostStepsAlone.end()),
            over(hostStepsAlone, 200), beside.p99 / alone.p99, beside.median / alone.median);
        if (!tabletSaleBeside.empty()) {
            const Stats tablet = statsOf(tabletSaleBeside);
            std::printf("tablet's sale beside the host's sales: median %.0f ms, p99 %.0f ms\n",
                tablet.median, tablet.p99);
        }
    }
    const Stats perRound = statsOf(clientScreen.requestsPerRound);
    std::printf("%-30s median %.0f, p99 %.0f (two taps and a payment, the live lists included)\n",
        "client requests per round", perRound.median, perRound.p99);
    client.services.reset();
    host.services.reset();
    return 0;
}
