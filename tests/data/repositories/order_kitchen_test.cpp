#include "order_store_fixture.h"

#include "data/repositories/kitchen_debts.h"
#include "support/query_plan.h"
#include "support/wait_for.h"

namespace {

class OrderKitchenTest : public OrderStoreTest
{
protected:
    OrderKitchenTest()
        : orderId(orders.createOrder())
        , latte(addProduct(u"Latte"_s, 45000))
    {
        const Product tea = addProduct(u"Trà đào"_s, 35000);
        orders.addItem(orderId, latte, std::nullopt);
        orders.addItem(orderId, latte, std::nullopt);
        orders.addItem(orderId, tea, addOption(tea, u"Size L"_s, 5000));
        const QList<OrderItem> rows = lines(orderId);
        latteLine = rows[0].id;
        teaLine = rows[1].id;
    }

    struct Pending
    {
        qint64 itemId;
        qint64 qty;
        bool isAddition;
        friend bool operator==(const Pending &, const Pending &) = default;
    };
    static QList<Pending> pending(const KitchenDelta &delta)
    {
        QList<Pending> result;
        for (const KitchenDeltaLine &line : delta.lines)
            result.append({line.item.id, line.qty, line.isAddition});
        return result;
    }
    static QList<qint64> cancelledQtys(const KitchenDelta &delta)
    {
        QList<qint64> result;
        for (const KitchenCancel &cancel : delta.cancels)
            result.append(cancel.qty);
        return result;
    }

    // A reminder as a person reads it: which order, what it counts.
    using Counts = std::tuple<qint64, qint64, OrderStatus, qint64, qint64, bool>;
    static QList<Counts> counts(const QList<KitchenPending> &reminders)
    {
        QList<Counts> result;
        for (const KitchenPending &r : reminders)
            result.append({r.orderId, r.code, r.status, r.unsentUnits, r.takenBackUnits,
                r.sentBefore});
        return result;
    }

    // Prints what is new (in the store's eyes) and records it, as the print service does.
    void sendTicket(OrderRepository &store)
    {
        store.markKitchenSent(orderId, KitchenSent::of(store.kitchenDelta(orderId)));
    }

    qint64 orderId;
    Product latte;
    qint64 latteLine = 0;
    qint64 teaLine = 0;
};

} // namespace

TEST_F(OrderKitchenTest, ANewOrderSendsEveryUnitOnce)
{
    const KitchenDelta fresh = orders.kitchenDelta(orderId);
    EXPECT_EQ(pending(fresh), (QList<Pending> {{latteLine, 2, false}, {teaLine, 1, false}}));
    EXPECT_EQ(fresh.lines[1].item.optionSnapshot, u"Size L"_s);
    EXPECT_TRUE(fresh.cancels.isEmpty());
    EXPECT_FALSE(fresh.sentBefore);
    EXPECT_FALSE(fresh.isEmpty());

    sendTicket(orders);
    const KitchenDelta sent = orders.kitchenDelta(orderId);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(sent.sentBefore);

    orders.addItem(orderId, addProduct(u"Latte"_s, 45000), std::nullopt); // another product id
    orders.setItemQuantity(latteLine, 3);
    EXPECT_EQ(pending(orders.kitchenDelta(orderId)),
        (QList<Pending> {{latteLine, 1, true}, {lines(orderId).last().id, 1, false}}));
}

TEST_F(OrderKitchenTest, ACutAfterSendingCarriesACancelUntilTheNextTicket)
{
    orders.setItemQuantity(latteLine, 3);
    sendTicket(orders);
    orders.setItemQuantity(latteLine, 1);

    const KitchenDelta delta = orders.kitchenDelta(orderId);
    EXPECT_TRUE(delta.lines.isEmpty());
    EXPECT_EQ(cancelledQtys(delta), QList<qint64> {2});
    EXPECT_FALSE(delta.isEmpty());
    EXPECT_TRUE(delta.sentBefore);

    sendTicket(orders);
    EXPECT_TRUE(orders.kitchenDelta(orderId).isEmpty());
    EXPECT_TRUE(cancels(orderId).first().printed);
}

