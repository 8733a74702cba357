#include "app/stack_router.h"
#include "services/store_graph.h"
#include "data/device/device_store.h"
#include "data/repositories/menu_repository.h"
#include "data/repositories/order_repository.h"
#include "data/repositories/unknown_opening.h"
#include "features/sales/cart_pane.h"
#include "features/sales/sales_models.h"
#include "features/sales/sales_page.h"
#include "features/home/home_page.h"
#include "features/lan/lan_connect_view.h"
#include "features/lan/lan_gate.h"
#include "features/lan/lan_settings_page.h"
#include "features/lan/lan_texts.h"
#include "features/sales/new_order.h"
#include "features/sales/payment_dialog.h"
#include "lan/link_relay.h"
#include "lan/key_identity.h"
#include "lan/lan_providers.h"
#include "lan/remote_executor.h"
#include "shell/shell_fixture.h"
#include "support/held_lanes.h"
#include "support/temp_database.h"
#include "support/wait_for.h"
#include "ui/notice_host.h"
#include "ui/money_field.h"
#include "ui/screenshot.h"
#include "ui/waiting_line.h"
#include "keyboard_support.h"
#include "widget_test_support.h"
#include "window_input.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A port nobody listens on now.
int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::AnyIPv4, 0);
    return probe.serverPort();
}

// A host in the test process: a shop database of its own and its server.
struct TestHost
{
    TempDatabase db;
    std::shared_ptr<DeviceStore> store = DeviceStore::memory();
    KeyIdentity identity = KeyIdentity::generate();
    LanServer server {lanAppVersion(), db.db(), identity, {}, [] { return u"Quán Gió"_s; }, store};
};

QString shotFolder(const QTemporaryDir &fallback)
{
    return qEnvironmentVariableIsSet("KORVANE_SCREENSHOT_DIR")
        ? qEnvironmentVariable("KORVANE_SCREENSHOT_DIR")
        : fallback.path();
}

void capture(QWidget &screen, const QString &folder, const QString &name)
{
    for (const QSize size : {QSize(1024, 600), QSize(1920, 1080)}) {
        screen.resize(size);
        const QString file
            = QDir(folder).filePath(u"%1_%2x%3.png"_s.arg(name).arg(size.width()).arg(size.height()));
        ASSERT_TRUE(saveScreenshot(&screen, file));
        EXPECT_FALSE(QImage(file).isNull());
    }
}

// The rows of paired devices on screen (replaced parts wait hidden for their deletion).
QList<QWidget *> deviceRows(const QWidget *page)
{
    QList<QWidget *> rows;
    for (QWidget *row : page->findChildren<QWidget *>(u"lanDeviceRow"_s)) {
        if (row->isVisibleTo(page))
            rows << row;
    }
    return rows;
}

// The child of that name on screen.
template<class T> T *visibleChild(const QWidget *page, const QString &name)
{
    for (T *child : page->findChildren<T *>(name)) {
        if (child->isVisibleTo(page))
            return child;
    }
    return nullptr;
}

template<class T> T *only(const QWidget *parent)
{
    const QList<T *> found = parent->findChildren<T *>();
    return found.size() == 1 ? found.first() : nullptr;
}

// How the link of a tablet paying fails once the host has recorded the payment, its answer still
// on the way.
enum class LinkFault {
    reset, // a TCP reset reaches the tablet
    silent, // nothing more arrives, not even a close: only the keep-alive can tell
};

class LanScreens : public testing::Test
{
protected:
    AppServices &services() { return shell.services(); }
    DeviceStore &store() { return shell.deviceStore(); }

    // Starts this machine as a client of `host` at 127.0.0.1:`port`, trying again every 200 ms.
    void startAsClientOf(const TestHost &host, int port)
    {
        store().set(u"lan_mode"_s, u"client"_s);
        store().set(u"lan_server_host"_s, u"127.0.0.1"_s);
        store().set(u"lan_server_port_c"_s, QString::number(port));
        store().set(u"lan_server_key"_s, QString::fromLatin1(host.identity.publicKey().toBase64()));
        services().lan().clientManager().setRetryInterval(std::chrono::milliseconds(200));
        services().start();
    }
    // Waits for the host's data, then signs the owner in; false when the data never came.
    bool signInOnHost()
    {
        const bool ready = waitFor([&] {
            return services().dataState() == DatabaseConnection::State::ready
                && services().needsOwnerSetup().has_value();
        }, 20000);
        EXPECT_TRUE(ready) << services().dataError().toStdString();
        if (ready)
            shell.signedInAs(StaffRole::owner);
        return ready;
    }
    // Starts this machine as `name`, a paired client of `host`, which shares on `port`, and
    // signs the owner in once the host's data came; false when it never came.
    bool pairedClientOf(TestHost &host, int port, const QString &name)
    {
        startAsClientOf(host, port);
        pairOn(host, name);
        host.server.start(port);
        return signInOnHost();
    }
    // A group with one product, "Latte" at 45.000 đ, on the host.
    std::pair<qint64, Product> addLatte()
    {
        auto menu = services().stores()->menu();
        return shell.onWorker([menu] {
            const qint64 group = menu->addCategory(u"Cà phê máy"_s);
            Product product;
            product.id = menu->addProduct(group, u"Latte"_s, 45000);
            product.categoryId = group;
            product.name = u"Latte"_s;
            product.priceVnd = 45000;
            return std::pair(group, product);
        });
    }
    // Adds the latte, shows `page` on its group and taps its card once; the card's centre, or
    // none when the screen never showed it.
    std::optional<QPoint> tapTheLatte(SalesPage &page)
    {
        const auto [category, latte] = addLatte();
        if (!showGroup(page, category, latte.id))
            return std::nullopt;
        const QPoint card = page.productGrid()->visualRect(page.productModel()->index(0, 0)).center();
        QTest::mouseClick(page.productGrid()->viewport(), Qt::LeftButton, {}, card);
        return card;
    }
    // Shows `page` at 1024×600 on `group`; true once its first card is `productId`.
    static bool showGroup(SalesPage &page, qint64 group, qint64 productId)
    {
        page.resize(1024, 600);
        page.show();
        page.chooseCategory(group);
        return waitFor([&] {
            return page.isSettled() && page.productModel()->rows().value(0).id == productId;
        }, 20000);
    }
    // A host sharing its data on a port of its own, reached through a relay.
    struct RelayedHost
    {
        RelayedHost() { host.server.start(port); }
        TestHost host;
        int port = freePort();
        LinkRelay relay {quint16(port)};
    };
    // This machine's sales screen showing the latte, whose card is at `card`.
    struct LatteOnSale
    {
        explicit LatteOnSale(AppServices &services)
            : router([&services] { return services.redirectState(); })
            , page(services, router)
        { }
        void tap() { QTest::mouseClick(page.productGrid()->viewport(), Qt::LeftButton, {}, card); }
        StackRouter router;
        SalesPage page;
        QPoint card;
    };
    // Pairs this machine with `shared` through its relay and shows the latte on a sales screen;
    // none when the host's data or the latte never came.
    std::unique_ptr<LatteOnSale> latteOnSaleThrough(RelayedHost &shared)
    {
        if (!pairedThroughRelay(shared.host, shared.relay))
            return nullptr;
        auto sale = std::make_unique<LatteOnSale>(services());
        const auto [category, latte] = addLatte();
        if (!showGroup(sale->page, category, latte.id))
            return nullptr;
        sale->card
            = sale->page.productGrid()->visualRect(sale->page.productModel()->index(0, 0)).center();
        return sale;
    }
    // The first value of `sql` read on the host's worker, where a read waits for a tablet's
    // transaction to end; null when it failed or never came.
    static SqlValue onHost(TestHost &host, const QString &sql)
    {
        std::optional<SqlValue> value;
        QObject context;
        host.db->run([&db = host.db.db(), sql] { return db.select(sql).rows.value(0).value(0); },
            &context, [&](SqlValue v) { value = v; },
            [&](std::exception_ptr) { value = SqlValue(); });
        waitFor([&] { return value.has_value(); }, 20000);
        return value.value_or(SqlValue());
    }

