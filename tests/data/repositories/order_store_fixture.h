#pragma once

#include "data/db/app_database.h"
#include "data/repositories/audit_repository.h"
#include "data/repositories/cashier_discount_threshold.h"
#include "data/repositories/order_repository.h"
#include "domain/app_exception.h"
#include "support/fake_clock.h"
#include "support/qt_printers.h"
#include "support/temp_database.h"
#include "support/refusal.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// True when `call` throws ApprovalRequiredException with `message`.
template<class F> bool asksForApproval(F &&call, const QString &message)
{
    try {
        call();
        return false;
    } catch (const ApprovalRequiredException &e) {
        EXPECT_EQ(e.message(), message);
        return true;
    }
}

// A shop database with a small menu, the screens' order store (a cashier signed in, an
// audit store), and the print service's bare store.
class OrderStoreTest : public ::testing::Test
{
protected:
    OrderStoreTest()
    {
        // The accounts behind the actors: an approver counts only as the staff row stands.
        for (const Actor &person : {owner, manager, cashier, otherCashier})
            addStaffRow(person);
        session.signIn(cashier);
    }

    void addStaffRow(const Actor &person)
    {
        insertStaffRow(db.db(), person, clock.now());
    }

    qint64 addTable(const QString &label)
    {
        return db->diningTables().insert(DiningTablesCompanion::insert({.label = label}));
    }
    Product addProduct(const QString &name, qint64 price)
    {
        if (!categoryId_)
            categoryId_
                = db->categories().insert(CategoriesCompanion::insert({.name = u"Cà phê"_s}));
        const qint64 id = db->products().insert(ProductsCompanion::insert(
            {.categoryId = *categoryId_, .name = name, .priceVnd = price}));
        const auto &p = db->products();
        return p.select().where(p.id.equals(id)).getSingle();
    }
    ProductOption addOption(const Product &product, const QString &name, qint64 delta)
    {
        const qint64 id = db->productOptions().insert(ProductOptionsCompanion::insert(
            {.productId = product.id, .name = name, .priceDeltaVnd = delta}));
        const auto &o = db->productOptions();
        return o.select().where(o.id.equals(id)).getSingle();
    }
    void setThreshold(const QString &stored)
    {
        db->appSettings().insertOnConflictUpdate(AppSettingsCompanion::insert(
            {.key = cashierDiscountMaxPercentKey.toString(), .value = stored}));
    }

    CafeOrder order(qint64 id)
    {
        const auto &o = db->orders();
        return o.select().where(o.id.equals(id)).getSingle();
    }
    QList<CafeOrder> allOrders()
    {
        const auto &o = db->orders();
        return o.select().orderBy({o.id.asc()}).get();
    }
    QList<OrderItem> lines(qint64 orderId)
    {
        const auto &i = db->orderItems();
        return i.select().where(i.orderId.equals(orderId)).orderBy({i.id.asc()}).get();
    }
    QList<KitchenCancel> cancels(qint64 orderId)
    {
        const auto &k = db->kitchenCancels();
        return k.select().where(k.orderId.equals(orderId)).orderBy({k.id.asc()}).get();
    }
    QList<AuditLogData> auditRows()
    {
        const auto &a = db->auditLog();
        return a.select().orderBy({a.id.asc()}).get();
    }
    // Marks a line as sent to the kitchen for `sent` of its units.
    void markSent(qint64 itemId, qint64 sent)
    {
        const auto &i = db->orderItems();
        i.update({.kitchenSentQty = sent}, i.id.equals(itemId));
    }
    // Makes SQLite refuse every write of `event` ("INSERT ON order_items", "UPDATE OF status
    // ON orders", …) with ABORT, which undoes that one statement and leaves the rest of its
    // transaction to the caller. Over the LAN such a write may be sent without waiting for its
    // answer, so its failure arrives with a later call.
    void failWrites(const QString &event)
    {
        db.hostSql(u"CREATE TRIGGER injected_write_failure BEFORE "_s + event
            + u" BEGIN SELECT RAISE(ABORT, 'injected failure'); END"_s);
    }
    void stopFailingWrites() { db.hostSql(u"DROP TRIGGER injected_write_failure"_s); }

    // Sets a status directly, as a payment or void would.
    void setStatus(qint64 orderId, OrderStatus status)
    {
        const auto &o = db->orders();
        o.update({.status = status}, o.id.equals(orderId));
    }

    TempDatabase db;
    FakeClock clock;
    TestSession session;
    AuditRepository audit {StoreContext(db.db(), clock.clock(), session.actorFn())};
    OrderRepository orders {StoreContext(db.db(), clock.clock(), session.actorFn())};
    OrderRepository internal {StoreContext::internal(db.db(), clock.clock())};

    const Actor owner {1, u"Chủ quán"_s, StaffRole::owner};
    const Actor manager {2, u"Minh"_s, StaffRole::manager};
    const Actor cashier {3, u"Lan"_s, StaffRole::cashier};
    const Actor otherCashier {4, u"Hoa"_s, StaffRole::cashier};

private:
    std::optional<qint64> categoryId_;
};