TEST_F(OrderKitchenTest, ARenotedLineGoesAgainInFullWithACancelUnderItsOldNote)
{
    orders.setItemNote(latteLine, u"Ít đá"_s);
    sendTicket(orders);
    orders.setItemNote(latteLine, u"Không đá"_s);

    const KitchenDelta delta = orders.kitchenDelta(orderId);
    EXPECT_EQ(pending(delta), (QList<Pending> {{latteLine, 2, false}}));
    ASSERT_EQ(delta.cancels.size(), 1);
    EXPECT_EQ(delta.cancels[0].note, u"Ít đá"_s);
    EXPECT_EQ(delta.cancels[0].qty, 2);
}

TEST_F(OrderKitchenTest, RemovingEveryLineAfterATicketLeavesOnlyCancels)
{
    sendTicket(orders);
    orders.setItemQuantity(latteLine, 0);
    orders.setItemQuantity(teaLine, 0);

    const KitchenDelta delta = orders.kitchenDelta(orderId);
    EXPECT_TRUE(delta.lines.isEmpty());
    EXPECT_EQ(cancelledQtys(delta), (QList<qint64> {2, 1}));
    EXPECT_EQ(delta.cancels[1].optionName, u"Size L"_s);
    EXPECT_TRUE(delta.sentBefore);

    // Printed cancellations still count as something the kitchen has had.
    sendTicket(orders);
    const KitchenDelta after = orders.kitchenDelta(orderId);
    EXPECT_TRUE(after.isEmpty());
    EXPECT_TRUE(after.sentBefore);
}

TEST_F(OrderKitchenTest, MarkSentWorksInEveryStatusAndOnlyOnItsOrder)
{
    const qint64 other = orders.createOrder();
    orders.addItem(other, latte, std::nullopt);
    for (OrderStatus status : {OrderStatus::paid, OrderStatus::voided}) {
        orders.addItem(orderId, latte, std::nullopt);
        setStatus(orderId, status);
        sendTicket(internal);
        EXPECT_TRUE(internal.kitchenDelta(orderId).isEmpty());
        setStatus(orderId, OrderStatus::open);
    }
    EXPECT_EQ(pending(orders.kitchenDelta(other)).size(), 1);
}

TEST_F(OrderKitchenTest, OnlyWhatTheTicketCarriedCountsAsSent)
{
    orders.setItemNote(teaLine, u"Ít đá"_s);
    // The ticket is read, then the order changes while it prints.
    const KitchenDelta printed = orders.kitchenDelta(orderId);
    orders.setItemQuantity(latteLine, 3); // one more latte
    orders.setItemNote(teaLine, u"Không đá"_s); // the tea now wants no ice
    orders.markKitchenSent(orderId, KitchenSent::of(printed));

    // The third latte and the renoted tea are still to be sent; the tea printed under its old
    // note is taken back.
    EXPECT_EQ(pending(orders.kitchenDelta(orderId)),
        (QList<Pending> {{latteLine, 1, true}, {teaLine, 1, false}}));
    const KitchenDelta next = orders.kitchenDelta(orderId);
    ASSERT_EQ(next.cancels.size(), 1);
    EXPECT_EQ(next.cancels[0].note, u"Ít đá"_s);
    EXPECT_EQ(next.cancels[0].qty, 1);
}

TEST_F(OrderKitchenTest, UnitsCutOrRemovedWhilePrintingAreTakenBack)
{
    const KitchenDelta printed = orders.kitchenDelta(orderId); // 2 lattes, 1 tea
    orders.setItemQuantity(latteLine, 1);
    orders.setItemQuantity(teaLine, 0);
    orders.markKitchenSent(orderId, KitchenSent::of(printed));

    const KitchenDelta next = orders.kitchenDelta(orderId);
    EXPECT_TRUE(next.lines.isEmpty());
    EXPECT_EQ(cancelledQtys(next), (QList<qint64> {1, 1}));
    EXPECT_EQ(lines(orderId).first().kitchenSentQty, 1);

    // A cancellation logged while a ticket printed is not marked by that ticket.
    const KitchenDelta withCancels = orders.kitchenDelta(orderId);
    orders.addItem(orderId, latte, std::nullopt);
    sendTicket(orders);
    orders.setItemQuantity(latteLine, 0);
    orders.markKitchenSent(orderId, KitchenSent::of(withCancels));
    EXPECT_EQ(cancelledQtys(orders.kitchenDelta(orderId)), QList<qint64> {2});
}