    // Lists this machine among the devices `host` has paired.
    void pairOn(TestHost &host, const QString &name)
    {
        const auto seed = QByteArray::fromBase64(store().get(u"lan_identity_seed"_s)->toLatin1());
        PairedDevices::save(*host.store,
            {PairedDevice {KeyIdentity::fromSeed(seed).publicKey(), name,
                QDateTime::currentDateTime(), std::nullopt}});
    }

    // Pairs this machine, a client shown the first pairing on `gate`, with `host` as a person
    // does: the address and port typed, Enter, and the host's owner approving; then waits for
    // the host's data.
    void pairThroughTheGate(LanGate &gate, TestHost &host)
    {
        ASSERT_TRUE(waitFor([&] { return gate.shown() == LanGate::Shown::firstPair; }));
        auto *view = only<LanConnectView>(gate.cover());
        ASSERT_NE(view, nullptr);
        host.server.openPairing();
        view->hostField()->setText(u"127.0.0.1"_s);
        view->portField()->setText(QString::number(host.server.snapshot().port));
        QTest::keyClick(view->portField(), Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return host.server.snapshot().pending.has_value(); }));
        approvePairing(gate, host);
    }
    // The host's owner approves the pairing asked for: the cover goes and the host's data opens
    // over the link.
    void approvePairing(LanGate &gate, TestHost &host)
    {
        host.server.decidePairing(true);
        ASSERT_TRUE(waitFor([&] { return gate.shown() == LanGate::Shown::application; }));
        ASSERT_TRUE(waitFor([&] {
            return services().dataState() == DatabaseConnection::State::ready
                && services().needsOwnerSetup().has_value();
        }, 20000)) << services().dataError().toStdString();
    }

    // A sale paid through a relay whose link fails by `fault` once the host has recorded it.
    void payWithTheAnswerLost(LinkFault fault);

    // Starts this machine as a paired client of `host`, which shares already, through `relay`
    // (what the host sends arrives 150 ms late), and signs the owner in once the host's data
    // came; false when it never came.
    bool pairedThroughRelay(TestHost &host, LinkRelay &relay)
    {
        relay.setDelayToClient(std::chrono::milliseconds(150));
        startAsClientOf(host, relay.port());
        pairOn(host, u"Tablet"_s);
        services().lan().clientManager().retryNow();
        return signInOnHost();
    }
    // Calls `then` once `sql` read on the host's file answers `expected`, asking again and again
    // on the host's worker (a read there waits for a tablet's transaction to end).
    static void whenTheHostHolds(TestHost &host, QObject &context, const QString &sql,
        const SqlValue &expected, std::function<void()> then)
    {
        host.db->run([&db = host.db.db(), sql] { return db.select(sql).rows.value(0).value(0); },
            &context,
            [&host, &context, sql, expected, then](const SqlValue &value) {
                if (value == expected)
                    then();
                else
                    QTimer::singleShot(5, &context, [&host, &context, sql, expected, then] {
                        whenTheHostHolds(host, context, sql, expected, then);
                    });
            },
            [](std::exception_ptr) {});
    }

    // Taps the latte of `sale` with no order chosen; the host stops once it stored the order,
    // its answer held, and stays gone past the wait for a lost answer. True once the sales
    // screen told the tap as not known; `notices` gathers what it showed.
    bool tapWithTheHostGoneAfterItsCommit(RelayedHost &shared, LatteOnSale &sale,
        QStringList &notices)
    {
        QObject polls;
        bool gone = false;
        shared.relay.setDelayToClient(std::chrono::milliseconds(600));
        whenTheHostHolds(shared.host, polls, u"SELECT COUNT(*) FROM orders"_s,
            SqlValue(qint64(1)), [&] {
                shared.relay.holdAnswers();
                shared.host.server.stop();
                shared.relay.resetLinks();
                gone = true;
            });
        sale.tap();
        return waitFor([&] {
            return gone && shows(sale.page, RemoteExecutor::notKnownText(), notices);
        }, 60000);
    }
    // Whether the notice of `page`'s window shows `text`; every notice seen goes to `notices`.
    static bool shows(QWidget &page, const QString &text, QStringList &notices)
    {
        NoticeHost *notice = NoticeHost::findForWindow(&page);
        if (notice && !notice->currentText().isEmpty() && !notices.contains(notice->currentText()))
            notices << notice->currentText();
        return notice && notice->currentText().contains(text);
    }
    // Starts `shared`'s host again (restarted, on its file) and waits for this machine's link.
    bool hostBack(RelayedHost &shared)
    {
        shared.host.server.start(shared.port);
        services().lan().clientManager().retryNow();
        return waitFor([&] {
            return services().lan().clientManager().state().phase == LanClientPhase::connected;
        }, 20000);
    }

    ShellFixture shell;
    QTemporaryDir shots;
};

TEST_F(LanScreens, StandaloneMachineIsNeverCovered)
{
    shell.startReady();
    LanGate gate(services(), new QWidget);
    EXPECT_EQ(gate.shown(), LanGate::Shown::application);
    EXPECT_EQ(gate.cover(), nullptr);
}

