/*
 * Exercises reading orders back: the history list, a single order with its lines, and the live
 * queries. The fixture class prepares five orders that differ in day, owner and status, and the
 * tests change who is signed in or the time to see which of them come back. A manager gets the
 * range asked for, a cashier only their own orders of today, and the internal store reads without
 * a person. The live queries are then checked by changing orders and waiting for the new values to
 * arrive.
 */
#include "order_store_fixture.h"

#include "data/db/tables/data_errors.h"
#include "support/wait_for.h"

namespace {

const QString notAllowed = u"Bạn không có quyền thực hiện thao tác này."_s;

// Keeps the order of the rows, so comparing the ids checks the sorting as well as the selection.
QList<qint64> idsOf(const QList<CafeOrder> &rows)
{
    QList<qint64> ids;
    for (const CafeOrder &row : rows)
        ids.append(row.id);
    return ids;
}

// Orders over three days by two cashiers: 13th (Lan), 14th (Lan, Hoa, Lan voided, internal).
class OrderQueriesTest : public OrderStoreTest
{
protected:
    // The order of these steps matters: ids rise with each createOrder(), the clock gives each
    // order its day, and whoever is signed in becomes its owner. It ends with the first cashier
    // signed in and the clock at 08:01 on the 14th, which is what the tests take as today.
    OrderQueriesTest()
    {
        clock.set(QDateTime(QDate(2026, 12, 13), QTime(20, 0)));
        yesterday = orders.createOrder();
        clock.set(QDateTime(QDate(2026, 12, 14), QTime(8, 0)));
        mine = orders.createOrder();
        session.signIn(otherCashier);
        theirs = orders.createOrder();
        session.signIn(cashier);
        clock.advanceSeconds(60);
        mineVoided = orders.createOrder();
        setStatus(mineVoided, OrderStatus::voided);
        nobodys = internal.createOrder(); // same second as mineVoided
    }

    qint64 yesterday = 0;
    qint64 mine = 0;
    qint64 theirs = 0;
    qint64 mineVoided = 0;
    qint64 nobodys = 0;
};

} // namespace