TEST_F(OrderKitchenTest, VoidingAnOpenOrderTakesBackWhatTheKitchenHad)
{
    sendTicket(orders); // 2 lattes, 1 tea
    orders.setItemQuantity(teaLine, 0); // the tea taken back before, not printed yet
    orders.addItem(orderId, latte, std::nullopt); // a third latte the kitchen never had
    EXPECT_TRUE(orders.voidOpenOrder(orderId, u"Khách đổi ý"_s));

    // Only cancellations: what is still unsent is not to be made at all.
    const KitchenDelta delta = orders.kitchenDelta(orderId);
    EXPECT_TRUE(delta.lines.isEmpty());
    EXPECT_EQ(cancelledQtys(delta), (QList<qint64> {1, 2}));
    EXPECT_EQ(delta.cancels[1].productName, u"Latte"_s);
    EXPECT_TRUE(delta.sentBefore);
    sendTicket(internal);
    EXPECT_TRUE(internal.kitchenDelta(orderId).isEmpty());

    // An order the kitchen never had leaves nothing to tell; a paid order was served.
    const qint64 fresh = orders.createOrder();
    orders.addItem(fresh, latte, std::nullopt);
    EXPECT_FALSE(orders.voidOpenOrder(fresh, u"nhầm"_s));
    EXPECT_TRUE(cancels(fresh).isEmpty());
    const qint64 paid = orders.createOrder();
    orders.addItem(paid, latte, std::nullopt);
    internal.markKitchenSent(paid, KitchenSent::of(internal.kitchenDelta(paid)));
    orders.pay(paid, latte.priceVnd, PaymentMethod::cash);
    session.signIn(manager);
    orders.voidOrder(paid, u"trả lại"_s);
    EXPECT_TRUE(cancels(paid).isEmpty());
}

TEST_F(OrderKitchenTest, ATicketPrintingWhileTheOrderIsVoidedIsTakenBackWhole)
{
    const KitchenDelta printed = orders.kitchenDelta(orderId); // 2 lattes, 1 tea
    EXPECT_FALSE(orders.voidOpenOrder(orderId, u"Khách đi"_s));
    orders.markKitchenSent(orderId, KitchenSent::of(printed));

    EXPECT_EQ(cancelledQtys(orders.kitchenDelta(orderId)), (QList<qint64> {2, 1}));
    EXPECT_TRUE(orders.kitchenDelta(orderId).lines.isEmpty());
}

// The sales screen's reminder lists the day's orders whose kitchen has units to make or to take
// back, and nothing of another day's, whichever number that order was given (a till whose clock
// was a day behind numbers yesterday's order after today's).
TEST_F(OrderKitchenTest, TheRemindersListTheDaysOrdersWithSomethingNotTold)
{
    sendTicket(orders); // 2 lattes, 1 tea
    orders.setItemQuantity(latteLine, 3); // one latte more to make
    orders.setItemQuantity(teaLine, 0); // the tea to take back
    const qint64 neverSent = orders.createOrder();
    orders.addItem(neverSent, latte, std::nullopt); // not reminded: no ticket went yet

    const auto reminders = orders.watchKitchenPending();
    ASSERT_TRUE(waitFor([&] { return reminders->value().has_value(); }));
    EXPECT_EQ(counts(*reminders->value()),
        (QList<Counts> {{orderId, order(orderId).code, OrderStatus::open, 1, 1, true}}));

    sendTicket(orders);
    EXPECT_TRUE(waitFor([&] { return reminders->value()->isEmpty(); }));
}