TEST_F(LanScreens, UnpairedClientPairsFromTheGateAndWorksOnTheHostsData)
{
    TestHost host;
    host.server.start(0);
    const int port = host.server.snapshot().port;
    store().set(u"lan_mode"_s, u"client"_s);
    services().start();
    LanGate gate(services(), new QWidget);
    gate.resize(1024, 600);
    gate.show();
    ASSERT_EQ(gate.shown(), LanGate::Shown::firstPair);
    auto *view = only<LanConnectView>(gate.cover());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->hostField()->text(), QString());
    EXPECT_EQ(view->nameField()->text(), u"Tablet"_s);
    EXPECT_EQ(view->portField()->text(), u"47600"_s);
    EXPECT_EQ(view->nameField()->maxLength(), 40);
    EXPECT_EQ(view->secondaryButton()->text(), u"Dùng máy này độc lập"_s);

    // Letters in the port send 0, which the manager refuses.
    view->hostField()->setText(u"127.0.0.1"_s);
    view->portField()->setText(u"abc"_s);
    view->mainButton()->click();
    EXPECT_EQ(view->errorText(), u"Cổng phải từ 1024 đến 65535 (mặc định 47600)."_s);
    EXPECT_FALSE(view->isBusy());

    host.server.openPairing();
    view->portField()->setText(QString::number(port));
    view->nameField()->setText(u"  Quầy 2  "_s);
    QTest::keyClick(view->portField(), Qt::Key_Return); // Enter submits
    ASSERT_TRUE(waitFor([&] { return host.server.snapshot().pending.has_value(); }));
    ASSERT_TRUE(waitFor([&] { return !view->shownCode().isEmpty(); }));
    EXPECT_EQ(view->shownCode(), lan_ui::codeText(host.server.snapshot().pending->code));
    EXPECT_EQ(host.server.snapshot().pending->name, u"Quầy 2"_s);
    EXPECT_EQ(view->mainButton()->text(), u"Đang chờ chủ quán xác nhận..."_s);
    EXPECT_FALSE(view->mainButton()->isEnabled());
    EXPECT_TRUE(view->secondaryButton()->isEnabled());
    capture(gate, shotFolder(shots), u"lan_first_pair_code"_s);

    // The data now opens over the link, on the host's file.
    approvePairing(gate, host);
    EXPECT_EQ(store().get(u"lan_device_name"_s), u"Quầy 2"_s);
    shell.signedInAs(StaffRole::owner);
    EXPECT_EQ(std::get<qint64>(host.db->select(u"SELECT COUNT(*) FROM staff_users"_s).rows.at(0).at(0)), 1);
}

// The refusal of a port answers the port typed: it goes as the person types another, before
// anything is pressed again.
TEST_F(LanScreens, ARefusedPortIsAnsweredByTypingAnother)
{
    store().set(u"lan_mode"_s, u"client"_s);
    services().start();
    LanGate gate(services(), new QWidget);
    gate.resize(1024, 600);
    gate.show();
    gate.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&gate));
    ASSERT_EQ(gate.shown(), LanGate::Shown::firstPair);
    auto *view = only<LanConnectView>(gate.cover());
    ASSERT_NE(view, nullptr);
    view->hostField()->setText(u"127.0.0.1"_s);
    view->portField()->setFocus(Qt::TabFocusReason);
    view->portField()->selectAll();
    typeOnKeyboard(u"80"_s);
    pressKey(Qt::Key_Return);
    const QString refusal = u"Cổng phải từ 1024 đến 65535 (mặc định 47600)."_s;
    ASSERT_TRUE(waitFor([&] { return view->errorText() == refusal; })) << view->errorText().toStdString();

    typeOnKeyboard(u"00"_s);
    EXPECT_EQ(view->portField()->text(), u"8000"_s);
    EXPECT_EQ(view->errorText().toStdString(), "") << "the refusal stayed after the port was retyped";
    EXPECT_FALSE(visibleTexts(gate).contains(refusal));
}

// Whoever was signed in belongs to the staff of the data left behind: after forgetting the host
// and pairing again, nobody is signed in and the next person signs in with a PIN.
TEST_F(LanScreens, PairingAgainEndsTheSession)
{
    TestHost host;
    host.server.start(0);
    store().set(u"lan_mode"_s, u"client"_s);
    services().start();
    LanGate gate(services(), new QWidget);
    pairThroughTheGate(gate, host);
    shell.signedInAs(StaffRole::owner);
    ASSERT_TRUE(services().session().user().has_value());

    // Forgetting the host ends the session at once.
    services().lan().setLanClientMode(false);
    ASSERT_TRUE(waitFor([&] { return store().get(u"lan_mode"_s) == u"standalone"_s; }));
    ASSERT_TRUE(waitFor([&] { return !services().lan().clientManager().hasPairing(); }));
    EXPECT_FALSE(services().session().user().has_value());

    // Signed in again on this machine's own data, then a client again: the new pairing ends it.
    ASSERT_TRUE(waitFor([&] { return services().dataState() == DatabaseConnection::State::ready; }));
    shell.signedInAs(StaffRole::owner);
    ASSERT_TRUE(services().session().user().has_value());
    services().lan().setLanClientMode(true);
    pairThroughTheGate(gate, host);
    EXPECT_FALSE(services().session().user().has_value());
    EXPECT_FALSE(services().redirectState().role.has_value());
}

// A client's data lives on its host, whose backups are the host's: its home asks nobody to back
// up, although the host has orders and no backup.
TEST_F(LanScreens, AClientsHomeShowsNoBackupReminder)
{
    TestHost host;
    host.db->customInsert(u"INSERT INTO orders (business_date, code, created_at) VALUES ('2026-01-01', 1, 0)"_s,
        {}, {u"orders"_s});
    host.server.start(0);
    store().set(u"lan_mode"_s, u"client"_s);
    services().start();
    LanGate gate(services(), new QWidget);
    pairThroughTheGate(gate, host);
    shell.signedInAs(StaffRole::owner);
    StackRouter router([this] { return services().redirectState(); });
    HomePage home(services(), router);
    const auto reminded = [&] {
        for (const HomeWarning &warning : home.warnings())
            if (warning.kind == HomeWarning::Kind::backupReminder)
                return true;
        return false;
    };
    EXPECT_FALSE(home.watchesReminder());
    EXPECT_FALSE(waitFor(reminded, 1500));
}

TEST_F(LanScreens, StandaloneChoiceOnTheGateReturnsToTheOwnData)
{
    store().set(u"lan_mode"_s, u"client"_s);
    services().start();
    LanGate gate(services(), new QWidget);
    ASSERT_EQ(gate.shown(), LanGate::Shown::firstPair);
    capture(gate, shotFolder(shots), u"lan_first_pair_form"_s);
    only<LanConnectView>(gate.cover())->secondaryButton()->click();
    ASSERT_TRUE(waitFor([&] { return gate.shown() == LanGate::Shown::application; }));
    EXPECT_EQ(store().get(u"lan_mode"_s), u"standalone"_s);
    EXPECT_TRUE(waitFor([&] { return services().dataState() == DatabaseConnection::State::ready; }));
}

