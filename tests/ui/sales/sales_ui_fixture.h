/*
 * Gives sales tests a signed-in manager, short helpers to fill the menu and read orders back, and
 * a way to open the sales page. Every read and write of the database runs through onWorker, which
 * hands the result back to the test. A test normally stores its data first, then calls open, which
 * returns once the page has been waited for.
 */
#pragma once

#include "admin/admin_fixture.h"
#include "data/repositories/menu_repository.h"
#include "data/repositories/order_repository.h"
#include "features/sales/cart_pane.h"
#include "features/sales/sales_page.h"
#include "support/wait_for.h"

#include <QAbstractButton>

// The real service graph with a signed-in person and a small menu, and the sales screen on it.
class SalesUiFixture : public AdminFixture
{
protected:
    void SetUp() override
    {
        AdminFixture::SetUp();
        signInAs(StaffRole::manager);
    }

    std::shared_ptr<MenuRepository> menu() { return services().stores()->menu(); }
    std::shared_ptr<OrderRepository> orders() { return services().stores()->orders(); }

    qint64 addCategory(const QString &name)
    {
        auto store = menu();
        return onWorker([store, name] { return store->addCategory(name); });
    }
    // The returned Product is put together from the arguments and the new id, not read back. Its
    // other fields keep their defaults, so a test that needs them must load the stored row.
    Product addProduct(qint64 category, const QString &name, qint64 price)
    {
        auto store = menu();
        const qint64 id = onWorker(
            [store, category, name, price] { return store->addProduct(category, name, price); });
        Product product;
        product.id = id;
        product.categoryId = category;
        product.name = name;
        product.priceVnd = price;
        return product;
    }
    qint64 addOption(qint64 product, const QString &name, qint64 delta)
    {
        auto store = menu();
        return onWorker([store, product, name, delta] { return store->addOption(product, name, delta); });
    }
    qint64 addTable(const QString &label)
    {
        auto store = menu();
        return onWorker([store, label] { return store->addTable(label); });
    }

    // Puts the sample menu the data opens with out of sight: its categories and tables.
    void hideSampleMenu()
    {
        auto store = menu();
        AppDatabase &db = *services().database();
        // Goes over all categories and tables stored at this moment, including those a test has
        // added, so call it before adding any.
        onWorker([&db, store] {
            for (const Category &category : db.categories().select().get())
                store->deactivateCategory(category.id);
            for (const DiningTable &table : db.diningTables().select().get())
                store->deactivateTable(table.id);
        });
    }

    // No ordering is asked for, so tests should not count on the sequence of the rows.
    QList<CafeOrder> openOrders()
    {
        AppDatabase &db = *services().database();
        return onWorker([&db] {
            const auto &o = db.orders();
            return o.select().where(o.status.equals(OrderStatus::open)).get();
        });
    }
    // getSingle expects exactly one match, so the id must belong to a stored order.
    CafeOrder storedOrder(qint64 id)
    {
        AppDatabase &db = *services().database();
        return onWorker([&db, id] {
            const auto &o = db.orders();
            return o.select().where(o.id.equals(id)).getSingle();
        });
    }
    QList<OrderItem> lines(qint64 orderId)
    {
        AppDatabase &db = *services().database();
        return onWorker([&db, orderId] {
            const auto &i = db.orderItems();
            return i.select().where(i.orderId.equals(orderId)).get();
        });
    }

    // The caller owns the page. If it does not settle in time the failure is recorded in settle,
    // but the page is still returned and the test runs on.
    std::unique_ptr<SalesPage> open(QSize size = {1366, 768})
    {
        auto page = std::make_unique<SalesPage>(services(), router);
        page->resize(size);
        page->show();
        settle(*page);
        return page;
    }
    // Returns void because ASSERT_TRUE can only be used in a function without a return value.
    static void settle(SalesPage &page)
    {
        ASSERT_TRUE(waitFor([&] { return page.isSettled(); }));
        // Being settled concerns the page's data; the events this leaves in the queue are handled
        // here, before the test looks at the widgets.
        QCoreApplication::processEvents();
    }
    std::optional<qint64> selected() { return services().selectedOrder().value(); }
};