// A send that started is remembered in the data, so an order whose first ticket never reached
// the kitchen (a printer off, the program stopped mid-send) is reminded of like one with
// additions: after a restart, once paid, until a ticket carries it or a person dismisses it.
TEST_F(OrderKitchenTest, AStartedFirstSendKeepsTheOrderPendingUntilCarriedOrDismissed)
{
    const auto pendingNow = [&](OrderRepository &store) {
        const auto reminders = store.watchKitchenPending();
        EXPECT_TRUE(waitFor([&] { return reminders->value().has_value(); }));
        return counts(reminders->value().value_or(QList<KitchenPending> {}));
    };
    const qint64 code = order(orderId).code;
    internal.markKitchenSendStarted(orderId); // the ticket was read; the printer never took it
    const QList<Counts> firstFailed {{orderId, code, OrderStatus::open, 3, 0, false}};
    EXPECT_EQ(pendingNow(orders), firstFailed);

    // Another store on the same file (the program started again), then a payment.
    OrderRepository afterRestart(StoreContext(db.db(), clock.clock(), session.actorFn()));
    EXPECT_EQ(pendingNow(afterRestart), firstFailed);
    orders.pay(orderId, order(orderId).totalVnd, PaymentMethod::card);
    EXPECT_EQ(pendingNow(afterRestart),
        (QList<Counts> {{orderId, code, OrderStatus::paid, 3, 0, false}}));

    // The ticket that carries it ends the reminder and its mark.
    sendTicket(internal);
    EXPECT_TRUE(pendingNow(orders).isEmpty());

    // A dismissal ends another's; voiding one leaves nothing to make, and its mark is let go
    // as other orders are marked.
    const qint64 dismissed = orders.createOrder();
    orders.addItem(dismissed, latte, std::nullopt);
    const qint64 voided = orders.createOrder();
    orders.addItem(voided, latte, std::nullopt);
    internal.markKitchenSendStarted(dismissed);
    internal.markKitchenSendStarted(voided);
    orders.voidOpenOrder(voided, u"Khách đi"_s);
    const auto reminders = orders.watchKitchenPending();
    ASSERT_TRUE(waitFor([&] { return reminders->value() && reminders->value()->size() == 1; }));
    EXPECT_EQ(reminders->value()->at(0).orderId, dismissed);
    orders.dismissKitchenPending(dismissed, reminders->value()->at(0).counted);
    EXPECT_TRUE(pendingNow(orders).isEmpty());
    EXPECT_TRUE(internal.kitchenDelta(dismissed).isEmpty());
    const auto marks = [&] {
        const auto &s = db->appSettings();
        return s.select().where(s.key.equals(u"kitchen_tried_orders"_s)).getSingle().value;
    };
    EXPECT_EQ(marks(), QString::number(voided));
    const qint64 next = orders.createOrder();
    orders.addItem(next, latte, std::nullopt);
    internal.markKitchenSendStarted(next);
    EXPECT_EQ(marks(), QString::number(next));
}

// A bar open past midnight, or a table left open overnight: what the kitchen is owed outlives
// the date. Every open order owes whatever its date, every order closed today owes, an order
// closed on an earlier day no longer does, and marking one order's send never ends another's.
TEST_F(OrderKitchenTest, WhatTheKitchenIsOwedOutlivesMidnight)
{
    const QDate day(2026, 12, 14);
    const auto at = [&](QDate date, int h, int m, int s = 0) { clock.set(QDateTime(date, QTime(h, m, s))); };
    const auto openWith = [&](int units) {
        const qint64 id = orders.createOrder();
        for (int i = 0; i < units; ++i)
            orders.addItem(id, latte, std::nullopt);
        return id;
    };
    const auto sendAll = [&](qint64 id) { internal.markKitchenSent(id, KitchenSent::of(internal.kitchenDelta(id))); };
    sendTicket(orders); // the fixture's order: everything sent, nothing owed

    at(day, 23, 40);
    const qint64 addedAfterMidnight = openWith(1);
    sendAll(addedAfterMidnight);
    at(day, 23, 45);
    const qint64 markedAfterMidnight = openWith(1);
    at(day, 23, 50);
    const qint64 failedFirst = openWith(1);
    internal.markKitchenSendStarted(failedFirst);
    at(day, 23, 55);
    const qint64 twoUnsent = openWith(1);
    sendAll(twoUnsent);
    orders.addItem(twoUnsent, latte, std::nullopt);
    orders.addItem(twoUnsent, latte, std::nullopt);
    const qint64 paidYesterday = openWith(1);
    internal.markKitchenSendStarted(paidYesterday);
    orders.pay(paidYesterday, order(paidYesterday).totalVnd, PaymentMethod::cash);
    const qint64 paidToday = openWith(2);
    internal.markKitchenSendStarted(paidToday);

    at(day.addDays(1), 0, 0, 18);
    orders.addItem(addedAfterMidnight, latte, std::nullopt);
    orders.pay(paidToday, order(paidToday).totalVnd, PaymentMethod::cash);
    at(day.addDays(1), 0, 5);
    const qint64 ofNewDay = openWith(1);
    internal.markKitchenSendStarted(ofNewDay);
    at(day.addDays(1), 0, 7);
    internal.markKitchenSendStarted(markedAfterMidnight);

    const auto reminders = orders.watchKitchenPending();
    ASSERT_TRUE(waitFor([&] { return reminders->value().has_value(); }));
    const auto codeOf = [&](qint64 id) { return order(id).code; };
    EXPECT_EQ(counts(*reminders->value()),
        (QList<Counts> {
            {addedAfterMidnight, codeOf(addedAfterMidnight), OrderStatus::open, 1, 0, true},
            {markedAfterMidnight, codeOf(markedAfterMidnight), OrderStatus::open, 1, 0, false},
            {failedFirst, codeOf(failedFirst), OrderStatus::open, 1, 0, false},
            {twoUnsent, codeOf(twoUnsent), OrderStatus::open, 2, 0, true},
            {paidToday, codeOf(paidToday), OrderStatus::paid, 2, 0, false},
            {ofNewDay, codeOf(ofNewDay), OrderStatus::open, 1, 0, false},
        }));

    // A ticket ends one debt and no other.
    sendAll(failedFirst);
    EXPECT_TRUE(waitFor([&] { return reminders->value() && reminders->value()->size() == 5; }));
    for (const KitchenPending &owed : *reminders->value())
        EXPECT_NE(owed.orderId, failedFirst);
}