TEST_F(LanScreens, ReconnectCardRetriesAndGoesWhenTheHostIsBack)
{
    TestHost host;
    const int port = freePort();
    startAsClientOf(host, port);
    LanGate gate(services(), new QWidget);
    gate.resize(1024, 600);
    gate.show();
    ASSERT_EQ(gate.shown(), LanGate::Shown::reconnect);
    auto *card = only<LanReconnectCard>(gate.cover());
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(waitFor([&] {
        return only<LanReconnectCard>(gate.cover())
            && only<LanReconnectCard>(gate.cover())->messageText().startsWith(
                u"Không kết nối được tới máy chủ 127.0.0.1:%1"_s.arg(port));
    }));
    card = only<LanReconnectCard>(gate.cover());
    capture(gate, shotFolder(shots), u"lan_reconnect"_s);

    // The card redraws at every attempt; its buttons are found afresh each time.
    ASSERT_NE(findButton(card, u"Bỏ ghép nối, dùng độc lập"_s), nullptr);
    findButton(card, u"Bỏ ghép nối, dùng độc lập"_s)->click();
    waitFor([] { return false; }, 50);
    EXPECT_TRUE(card->isConfirming());
    ASSERT_NE(findButton(card, u"Bỏ ghép nối"_s), nullptr);
    capture(gate, shotFolder(shots), u"lan_reconnect_confirm"_s);
    ASSERT_NE(findButton(card, u"Hủy"_s), nullptr);
    findButton(card, u"Hủy"_s)->click();
    waitFor([] { return false; }, 50);
    EXPECT_FALSE(card->isConfirming());
    EXPECT_TRUE(store().get(u"lan_server_key"_s).has_value());

    // The host comes back with this machine paired: the card goes by itself.
    pairOn(host, u"Tablet"_s);
    host.server.start(port);
    ASSERT_TRUE(waitFor([&] { return gate.shown() == LanGate::Shown::application; }));
    EXPECT_TRUE(waitFor([&] { return services().dataState() == DatabaseConnection::State::ready; }));
}

// The counter of a LAN client: its taps go to the host as statements, queued on the client's
// database worker; while that worker is busy, each quick tap still counts once on the host.
TEST_F(LanScreens, QuickTapsOnAClientEachCountOnTheHost)
{
    TestHost host;
    ASSERT_TRUE(pairedClientOf(host, freePort(), u"Quầy 2"_s));

    const auto [category, latte] = addLatte();
    const auto quantityOnHost = [&] {
        AppDatabase &db = *services().database();
        return shell.onWorker([&db] {
            const auto &i = db.orderItems();
            const QList<OrderItem> rows = i.select().get();
            return rows.size() == 1 ? rows.first().quantity : qint64(-1);
        });
    };

    StackRouter router {[this] { return services().redirectState(); }};
    SalesPage page(services(), router);
    ASSERT_TRUE(showGroup(page, category, latte.id));
    const QPoint card = page.productGrid()->visualRect(page.productModel()->index(0, 0)).center();
    {
        WorkerHold busy(*services().database());
        quickTaps(page.productGrid()->viewport(), card, 4);
    }
    ASSERT_TRUE(waitFor([&] { return page.cart()->model()->rows().value(0).quantity == 4; }, 20000));
    EXPECT_EQ(quantityOnHost(), 4);

    CartPane &cart = *page.cart();
    const auto control = [&](CartLineDelegate::Control which) {
        const QRect line = cart.lines()->visualRect(cart.model()->index(0));
        return CartLineDelegate::controlRect(line, which).center();
    };
    const QPoint increase = control(CartLineDelegate::Control::increase);
    const QPoint decrease = control(CartLineDelegate::Control::decrease);
    {
        WorkerHold busy(*services().database());
        quickTaps(cart.lines()->viewport(), increase, 3);
        quickTaps(cart.lines()->viewport(), decrease, 2);
    }
    ASSERT_TRUE(waitFor([&] { return cart.model()->rows().value(0).quantity == 5; }, 20000))
        << cart.model()->rows().value(0).quantity;
    EXPECT_EQ(quantityOnHost(), 5);
}

// "Thanh toán" on a tablet shows the total the cart shows and follows the order through the
// cart's own live list: the dialog asks the host for nothing before it can be confirmed, so a
// cashier who confirms at once waits for the payment alone.
TEST_F(LanScreens, APaymentDialogOnATabletFollowsTheOrderWithoutReadingItAgain)
{
    TestHost host;
    ASSERT_TRUE(pairedClientOf(host, freePort(), u"Tablet"_s));

    StackRouter router {[this] { return services().redirectState(); }};
    SalesPage page(services(), router);
    ASSERT_TRUE(tapTheLatte(page));
    ASSERT_TRUE(waitFor([&] { return page.cart()->model()->rowCount() == 1 && page.cart()->isSettled(); }, 20000));
    LanConnection *link = services().lan().clientManager().connection();
    ASSERT_NE(link, nullptr);

    const qint64 before = link->requestCount();
    bool readAtOnce = false;
    qint64 requestsToOpen = -1;
    qint64 totalShown = -1;
    whenModalOpens([&](QDialog *dialog) {
        auto *payment = qobject_cast<PaymentDialog *>(dialog);
        ASSERT_NE(payment, nullptr);
        readAtOnce = payment->hasReadTheOrder() && payment->confirmButton()->isEnabled();
        requestsToOpen = link->requestCount() - before;
        totalShown = payment->total();
        QTest::keyClick(payment->cashField()->lineEdit(), Qt::Key_Escape);
    });
    QTest::mouseClick(page.cart()->payButton(), Qt::LeftButton);
    EXPECT_TRUE(readAtOnce) << "the dialog waited for a read of the order";
    EXPECT_EQ(requestsToOpen, 0);
    EXPECT_EQ(totalShown, page.cart()->order()->totalVnd);
}