TEST_F(OrderQueriesTest, HistoryIsNewestFirstOverAnInclusiveRangeForManagers)
{
    session.signIn(manager);
    struct Case
    {
        const char *from;
        const char *to;
        std::optional<OrderStatus> status;
        QList<qint64> ids;
    };
    // Both ends of the range count as whole days. Orders of the same second come with the higher
    // id first, so nobodys precedes mineVoided and theirs precedes mine. A range whose start lies
    // after its end gives an empty list, not an error.
    const Case cases[] = {
        {"2026-12-13", "2026-12-14", std::nullopt, {nobodys, mineVoided, theirs, mine, yesterday}},
        {"2026-12-14", "2026-12-14", OrderStatus::voided, {mineVoided}},
        {"2026-12-13", "2026-12-13", OrderStatus::open, {yesterday}},
        {"2026-12-14", "2026-12-13", std::nullopt, {}},
        {"2026-12-01", "2026-12-31", OrderStatus::paid, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            idsOf(orders.history(QString::fromUtf8(c.from), c.status, QString::fromUtf8(c.to))),
            c.ids)
            << c.from << " " << c.to;
}

TEST_F(OrderQueriesTest, ACashierSeesOnlyTheirOwnOrdersOfToday)
{
    // The November range is ignored and today's orders are returned instead. The status filter
    // still works, as the next check shows, and without one the voided order is listed too.
    EXPECT_EQ(idsOf(orders.history(u"2026-11-01"_s, std::nullopt, u"2026-11-30"_s)),
        (QList<qint64> {mineVoided, mine}));
    EXPECT_EQ(idsOf(orders.history(u"2026-11-01"_s, OrderStatus::open, u"2026-11-30"_s)),
        QList<qint64> {mine});
    EXPECT_EQ(orders.getOrder(mine).order.id, mine);
    // Three separate reasons for the same refusal: another cashier's order, the cashier's own
    // order from the day before, and an order that belongs to nobody.
    for (qint64 id : {theirs, yesterday, nobodys})
        EXPECT_EQ(refusalOf([&] { orders.getOrder(id); }), notAllowed) << id;

    // Tomorrow, today's orders are out of reach too.
    clock.set(QDateTime(QDate(2026, 12, 15), QTime(0, 0)));
    EXPECT_TRUE(orders.history(u"2026-12-14"_s, std::nullopt, u"2026-12-14"_s).isEmpty());
    EXPECT_EQ(refusalOf([&] { orders.getOrder(mine); }), notAllowed);
}

TEST_F(OrderQueriesTest, ReadsNeedASignedInPersonExceptOnTheInternalStore)
{
    session.signOut();
    EXPECT_EQ(refusalOf([&] { orders.history(u"2026-12-14"_s, std::nullopt, u"2026-12-14"_s); }),
        u"Vui lòng đăng nhập."_s);
    EXPECT_EQ(refusalOf([&] { orders.getOrder(mine); }), u"Vui lòng đăng nhập."_s);
    EXPECT_EQ(internal.getOrder(theirs).order.id, theirs);
    // The internal store is not held to today: it honours the range and finds the one order of the
    // 13th.
    EXPECT_EQ(internal.history(u"2026-12-13"_s, std::nullopt, u"2026-12-13"_s).size(), 1);
    // With no permission check in the way, an unknown id shows up as a missing row.
    EXPECT_THROW(internal.getOrder(999), SingleRowError);
}

TEST_F(OrderQueriesTest, GetOrderGivesTheLinesInIdOrder)
{
    const Product latte = addProduct(u"Latte"_s, 45000);
    orders.addItem(mine, addProduct(u"Trà"_s, 30000), std::nullopt);
    orders.addItem(mine, latte, std::nullopt);
    orders.addItem(mine, latte, std::nullopt);
    session.signIn(manager);
    const OrderWithItems detail = orders.getOrder(mine);
    EXPECT_EQ(detail.order, order(mine));
    EXPECT_EQ(detail.items, lines(mine));
    // Three adds make two lines, because the second latte raises the quantity of the existing one.
    // The assertion also guards the indexing below.
    ASSERT_EQ(detail.items.size(), 2);
    EXPECT_LT(detail.items[0].id, detail.items[1].id);
}

TEST_F(OrderQueriesTest, LiveQueriesFollowTheOrdersTheyRead)
{
    auto open = orders.watchOpenOrders();
    // Results arrive later, so the test waits for a first value before it reads through the
    // optional. The list covers every cashier and every day, unlike history(), and leaves out the
    // voided order.
    ASSERT_TRUE(waitFor([&] { return open->value().has_value(); }));
    // Oldest first; equal seconds by id.
    EXPECT_EQ(idsOf(*open->value()), (QList<qint64> {yesterday, mine, theirs, nobodys}));

    auto one = orders.watchOrder(mine);
    auto items = orders.watchItems(mine);
    // An empty list of lines is a loaded value, distinct from having no value yet; waiting for
    // both makes the dereferences below valid.
    ASSERT_TRUE(waitFor([&] { return one->value() && items->value(); }));
    EXPECT_TRUE(items->value()->isEmpty());

    orders.addItem(mine, addProduct(u"Latte"_s, 45000), std::nullopt);
    EXPECT_TRUE(waitFor([&] { return one->value()->totalVnd == 45000; }));
    EXPECT_TRUE(waitFor([&] { return items->value()->size() == 1; }));
    // Index 1 is mine, since the list is sorted oldest first. The new line changes the order's
    // total, so the list of open orders has to refresh too.
    EXPECT_TRUE(waitFor([&] { return open->value()->at(1).totalVnd == 45000; }));

    // A paid order drops out of the open list while the others keep their places.
    setStatus(theirs, OrderStatus::paid);
    EXPECT_TRUE(waitFor([&] {
        return idsOf(*open->value()) == QList<qint64> {yesterday, mine, nobodys};
    }));

    auto missing = orders.watchOrder(999);
    // Waits for loading to end and not for a value, because an unknown id never yields one: the
    // query finishes with an error instead.
    ASSERT_TRUE(waitFor([&] { return !missing->isLoading(); }));
    EXPECT_FALSE(missing->value().has_value());
    EXPECT_TRUE(missing->error());
}