// "Bỏ qua" marks as told what its reminder counted, as a printed ticket would: units added and
// take-backs logged after the reminder was read (on another machine) still wait.
TEST_F(OrderKitchenTest, ADismissalMarksOnlyWhatItsReminderShowed)
{
    sendTicket(orders); // 2 lattes, 1 tea
    orders.setItemQuantity(latteLine, 3); // one latte more, shown
    orders.setItemQuantity(teaLine, 0); // the tea taken back, shown
    const auto reminders = orders.watchKitchenPending();
    ASSERT_TRUE(waitFor([&] { return reminders->value() && reminders->value()->size() == 1; }));
    const KitchenPending shown = reminders->value()->first();
    EXPECT_EQ(shown.counted.lines.size(), 1);
    EXPECT_EQ(shown.counted.cancelIds.size(), 1);

    orders.setItemQuantity(latteLine, 5); // another machine adds two
    orders.setItemQuantity(latteLine, 4); // and takes one back: the kitchen had two
    orders.dismissKitchenPending(orderId, shown.counted);

    const KitchenDelta left = orders.kitchenDelta(orderId);
    EXPECT_EQ(pending(left), (QList<Pending> {{latteLine, 1, true}}));
    EXPECT_EQ(lines(orderId).first().kitchenSentQty, 3);
    EXPECT_TRUE(left.cancels.isEmpty()) << "the cut from 5 to 4 took nothing the kitchen had";
    const QList<Counts> stillPending {{orderId, order(orderId).code, OrderStatus::open, 1, 0, true}};
    EXPECT_TRUE(waitFor([&] { return counts(reminders->value().value_or(QList<KitchenPending> {})) == stillPending; }));
}

// The reminders are read again after every change to an order, on every machine: their
// orders, lines and take-backs come through indexes, never by walking a year of closed orders.
TEST(KitchenDebtsReads, TheOrdersThatMayOweComeThroughTheirIndexes)
{
    TracedDatabase traced;
    AppDatabase &db = traced.db();
    FakeClock clock;
    OrderRepository store(StoreContext::internal(db, clock.clock()));
    store.createOrder(); // one that may owe, so that its lines and take-backs are read too

    traced.takeStatements();
    KitchenDebts::owedAt(db, clock.now());
    const QStringList statements = traced.takeStatements();
    int ofOrders = 0;
    for (const QString &sql : std::as_const(statements)) {
        if (!sql.contains(u"\"orders\""_s))
            continue;
        ++ofOrders;
        const QString plan = queryPlan(db, sql);
        EXPECT_FALSE(plan.contains(u"SCAN orders"_s)) << sql.toStdString() << "\n"
                                                      << plan.toStdString();
        EXPECT_FALSE(plan.contains(u"SCAN order_items"_s)) << sql.toStdString() << "\n"
                                                           << plan.toStdString();
        // Searched by their terms: the orders voided today, not every void of the shop's life.
        if (plan.contains(u"MULTI-INDEX OR"_s)) {
            EXPECT_TRUE(plan.contains(u"(status=? AND voided_at>?)"_s)) << sql.toStdString() << "\n"
                                                                        << plan.toStdString();
        }
    }
    EXPECT_EQ(ofOrders, 3) << statements.join(u'\n').toStdString();
}