// A tablet pays through a poor link and the host records the payment, but its answer is lost
// with the link. While it waits the dialog says so; the waiting request meets the lost link
// (at once on a reset, at the keep-alive's limit on a silent link); once connected again the
// tablet asks the host what became of the payment, and the payment ends as any payment does,
// never told as a failure; the next tap sells a new order. The screen and its data stay
// through the reconnection.
void LanScreens::payWithTheAnswerLost(LinkFault fault)
{
    TestHost host;
    const int hostPort = freePort();
    host.server.start(hostPort);
    LinkRelay relay {quint16(hostPort)};
    relay.setDelayToClient(std::chrono::milliseconds(150));
    startAsClientOf(host, relay.port());
    pairOn(host, u"Tablet"_s);
    services().lan().clientManager().retryNow();
    ASSERT_TRUE(signInOnHost());
    const std::shared_ptr<AppDatabase> clientData = services().database();

    StackRouter router {[this] { return services().redirectState(); }};
    SalesPage page(services(), router);
    const std::optional<QPoint> tapped = tapTheLatte(page);
    ASSERT_TRUE(tapped);
    const QPoint card = *tapped;
    ASSERT_TRUE(waitFor([&] { return page.cart()->model()->rowCount() == 1; }, 20000));
    const qint64 orderId = *services().selectedOrder().value();
    // A value read on the host's worker, never blocking this thread, where the host serves.
    const auto onHost = [&](const QString &sql, const SqlArgs &args = {}) {
        std::optional<SqlValue> value;
        QObject context;
        host.db->run([&db = host.db.db(), sql, args] { return db.select(sql, args).rows.value(0).value(0); },
            &context, [&](SqlValue v) { value = v; }, [&](std::exception_ptr) { value = SqlValue(); });
        waitFor([&] { return value.has_value(); }, 20000);
        return value.value_or(SqlValue());
    };

    // Once the host has committed the payment, its answer is held before it reaches the tablet:
    // from the confirmation on, what the host sends takes 600 ms to arrive, and the host's file
    // is asked again and again meanwhile. (The host's own change notice comes too late for this:
    // it follows the tablet's notice, sent once the tablet has its answer.)
    bool committed = false;
    QObject polls;
    std::function<void()> watchForThePayment = [&] {
        host.db->run(
            [&db = host.db.db(), orderId] {
                return db.select(u"SELECT status FROM orders WHERE id = ?"_s, {orderId})
                    .rows.value(0)
                    .value(0);
            },
            &polls,
            [&](const SqlValue &status) {
                if (status == SqlValue(qint64(1))) {
                    relay.holdAnswers();
                    committed = true;
                } else {
                    QTimer::singleShot(5, &polls, watchForThePayment);
                }
            },
            [](std::exception_ptr) {});
    };
    bool waitingShown = false;
    QString lostSentence;
    QString noticeWhenPaidShown;
    bool paidShown = false;
    whenModalOpens([&](QDialog *dialog) {
        auto *payment = qobject_cast<PaymentDialog *>(dialog);
        ASSERT_NE(payment, nullptr);
        whenModalOpens(u"paidDialog"_s, [&](QDialog *done) {
            paidShown = true;
            if (NoticeHost *notice = NoticeHost::findForWindow(&page))
                noticeWhenPaidShown = notice->currentText();
            findButton(done, u"Xong"_s)->click();
        });
        relay.setDelayToClient(std::chrono::milliseconds(600));
        watchForThePayment();
        QTest::keyClick(payment->cashField()->lineEdit(), Qt::Key_Return);
        waitingShown = waitFor([&] { return payment->waitingLine()->isVisible(); }, 5000);
        ASSERT_TRUE(waitFor([&] { return committed; }, 20000));
        relay.setDelayToClient(std::chrono::milliseconds(150));
        if (fault == LinkFault::reset)
            relay.resetLinks();
        // A silent link is given up between 14 and 18 s after the last record came.
        waitFor([&] { return payment->errorLabel()->isVisible() || paidShown; },
            fault == LinkFault::reset ? 5000 : 30000);
        lostSentence = payment->errorLabel()->text();
    });
    QTest::mouseClick(page.cart()->payButton(), Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return paidShown; }, 20000)) << lostSentence.toStdString();
    EXPECT_TRUE(waitingShown) << "the dialog showed no sign of waiting for the host";
    EXPECT_EQ(lostSentence, QString()) << "a stored payment was told as a failure";
    EXPECT_EQ(onHost(u"SELECT status FROM orders WHERE id = ?"_s, {orderId}), SqlValue(qint64(1)));
    EXPECT_EQ(noticeWhenPaidShown, QString());
    EXPECT_FALSE(services().selectedOrder().value().has_value());
    EXPECT_EQ(services().database(), clientData) << "the reconnection kept the data and screens";

    // The next tap sells: a new order with the product, on the host.
    QTest::mouseClick(page.productGrid()->viewport(), Qt::LeftButton, {}, card);
    ASSERT_TRUE(waitFor([&] {
        return services().selectedOrder().value() && page.cart()->model()->rowCount() == 1;
    }, 20000)) << NoticeHost::findForWindow(&page)->currentText().toStdString();
    EXPECT_NE(*services().selectedOrder().value(), orderId);
    EXPECT_EQ(onHost(u"SELECT COUNT(*) FROM orders WHERE status = 1"_s), SqlValue(qint64(1)));
    EXPECT_EQ(onHost(u"SELECT COUNT(*) FROM orders WHERE status = 0"_s), SqlValue(qint64(1)));
}

TEST_F(LanScreens, ATabletWhosePaymentAnswerWasLostSaysTheOrderWasPaidAndSellsOn)
{
    payWithTheAnswerLost(LinkFault::reset);
}

TEST_F(LanScreens, ATabletWhosePaymentAnswerWentSilentSaysTheOrderWasPaidAndSellsOn)
{
    payWithTheAnswerLost(LinkFault::silent);
}

// "Đơn mới" → "Mang đi" opens a take-away in one write; when the link loses its answer after
// the host stored it, the order is chosen as though the answer had come, and no notice shows.
TEST_F(LanScreens, ATakeAwayWhoseAnswerWasLostIsOpenedOnceAndChosen)
{
    RelayedHost shared;
    TestHost &host = shared.host;
    LinkRelay &relay = shared.relay;
    const auto sale = latteOnSaleThrough(shared);
    ASSERT_TRUE(sale);
    SalesPage &page = sale->page;

    QObject polls;
    bool reset = false;
    relay.setDelayToClient(std::chrono::milliseconds(600));
    whenTheHostHolds(host, polls, u"SELECT COUNT(*) FROM orders"_s, SqlValue(qint64(1)), [&] {
        relay.holdAnswers();
        relay.resetLinks();
        reset = true;
    });
    whenModalOpens([](QDialog *dialog) {
        QListWidget *list = static_cast<NewOrderChooser *>(dialog)->list();
        clickAt(list->viewport(), list->visualItemRect(list->item(0)).center());
    });
    clickAt(page.newOrderButton());
    QStringList notices;
    const bool chosen = waitFor(
        [&] {
            if (NoticeHost *notice = NoticeHost::findForWindow(&page);
                notice && !notice->currentText().isEmpty()
                && !notices.contains(notice->currentText()))
                notices << notice->currentText();
            return reset && services().selectedOrder().value().has_value();
        },
        30000);
    EXPECT_TRUE(reset) << "the link was never reset";
    EXPECT_TRUE(chosen) << "the take-away is not chosen";
    EXPECT_TRUE(notices.isEmpty()) << notices.join(u" | "_s).toStdString();
    ASSERT_EQ(onHost(host, u"SELECT COUNT(*) FROM orders"_s), SqlValue(qint64(1)));
    EXPECT_EQ(SqlValue(services().selectedOrder().value().value_or(-1)),
        onHost(host, u"SELECT MAX(id) FROM orders"_s));
}

// A tap with no order chosen whose answer went with the host, gone longer than a lost answer is
// waited for, is told as not known; once the host is back, restarted, the next tap shows the
// order the first one opened chosen, and opens no second one.
TEST_F(LanScreens, AfterALongGapTheOrderATapOpenedIsChosenNotOpenedTwice)
{
    RelayedHost shared;
    TestHost &host = shared.host;
    const auto sale = latteOnSaleThrough(shared);
    ASSERT_TRUE(sale);
    SalesPage &page = sale->page;
    const QString units = u"SELECT COALESCE(SUM(quantity), 0) FROM order_items"_s;

    QStringList notices;
    ASSERT_TRUE(tapWithTheHostGoneAfterItsCommit(shared, *sale, notices))
        << notices.join(u" | "_s).toStdString();
    EXPECT_FALSE(services().selectedOrder().value());

    ASSERT_TRUE(hostBack(shared));
    sale->tap();
    ASSERT_TRUE(waitFor([&] {
        shows(page, u"\n"_s, notices);
        return services().selectedOrder().value().has_value();
    }, 40000)) << notices.join(u" | "_s).toStdString();
    EXPECT_EQ(onHost(host, u"SELECT COUNT(*) FROM orders"_s), SqlValue(qint64(1)))
        << "the tap opened a second order";
    EXPECT_EQ(SqlValue(*services().selectedOrder().value()),
        onHost(host, u"SELECT MAX(id) FROM orders"_s));
    EXPECT_EQ(onHost(host, units), SqlValue(qint64(1))) << "the tap that settled it added to it";
}

