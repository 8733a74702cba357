#include "data/db/database_error.h"
#include "data/repositories/menu_repository.h"
#include "domain/app_exception.h"
#include "lan/link_relay.h"
#include "remote_link.h"
#include "support/fake_clock.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A tablet on a slow Wi-Fi loading a large menu workbook: its client reaches the host over
// TCP on 127.0.0.1 through a relay that holds each of the host's answers back, so that every
// round trip takes what it takes on such a network (about 100 ms each way). The host runs
// with its own limits.
class MenuImportOverLan : public ::testing::Test
{
protected:
    static constexpr auto roundTrip = 200ms;

    explicit MenuImportOverLan(const RemoteHostLimits &limits = RemoteServer::defaultLimits())
        : server(host.db(), limits)
    {
        session.signIn(manager);
        menu.addProduct(menu.addCategory(u"Cà phê"_s), u"Latte"_s, 45000);
        connection = connectTo(server, u"Máy tính bảng"_s, SocketPair::open([this](quint16 port) {
            relay = std::make_unique<LinkRelay>(port);
            relay->setDelayToClient(roundTrip);
            return relay->port();
        }));
        client = remoteDatabase(*connection);
        runOnWorker(*client, context, [this] { client->ensureOpen(); });
    }
    ~MenuImportOverLan() override { closeLinkThenDatabase(connection, client); }

    // The client's import, run on its worker as the import screen's job runs: its summary,
    // or the failure it threw (waited for until well past the host's hold limit).
    struct Imported
    {
        std::optional<MenuImportSummary> summary;
        QString failure;
        bool transactionLost = false;
    };
    Imported importOnClient(const MenuImportPlan &plan, bool hideExisting)
    {
        return runOnWorker(
            *client, context,
            [&] {
                Imported imported;
                try {
                    MenuRepository store(StoreContext(*client, clock.clock(), session.actorFn()));
                    imported.summary = store.importPlan(plan, hideExisting);
                } catch (const TransactionLostException &e) {
                    imported.failure = e.message();
                    imported.transactionLost = true;
                } catch (const AppException &e) {
                    imported.failure = e.message();
                } catch (const DatabaseError &e) {
                    imported.failure = e.message();
                }
                return imported;
            },
            2 * RemoteServer::holdLimit.count());
    }

    // The host's whole menu, active or not, one text per row.
    QStringList hostMenu()
    {
        QStringList rows;
        for (const Category &c : host->categories().select().get())
            rows.append(u"c %1 %2 %3 %4"_s.arg(c.id).arg(c.name).arg(c.sortOrder).arg(c.isActive));
        for (const Product &p : host->products().select().get())
            rows.append(u"p %1 %2 %3 %4 %5 %6"_s.arg(p.id)
                            .arg(p.categoryId)
                            .arg(p.name)
                            .arg(p.priceVnd)
                            .arg(p.sortOrder)
                            .arg(p.isActive));
        for (const ProductOption &o : host->productOptions().select().get())
            rows.append(
                u"o %1 %2 %3 %4"_s.arg(o.id).arg(o.productId).arg(o.name).arg(o.priceDeltaVnd));
        return rows;
    }

    qint64 hostCount(const QString &sql) { return countOn(host.db(), sql); }

    TempDatabase host;
    RemoteServer server;
    std::unique_ptr<LinkRelay> relay;
    std::unique_ptr<RemoteClient> connection;
    std::unique_ptr<AppDatabase> client;
    QObject context;
    FakeClock clock;
    TestSession session;
    const Actor manager {2, u"Minh"_s, StaffRole::manager};
    MenuRepository menu {StoreContext(host.db(), clock.clock(), session.actorFn())};
};

// A chain's price list: `groups` groups ("Nhóm g") of `products` products ("Món g-p"), each in
// four sizes ("g-p-k", priced 1,000 × k above the product's cheapest, 20,000 + p): every row
// names the row it belongs to.
MenuImportPlan largePlan(int groups, int products)
{
    MenuImportPlan plan;
    for (int g = 0; g < groups; ++g) {
        ImportCategory category {u"Nhóm %1"_s.arg(g), {}};
        for (int p = 0; p < products; ++p) {
            ImportProduct product {u"Món %1-%2"_s.arg(g).arg(p), {}};
            for (int k = 0; k < 4; ++k)
                product.variants.append({u"%1-%2-%3"_s.arg(g).arg(p).arg(k), 20000 + 1000 * k + p});
            category.products.append(product);
        }
        plan.categories.append(category);
    }
    return plan;
}