// A tap whose answer went with the host is told as not known; that it is still not known outlives
// the sales screen: a new one, once the host is back, restarted, meets it at "Đơn mới" → "Mang
// đi", which shows the order the tap opened chosen and opens no second one.
TEST_F(LanScreens, AnOpeningNotKnownOutlivesItsScreenAndTheNextTakeAwayChoosesItsOrder)
{
    RelayedHost shared;
    TestHost &host = shared.host;
    auto sale = latteOnSaleThrough(shared);
    ASSERT_TRUE(sale);
    QStringList notices;
    ASSERT_TRUE(tapWithTheHostGoneAfterItsCommit(shared, *sale, notices))
        << notices.join(u" | "_s).toStdString();
    sale.reset(); // the person leaves the sales screen

    ASSERT_TRUE(hostBack(shared));
    StackRouter router([this] { return services().redirectState(); });
    SalesPage page(services(), router);
    page.resize(1024, 600);
    page.show();
    ASSERT_TRUE(waitFor([&] { return page.isSettled(); }, 20000));
    whenModalOpens([](QDialog *dialog) {
        QListWidget *list = static_cast<NewOrderChooser *>(dialog)->list();
        clickAt(list->viewport(), list->visualItemRect(list->item(0)).center());
    });
    clickAt(page.newOrderButton());
    ASSERT_TRUE(waitFor([&] { return services().selectedOrder().value().has_value(); }, 40000))
        << NoticeHost::findForWindow(&page)->currentText().toStdString();
    EXPECT_EQ(onHost(host, u"SELECT COUNT(*) FROM orders"_s), SqlValue(qint64(1)))
        << "\"Mang đi\" opened a second order";
    EXPECT_EQ(SqlValue(*services().selectedOrder().value()),
        onHost(host, u"SELECT MAX(id) FROM orders"_s));
    EXPECT_FALSE(store().get(UnknownOpenings::deviceKey)) << "settled, it is still kept";
}

// While the host is still gone, the next tap cannot learn what became of the opening before it:
// it asks, opening on "Hủy"; Return and Escape open nothing. Asked again, with the host back
// meanwhile, "Mở đơn mới" opens exactly one order, which is chosen.
TEST_F(LanScreens, WhileAnOpeningIsNotKnownTheNextTapAsksAndOnlyTheNewOrderButtonOpens)
{
    RelayedHost shared;
    TestHost &host = shared.host;
    const auto sale = latteOnSaleThrough(shared);
    ASSERT_TRUE(sale);
    SalesPage &page = sale->page;
    QStringList notices;
    ASSERT_TRUE(tapWithTheHostGoneAfterItsCommit(shared, *sale, notices))
        << notices.join(u" | "_s).toStdString();

    const QString question = OpeningNotKnownException().message();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        bool asked = false;
        whenModalOpens([&](QDialog *dialog) {
            asked = std::ranges::any_of(dialog->findChildren<QLabel *>(),
                [&](QLabel *label) { return label->text() == question; });
            ASSERT_TRUE(waitFor([&] { return dialog->isActiveWindow(); }));
            pressKey(key);
        });
        sale->tap();
        ASSERT_TRUE(waitFor([&] { return asked && !QApplication::activeModalWidget(); }, 60000))
            << NoticeHost::findForWindow(&page)->currentText().toStdString();
        EXPECT_TRUE(asked) << "the question was not the one asked";
        EXPECT_FALSE(services().selectedOrder().value());
        EXPECT_EQ(onHost(host, u"SELECT COUNT(*) FROM orders"_s), SqlValue(qint64(1)));
    }

    bool asked = false;
    whenModalOpens([&](QDialog *dialog) {
        asked = true;
        ASSERT_TRUE(hostBack(shared));
        clickAt(findButton(dialog, u"Mở đơn mới"_s));
    });
    sale->tap();
    ASSERT_TRUE(waitFor([&] { return asked && services().selectedOrder().value(); }, 60000))
        << NoticeHost::findForWindow(&page)->currentText().toStdString();
    EXPECT_EQ(onHost(host, u"SELECT COUNT(*) FROM orders"_s), SqlValue(qint64(2)))
        << "the lost opening and the one asked for, no more";
    EXPECT_EQ(SqlValue(*services().selectedOrder().value()),
        onHost(host, u"SELECT MAX(id) FROM orders"_s));
}

// A tablet's change goes through a poor link: the host stores it, but the link is reset while
// its answer is on the way. The tablet learns from the host, once connected again, that the
// change was stored and tells nothing else: a tap with no order chosen selects the order it
// opened, and the next tap adds to that order rather than opening a second one; a tap on the
// chosen order and "+" count once each, without an error.
TEST_F(LanScreens, ATabletWhoseChangesLostTheirAnswersShowsWhatTheHostStored)
{
    RelayedHost shared;
    TestHost &host = shared.host;
    LinkRelay &relay = shared.relay;
    const auto sale = latteOnSaleThrough(shared);
    ASSERT_TRUE(sale);
    SalesPage &page = sale->page;
    const QPoint card = sale->card;
    CartPane &cart = *page.cart();
    const auto onHost = [&](const QString &sql) { return LanScreens::onHost(host, sql); };
    const QString units = u"SELECT COALESCE(SUM(quantity), 0) FROM order_items"_s;

    // Once the host holds `stored`, what it sends is held back and the link is reset; `act`
    // is the person's touch. Every notice shown until the cart shows `quantity` units is kept.
    const auto loseTheAnswer = [&](const QString &what, qint64 stored,
                                   const std::function<void()> &act) {
        SCOPED_TRACE(what.toStdString());
        QObject polls;
        bool reset = false;
        relay.setDelayToClient(std::chrono::milliseconds(600));
        whenTheHostHolds(host, polls, units, SqlValue(stored), [&] {
            relay.holdAnswers();
            relay.setDelayToClient(std::chrono::milliseconds(150));
            relay.resetLinks();
            reset = true;
        });
        act();
        QStringList notices;
        const bool shown = waitFor(
            [&] {
                if (NoticeHost *notice = NoticeHost::findForWindow(&page); notice
                    && !notice->currentText().isEmpty() && !notices.contains(notice->currentText()))
                    notices << notice->currentText();
                return reset && services().selectedOrder().value()
                    && cart.model()->rows().value(0).quantity == stored;
            },
            30000);
        EXPECT_TRUE(reset) << "the link was never reset";
        EXPECT_TRUE(shown) << "the cart shows " << cart.model()->rows().value(0).quantity
                           << " units";
        EXPECT_TRUE(notices.isEmpty()) << notices.join(u" | "_s).toStdString();
    };

    loseTheAnswer(u"a tap with no order chosen"_s, 1,
        [&] { QTest::mouseClick(page.productGrid()->viewport(), Qt::LeftButton, {}, card); });
    ASSERT_EQ(onHost(u"SELECT COUNT(*) FROM orders"_s), SqlValue(qint64(1)));
    const std::optional<qint64> opened = services().selectedOrder().value();
    EXPECT_TRUE(opened) << "the order the tap opened is not chosen";

    // The next tap adds to that order.
    QTest::mouseClick(page.productGrid()->viewport(), Qt::LeftButton, {}, card);
    EXPECT_TRUE(waitFor([&] { return cart.model()->rows().value(0).quantity == 2; }, 20000));
    EXPECT_EQ(onHost(u"SELECT COUNT(*) FROM orders"_s), SqlValue(qint64(1)));
    EXPECT_EQ(onHost(units), SqlValue(qint64(2)));

    loseTheAnswer(u"a tap on the chosen order"_s, 3,
        [&] { QTest::mouseClick(page.productGrid()->viewport(), Qt::LeftButton, {}, card); });
    loseTheAnswer(u"\"+\" on the line"_s, 4, [&] {
        const QRect line = cart.lines()->visualRect(cart.model()->index(0));
        QTest::mouseClick(cart.lines()->viewport(), Qt::LeftButton, {},
            CartLineDelegate::controlRect(line, CartLineDelegate::Control::increase).center());
    });
    EXPECT_EQ(services().selectedOrder().value(), opened);
    EXPECT_EQ(onHost(u"SELECT COUNT(*) FROM orders"_s), SqlValue(qint64(1)));
    EXPECT_EQ(onHost(units), SqlValue(qint64(4)));
}

// A tap whose answer takes long: after a moment the cart says the change is on its way, and
// the line goes once the order shows with its unit.
TEST_F(LanScreens, ATapWhoseAnswerIsHeldShowsItIsOnItsWay)
{
    RelayedHost shared;
    LinkRelay &relay = shared.relay;
    const auto sale = latteOnSaleThrough(shared);
    ASSERT_TRUE(sale);
    SalesPage &page = sale->page;
    const QPoint card = sale->card;
    CartPane &cart = *page.cart();
    const QRect cartPlace = cart.geometry();

    relay.setDelayToClient(std::chrono::milliseconds(2500));
    QTest::mouseClick(page.productGrid()->viewport(), Qt::LeftButton, {}, card);
    ASSERT_TRUE(waitFor([&] { return cart.onItsWayLine()->isVisible(); }, 20000))
        << "a held tap showed nothing";
    EXPECT_EQ(cart.onItsWayLine()->text(), u"Đang lưu thay đổi…"_s);
    EXPECT_TRUE(cart.placeholder()->text().startsWith(u"Chọn một đơn"_s));
    EXPECT_EQ(cart.geometry(), cartPlace) << "the line moved the cart";
    ASSERT_TRUE(waitFor([&] { return cart.model()->rowCount() == 1; }, 20000));
    EXPECT_TRUE(waitFor([&] { return !cart.onItsWayLine()->isVisible(); }, 20000));
}

class LanSettingsScreen : public LanScreens
{
protected:
    void SetUp() override
    {
        port = freePort();
        store().set(u"lan_server_port"_s, QString::number(port));
        shell.startReady();
        shell.signedInAs(StaffRole::owner);
    }

    qint64 auditCount(const QString &action, const QString &detail)
    {
        std::shared_ptr<AppDatabase> db = services().database();
        return shell.onWorker([db, action, detail] {
            return std::get<qint64>(
                db->select(u"SELECT COUNT(*) FROM audit_log WHERE action = ? AND detail = ?"_s,
                      {action, detail})
                    .rows.at(0).at(0));
        });
    }

    // A tablet on its own data folder.
    struct Tablet
    {
        QTemporaryDir folder;
        LanClientManager client {lanAppVersion(), {}, DeviceStore::open(folder.path())};
        QObject context;
    };

    // Opens pairing on the sharing host and lets a tablet ask to pair with it.
    std::unique_ptr<Tablet> tabletAskingToPair()
    {
        services().lan().server()->openPairing();
        auto tablet = std::make_unique<Tablet>();
        tablet->client.pair(u"Tablet bếp"_s, u"127.0.0.1"_s, port, &tablet->context, [](std::exception_ptr) {});
        return tablet;
    }

    int port = 0;
    StackRouter router {[this] { return services().redirectState(); }};
};