// Five thousand products in a hundred groups, twenty thousand options: the import's rows
// travel in a few batches and it reads back only the new ids, so the whole import is a
// handful of round trips, one transaction that the host's hold limit never cuts. Row by
// row, it took one round trip per row and was rolled back at the limit.
TEST_F(MenuImportOverLan, ALargeImportThroughASlowLinkCommitsWhole)
{
    const MenuImportPlan plan = largePlan(100, 50);
    const qint64 before = connection->requestCount();
    const Imported imported = importOnClient(plan, true);
    const qint64 roundTrips = connection->requestCount() - before;

    ASSERT_TRUE(imported.summary) << imported.failure.toStdString();
    EXPECT_EQ(imported.summary->categoriesCreated, 100);
    EXPECT_EQ(imported.summary->productsCreated, 5000);
    EXPECT_EQ(imported.summary->optionsCreated, 20000);
    EXPECT_LE(roundTrips, 12);
    EXPECT_EQ(hostCount(u"SELECT COUNT(*) FROM products WHERE is_active = 1"_s), 5000);
    EXPECT_EQ(hostCount(u"SELECT COUNT(*) FROM products WHERE is_active = 0"_s), 1);
    // Each product went to its own group at its own place and price, each option to its own
    // product with its own price difference.
    EXPECT_EQ(
        hostCount(u"SELECT COUNT(*) FROM products p JOIN categories c ON c.id = p.category_id "
                  "WHERE p.is_active = 1 AND p.name = 'Món ' || substr(c.name, 6) || '-' || "
                  "(p.sort_order - 1) AND p.price_vnd = 20000 + p.sort_order - 1"_s),
        5000);
    EXPECT_EQ(
        hostCount(u"SELECT COUNT(*) FROM product_options o JOIN products p ON p.id = o.product_id "
                  "WHERE p.is_active = 1 AND o.name = 'Size ' || substr(p.name, 5) || '-' || "
                  "(o.price_delta_vnd / 1000)"_s),
        20000);
}

// A refusal deep in the rows (a negative price the host's table refuses, in the fourth of
// the five thousand products) rolls the whole import back, the hiding of the old menu
// included: the menu is exactly as it was, and the link goes on.
TEST_F(MenuImportOverLan, AnImportRefusedDeepInItsRowsLeavesTheMenuAsItWas)
{
    const QStringList before = hostMenu();
    MenuImportPlan plan = largePlan(100, 50);
    plan.categories[80].products[10].variants = {{QString(), -1}};

    const Imported imported = importOnClient(plan, true);
    EXPECT_FALSE(imported.summary);
    EXPECT_FALSE(imported.failure.isEmpty());
    EXPECT_EQ(hostMenu(), before);
    EXPECT_TRUE(server.activeExecutors().isEmpty());

    plan.categories[80].products[10].variants = {{QString(), 1000}};
    EXPECT_TRUE(importOnClient(plan, true).summary);
}

// A host whose hold limit is shorter than the import over this link takes: it cuts the
// import, nothing of it stays, and the client reads the limit's sentence.
class MenuImportPastTheHoldLimit : public MenuImportOverLan
{
protected:
    static RemoteHostLimits shortHold()
    {
        RemoteHostLimits limits = RemoteServer::defaultLimits();
        // The import holds the host from its first write to its commit: two waits for the new
        // rows' ids, and its commit.
        limits.hold = roundTrip;
        return limits;
    }
    MenuImportPastTheHoldLimit()
        : MenuImportOverLan(shortHold())
    { }
};

TEST_F(MenuImportPastTheHoldLimit, IsRolledBackWhole)
{
    const QStringList before = hostMenu();
    const Imported imported = importOnClient(largePlan(10, 20), true);
    EXPECT_FALSE(imported.summary);
    EXPECT_TRUE(imported.transactionLost);
    EXPECT_TRUE(imported.failure.startsWith(u"Máy chủ đã hủy thao tác này"_s))
        << imported.failure.toStdString();
    EXPECT_EQ(hostMenu(), before);
}

} // namespace