TEST_F(LanSettingsScreen, SharingSwitchPairingBoxAndDevices)
{
    LanSettingsPage page(services(), router);
    page.resize(1024, 600);
    page.show();
    ASSERT_NE(page.sharingSwitch(), nullptr);
    EXPECT_FALSE(page.sharingSwitch()->isChecked());
    EXPECT_EQ(visibleChild<QWidget>(&page, u"lanPairingBox"_s), nullptr);
    EXPECT_NE(findButton(&page, u"Kết nối tới máy chủ..."_s), nullptr);

    page.sharingSwitch()->click();
    ASSERT_TRUE(waitFor([&] { return page.sharingSwitch() && page.sharingSwitch()->isChecked(); }));
    EXPECT_TRUE(services().lan().server()->isRunning());
    EXPECT_EQ(store().get(u"lan_server_enabled"_s), u"1"_s);
    ASSERT_TRUE(waitFor([&] { return page.addresses().has_value(); }));
    const auto *addresses = visibleChild<QLabel>(&page, u"lanAddresses"_s);
    ASSERT_NE(addresses, nullptr);
    EXPECT_EQ(addresses->text(), lan_ui::addressLines(*page.addresses(), port));
    EXPECT_TRUE(waitFor([&] {
        return auditCount(u"lan_server_enabled"_s, u"Bật máy chủ LAN, cổng %1"_s.arg(port)) == 1;
    }));
    const QList<QLabel *> labels = page.findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(labels.cbegin(), labels.cend(),
        [](const QLabel *l) { return l->text() == u"Chưa có máy nào."_s && l->isVisible(); }));

    findButton(&page, u"Ghép nối máy mới"_s)->click();
    ASSERT_TRUE(waitFor([&] { return findButton(&page, u"Dừng"_s) != nullptr; }));
    EXPECT_TRUE(services().lan().server()->snapshot().pairingUntil.has_value());
    findButton(&page, u"Dừng"_s)->click();
    ASSERT_TRUE(waitFor([&] { return findButton(&page, u"Ghép nối máy mới"_s) != nullptr; }));

    // Ten paired devices: no more pairing. One seen before, one never.
    QList<PairedDevice> devices;
    for (int i = 0; i < 10; ++i)
        devices.append({KeyIdentity::generate().publicKey(), u"Máy %1"_s.arg(i + 1),
            QDateTime(QDate(2026, 5, 1), QTime(9, 0)),
            i == 0 ? std::optional(QDateTime(QDate(2026, 5, 2), QTime(14, 5))) : std::nullopt});
    PairedDevices::save(store(), devices);
    services().lan().server()->closePairing(); // publishes a snapshot
    ASSERT_TRUE(waitFor([&] { return deviceRows(&page).size() == 10; }));
    EXPECT_FALSE(findButton(&page, u"Ghép nối máy mới"_s)->isEnabled());
    const QStringList subtitles = [&] {
        QStringList s;
        for (QWidget *row : deviceRows(&page))
            s << row->findChild<QLabel *>(u"rowSubtitle"_s)->text();
        return s;
    }();
    EXPECT_TRUE(subtitles.contains(
        u"Ngoại tuyến · lần cuối 02/05/2026 14:05 · mã "_s + devices.at(0).id().left(8)));
    EXPECT_TRUE(subtitles.contains(u"Ngoại tuyến · mã "_s + devices.at(1).id().left(8)));
    capture(page, shotFolder(shots), u"lan_settings_devices"_s);

    // Revoking one asks first; afterwards pairing is possible again.
    whenModalOpens([](QDialog *dialog) { findButton(dialog, u"Thu hồi"_s)->click(); });
    page.confirmRevoke(devices.at(3));
    ASSERT_TRUE(waitFor([&] { return deviceRows(&page).size() == 9; }));
    EXPECT_TRUE(findButton(&page, u"Ghép nối máy mới"_s)->isEnabled());
    EXPECT_TRUE(waitFor([&] {
        return auditCount(u"lan_device_revoked"_s, u"Thu hồi máy khách \"Máy 4\""_s) == 1;
    }));
    whenModalOpens([](QDialog *dialog) { findButton(dialog, u"Hủy"_s)->click(); });
    page.confirmRevoke(devices.at(4));
    EXPECT_EQ(services().lan().server()->devices().size(), 9);

    page.sharingSwitch()->click();
    ASSERT_TRUE(waitFor([&] { return !services().lan().server()->isRunning(); }));
    EXPECT_EQ(store().get(u"lan_server_enabled"_s), u"0"_s);
    EXPECT_TRUE(waitFor([&] { return auditCount(u"lan_server_disabled"_s, u"Tắt máy chủ LAN"_s) == 1; }));
    EXPECT_EQ(visibleChild<QWidget>(&page, u"lanPairingBox"_s), nullptr);
}

TEST_F(LanSettingsScreen, APendingRequestGoesWithItsMachine)
{
    services().lan().setLanServerEnabled(true);
    LanSettingsPage page(services(), router);
    page.show();
    const auto tablet = tabletAskingToPair();
    LanClientManager &client = tablet->client;
    ASSERT_TRUE(waitFor([&] { return findButton(&page, u"Giống, ghép nối"_s) != nullptr; }));
    client.forget(); // the tablet gives up: its socket closes
    ASSERT_TRUE(waitFor([&] { return findButton(&page, u"Giống, ghép nối"_s) == nullptr; }));
    EXPECT_EQ(visibleChild<QLabel>(&page, u"pairingCode"_s), nullptr);
    EXPECT_TRUE(services().lan().server()->devices().isEmpty());
}

TEST_F(LanSettingsScreen, PendingRequestShowsTheCodeToCompare)
{
    services().lan().setLanServerEnabled(true);
    LanSettingsPage page(services(), router);
    page.show();
    const auto tablet = tabletAskingToPair();
    LanClientManager &client = tablet->client;
    ASSERT_TRUE(waitFor([&] { return findButton(&page, u"Giống, ghép nối"_s) != nullptr; }));
    const auto *code = visibleChild<QLabel>(&page, u"pairingCode"_s);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->text(), lan_ui::codeText(*client.state().code));
    capture(page, shotFolder(shots), u"lan_settings_pending"_s);
    findButton(&page, u"Giống, ghép nối"_s)->click();
    ASSERT_TRUE(waitFor([&] { return client.state().phase == LanClientPhase::connected; }));
    ASSERT_TRUE(waitFor([&] { return deviceRows(&page).size() == 1; }));
    EXPECT_TRUE(waitFor([&] {
        const auto rows = deviceRows(&page);
        return rows.size() == 1
            && rows.first()->findChild<QLabel *>(u"rowSubtitle"_s)->text().startsWith(u"Đang kết nối · lần cuối "_s);
    }));
    capture(page, shotFolder(shots), u"lan_settings_connected"_s);
}

TEST_F(LanSettingsScreen, PortTakenShowsTheNoticeAndKeepsTheSwitchOff)
{
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::AnyIPv4, quint16(port)));
    LanSettingsPage page(services(), router);
    page.resize(1024, 600);
    page.show();
    page.sharingSwitch()->click();
    ASSERT_TRUE(waitFor([&] { return visibleChild<QLabel>(&page, u"lanServerError"_s) != nullptr; }));
    const QString error = visibleChild<QLabel>(&page, u"lanServerError"_s)->text();
    EXPECT_TRUE(error.startsWith(u"Không mở được cổng %1"_s.arg(port)));
    EXPECT_FALSE(page.sharingSwitch()->isChecked());
    EXPECT_EQ(NoticeHost::forWindow(&page)->currentText(), error);
    EXPECT_FALSE(store().get(u"lan_server_enabled"_s));
}

TEST_F(LanSettingsScreen, BecomingAClientCoversTheAppAndKeepsSharingSetting)
{
    services().lan().setLanServerEnabled(true);
    LanGate gate(services(), new QWidget);
    LanSettingsPage page(services(), router);
    findButton(&page, u"Kết nối tới máy chủ..."_s)->click();
    ASSERT_TRUE(waitFor([&] { return gate.shown() == LanGate::Shown::firstPair; }));
    EXPECT_EQ(services().lan().server(), nullptr);
    EXPECT_EQ(store().get(u"lan_server_enabled"_s), u"1"_s);
    // The page shows the client's pairing form now.
    ASSERT_TRUE(waitFor([&] { return page.findChild<LanConnectView *>() != nullptr; }));
    EXPECT_EQ(page.sharingSwitch(), nullptr);
}

// The port a client must type is shown whatever addresses the machine has; with none that can
// be read, no address is offered: the listening one, 0.0.0.0, is none a client can reach.
TEST(LanAddressLines, ThePortIsShownWithOrWithoutAPrivateAddress)
{
    EXPECT_EQ(lan_ui::addressLines({u"192.168.1.20"_s, u"10.0.0.5"_s}, 47601),
        u"192.168.1.20   (cổng 47601)\n10.0.0.5   (cổng 47601)"_s);
    const QString none = lan_ui::addressLines({}, 47602);
    EXPECT_EQ(none,
        u"Không đọc được địa chỉ IP. Kiểm tra máy đã nối mạng.\nMáy chủ đang nghe ở cổng 47602."_s);
    EXPECT_FALSE(none.contains(u"0.0.0.0"_s));
}

} // namespace
