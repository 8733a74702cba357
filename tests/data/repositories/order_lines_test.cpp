/*
 * Checks how the lines of an order change: adding, setting or shifting a quantity, changing a note
 * and removing. Each change has to keep three things in step: the line itself, the order's
 * subtotal and total, and the log of units the kitchen was sent but must no longer make. Most
 * tests build a line with a known quantity and sent count, make one change through the store, then
 * read lines, order and cancellations back from the database. Refused or failing calls are checked
 * the same way, since they must leave no partial write.
 */
#include "order_store_fixture.h"

#include "data/db/database_error.h"
#include "data/db/tables/data_errors.h"

#include <limits>

namespace {

const QString tooLarge = u"Số tiền quá lớn."_s;
const QString notOpen = u"Đơn không còn ở trạng thái mở."_s;

class OrderLinesTest : public OrderStoreTest
{
protected:
    OrderLinesTest()
        : orderId(orders.createOrder())
        , latte(addProduct(u"Latte"_s, 45000))
    { }

    // The line that addItem made or grew last.
    OrderItem lastLine() { return lines(orderId).last(); }
    // An open order's line of `qty` units of which `sent` went to the kitchen.
    OrderItem lineWith(qint64 qty, qint64 sent, const QString &note = {})
    {
        // Expects no plain latte on the order yet; otherwise this would grow that line instead of
        // starting one.
        orders.addItem(orderId, latte, std::nullopt);
        const qint64 id = lastLine().id;
        orders.setItemQuantity(id, qty);
        if (!note.isEmpty())
            orders.setItemNote(id, note);
        // Comes after the note, because changing the note of a line with sent units logs a
        // cancellation and sets its sent count back to 0.
        markSent(id, sent);
        return lines(orderId).last();
    }

    // Not const: one test puts a new order here for each of its cases, and the helpers above
    // follow it.
    qint64 orderId;
    Product latte;
};

} // namespace

// The second add matches the first in product, option, note and price, so it raises the quantity
// instead of inserting: 2 × 45.000 gives 90.000 on the line and on the order.
TEST_F(OrderLinesTest, AddItemGrowsTheIdenticalLineAndKeepsTotalsCurrent)
{
    orders.addItem(orderId, latte, std::nullopt);
    orders.addItem(orderId, latte, std::nullopt);
    ASSERT_EQ(lines(orderId).size(), 1);
    const OrderItem line = lastLine();
    EXPECT_EQ(line.productId, latte.id);
    EXPECT_EQ(line.productNameSnapshot, u"Latte"_s);
    EXPECT_EQ(line.optionSnapshot, std::nullopt);
    EXPECT_EQ(line.unitPriceVnd, 45000);
    EXPECT_EQ(line.quantity, 2);
    EXPECT_EQ(line.lineTotalVnd, 90000);
    EXPECT_EQ(line.note, std::nullopt);
    EXPECT_EQ(line.kitchenSentQty, 0);
    EXPECT_EQ(order(orderId).subtotalVnd, 90000);
    EXPECT_EQ(order(orderId).totalVnd, 90000);
}

TEST_F(OrderLinesTest, AddItemStartsANewLineWhenOptionNoteOrPriceDiffer)
{
    const ProductOption large = addOption(latte, u"Size L"_s, 10000);
    const ProductOption oat = addOption(latte, u"Sữa yến mạch"_s, 5000);
    orders.addItem(orderId, latte, large);
    orders.addItem(orderId, latte, oat);
    // Grows the first line to 2 although the oat milk line now stands behind it.
    orders.addItem(orderId, latte, large);
    orders.addItem(orderId, latte, std::nullopt);
    orders.setItemNote(lastLine().id, u"Ít đá"_s);
    orders.addItem(orderId, latte, std::nullopt); // the only plain line has a note
    // A copy in memory with the same product id. The new line takes name and price from the
    // Product passed in, while the earlier lines keep what they were sold under.
    Product repriced = latte;
    repriced.priceVnd = 50000;
    repriced.name = u"Latte mới"_s;
    orders.addItem(orderId, repriced, std::nullopt);

    struct Expected
    {
        std::optional<QString> option;
        std::optional<QString> note;
        qint64 unitPrice;
        qint64 qty;
        QString name;
    };
    const Expected expected[] = {
        {u"Size L"_s, std::nullopt, 55000, 2, u"Latte"_s},
        {u"Sữa yến mạch"_s, std::nullopt, 50000, 1, u"Latte"_s},
        {std::nullopt, u"Ít đá"_s, 45000, 1, u"Latte"_s},
        {std::nullopt, std::nullopt, 45000, 1, u"Latte"_s},
        {std::nullopt, std::nullopt, 50000, 1, u"Latte mới"_s},
    };
    const QList<OrderItem> rows = lines(orderId);
    ASSERT_EQ(rows.size(), std::size(expected));
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].optionSnapshot, expected[i].option);
        EXPECT_EQ(rows[i].note, expected[i].note);
        EXPECT_EQ(rows[i].unitPriceVnd, expected[i].unitPrice);
        EXPECT_EQ(rows[i].quantity, expected[i].qty);
        EXPECT_EQ(rows[i].lineTotalVnd, expected[i].unitPrice * expected[i].qty);
        EXPECT_EQ(rows[i].productNameSnapshot, expected[i].name);
    }
    EXPECT_EQ(order(orderId).subtotalVnd, 110000 + 50000 + 45000 + 45000 + 50000);
}

TEST_F(OrderLinesTest, AddItemGrowsThePlainLineWhereverItStands)
{
    const Product water = addProduct(u"Nước suối"_s, 10000);
    orders.addItem(orderId, latte, std::nullopt);
    orders.setItemNote(lastLine().id, u"Ít đá"_s);
    orders.addItem(orderId, water, std::nullopt);
    orders.addItem(orderId, latte, std::nullopt); // a plain line behind the noted one
    orders.addItem(orderId, latte, std::nullopt);
    // Grows the second line, so the search for a match is not limited to the last one.
    orders.addItem(orderId, water, std::nullopt);

    const QList<OrderItem> rows = lines(orderId);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].note, u"Ít đá"_s);
    EXPECT_EQ(rows[0].quantity, 1);
    EXPECT_EQ(rows[1].productId, water.id);
    EXPECT_EQ(rows[1].quantity, 2);
    EXPECT_EQ(rows[1].lineTotalVnd, 20000);
    EXPECT_EQ(rows[2].note, std::nullopt);
    EXPECT_EQ(rows[2].quantity, 2);
    EXPECT_EQ(rows[2].lineTotalVnd, 90000);
    EXPECT_EQ(order(orderId).subtotalVnd, 45000 + 20000 + 90000);
    EXPECT_EQ(order(orderId).totalVnd, 45000 + 20000 + 90000);
}

// Each write of addItem may travel without waiting for its answer; whichever of them fails,
// the whole call fails and leaves the order as it was.
TEST_F(OrderLinesTest, AFailingWriteUndoesTheWholeAddItem)
{
    const Product water = addProduct(u"Nước suối"_s, 10000);
    orders.addItem(orderId, latte, std::nullopt);
    struct Case
    {
        const char *name;
        // Names the write that has to fail, in the form of an SQL trigger event.
        QString event;
        Product product;
    };
    // The product picks the path: water has no line yet and is inserted, while latte already has
    // one and is updated.
    const Case cases[] = {
        {"the new line", u"INSERT ON order_items"_s, water},
        {"the grown line", u"UPDATE OF quantity ON order_items"_s, latte},
        {"the totals after a new line", u"UPDATE OF subtotal_vnd ON orders"_s, water},
        {"the totals after a grown line", u"UPDATE OF subtotal_vnd ON orders"_s, latte},
    };
    const QList<OrderItem> linesBefore = lines(orderId);
    const CafeOrder orderBefore = order(orderId);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        failWrites(c.event);
        EXPECT_THROW(orders.addItem(orderId, c.product, std::nullopt), SqlError);
        // Must come before the next case, or the earlier failure would still be active and hide
        // the write under test.
        stopFailingWrites();
        EXPECT_EQ(lines(orderId), linesBefore);
        EXPECT_EQ(order(orderId), orderBefore);
    }
    // The order is still usable, and a quantity of 2 shows that none of the failed calls was
    // counted.
    orders.addItem(orderId, latte, std::nullopt);
    EXPECT_EQ(lastLine().quantity, 2);
    EXPECT_EQ(order(orderId).subtotalVnd, 90000);
}

TEST_F(OrderLinesTest, UnitPriceIsPricePlusOptionClampedToZeroAndTwoToThe52)
{
    const qint64 cap = qint64(1) << 52;
    const qint64 maxInt = std::numeric_limits<qint64>::max();
    struct Case
    {
        qint64 price;
        qint64 delta;
        qint64 unitPrice;
    };
    const Case cases[] = {
        {20000, -5000, 15000},
        {20000, -25000, 0},
        {0, maxInt, cap},
        {maxInt, maxInt, cap}, // the sum overflows: still the cap
        {cap + 5, 0, cap},
        {cap, -1, cap - 1},
    };
    for (const Case &c : cases) {
        // A new order for each case, because the capped prices would add up: two of them make
        // 2^53, but a third passes the order limit of 10^16 and would be refused.
        const qint64 id = orders.createOrder();
        const Product product = addProduct(u"Món %1"_s.arg(c.price), c.price);
        orders.addItem(id, product, addOption(product, u"Tùy chọn"_s, c.delta));
        EXPECT_EQ(lines(id).first().unitPriceVnd, c.unitPrice) << c.price << " " << c.delta;
    }
}

TEST_F(OrderLinesTest, AmountsBeyondTheOrderLimitAreRefusedAndWriteNothing)
{
    const Product dear = addProduct(u"Tranh"_s, qint64(1) << 52);
    orders.addItem(orderId, dear, std::nullopt);
    orders.addItem(orderId, dear, std::nullopt); // 2^53, under 10^16
    const OrderItem line = lastLine();
    EXPECT_EQ(refusalOf([&] { orders.addItem(orderId, dear, std::nullopt); }), tooLarge);
    // 3000 × 2^52 does not fit in 64 bits, and the wrapped product would be negative, which a
    // plain comparison with the limit would let through. The refusal has to come without relying
    // on that product.
    EXPECT_EQ(refusalOf([&] { orders.setItemQuantity(line.id, 3000); }), tooLarge);
    EXPECT_EQ(
        refusalOf([&] { orders.setItemQuantity(line.id, std::numeric_limits<qint64>::max()); }),
        tooLarge);
    // Two lines under the limit whose sum is not.
    EXPECT_EQ(refusalOf([&] {
        orders.addItem(orderId, addProduct(u"Tranh 2"_s, qint64(1) << 52), std::nullopt);
    }),
        tooLarge);
    // The refused second product has left no line behind.
    EXPECT_EQ(lines(orderId).size(), 1);
    EXPECT_EQ(lastLine().quantity, 2);
    EXPECT_EQ(order(orderId).subtotalVnd, qint64(1) << 53);
}

TEST_F(OrderLinesTest, SetItemQuantityLogsWhatTheKitchenMustDrop)
{
    struct Case
    {
        qint64 qty;
        qint64 sent;
        qint64 newQty;
        qint64 keptQty; // 0: line deleted
        qint64 keptSent;
        qint64 cancelled; // 0: no cancellation
    };
    // Only sent units above the new quantity are cancelled. In the first row 3 of 5 were sent and
    // 2 stay, so 1 is cancelled and the sent count drops to 2. A negative quantity removes the
    // line just as 0 does.
    const Case cases[] = {
        {5, 3, 2, 2, 2, 1},
        {2, 2, 5, 5, 2, 0},
        {3, 3, 0, 0, 0, 3},
        {3, 3, -4, 0, 0, 3},
        {3, 0, 0, 0, 0, 0},
        {3, 1, 3, 3, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.qty << " sent " << c.sent << " to " << c.newQty);
        const OrderItem line = lineWith(c.qty, c.sent, u"Ít ngọt"_s);
        // Cancellations of earlier cases stay on the order, so only those logged after this point
        // are compared.
        const qsizetype cancelsBefore = cancels(orderId).size();
        // Moves time on after the line is made, so the cancellation's timestamp must be that of
        // the cut.
        clock.advanceSeconds(60);
        orders.setItemQuantity(line.id, c.newQty);

        const QList<OrderItem> rows = lines(orderId);
        if (c.keptQty == 0) {
            EXPECT_TRUE(rows.isEmpty());
        } else {
            ASSERT_EQ(rows.size(), 1);
            EXPECT_EQ(rows[0].quantity, c.keptQty);
            EXPECT_EQ(rows[0].lineTotalVnd, 45000 * c.keptQty);
            EXPECT_EQ(rows[0].kitchenSentQty, c.keptSent);
        }
        EXPECT_EQ(order(orderId).subtotalVnd, 45000 * c.keptQty);
        const QList<KitchenCancel> logged = cancels(orderId).mid(cancelsBefore);
        if (c.cancelled == 0) {
            EXPECT_TRUE(logged.isEmpty());
        } else {
            ASSERT_EQ(logged.size(), 1);
            EXPECT_EQ(logged[0].qty, c.cancelled);
            EXPECT_EQ(logged[0].productName, u"Latte"_s);
            EXPECT_EQ(logged[0].optionName, std::nullopt);
            EXPECT_EQ(logged[0].note, u"Ít ngọt"_s);
            EXPECT_EQ(logged[0].createdAt, clock.now());
            EXPECT_FALSE(logged[0].printed);
        }
        // Clears the line for the next case. It has a note, so the next plain add would not grow
        // it but stand beside it and break the check for a single row. Any cancellation logged
        // here falls before the next count.
        if (!rows.isEmpty())
            orders.setItemQuantity(rows[0].id, 0);
    }
}

TEST_F(OrderLinesTest, ACutThatPushesAFixedDiscountOverTheThresholdIsRolledBack)
{
    const OrderItem line = lineWith(2, 2);
    // A fixed discount this large is above the cashier's limit, so the manager has to give it.
    session.signIn(manager);
    orders.setDiscount(orderId, std::nullopt, 36000, 0, {}); // 20% of 90.000
    session.signIn(cashier);

    // With one unit the subtotal falls to 45.000, and the fixed 36.000 đ grows from 40% of the
    // order to 80%. The cashier did not touch the discount, but the cut raises its share.
    EXPECT_TRUE(asksForApproval([&] { orders.setItemQuantity(line.id, 1); },
        u"Bớt món làm giảm giá vượt 20%. Hãy bỏ giảm giá hoặc nhờ Quản lý/Chủ duyệt lại."_s));
    EXPECT_EQ(lastLine().quantity, 2);
    EXPECT_EQ(lastLine().kitchenSentQty, 2);
    // Both units had been sent, so the cut would have logged one cancellation; it has to be undone
    // together with the quantity.
    EXPECT_TRUE(cancels(orderId).isEmpty());
    EXPECT_EQ(order(orderId).totalVnd, 54000);

    // Three units make 135.000, where 36.000 đ is about 27%. That is still above 20%, but the
    // share is falling, so the cashier may do it.
    orders.setItemQuantity(line.id, 3); // adding lowers the share
    session.signIn(manager);
    EXPECT_NO_THROW(orders.setItemQuantity(line.id, 1));
}

TEST_F(OrderLinesTest, ACutUnderAPercentageDiscountPasses)
{
    const OrderItem line = lineWith(3, 0);
    session.signIn(manager);
    orders.setDiscount(orderId, std::nullopt, 0, 30, {});
    session.signIn(cashier);
    orders.setItemQuantity(line.id, 1);
    EXPECT_EQ(order(orderId).totalVnd, 31500);
}

TEST_F(OrderLinesTest, TheQuantityGuardUsesTheShopsProductWord)
{
    // A second store on the same database and session that differs in its label set, so it sees
    // the order made through the fixture's store.
    OrderRepository salon(StoreContext(db.db(), clock.clock(), session.actorFn(),
        [] { return LabelSet::fromTemplate(u"salon"); }));
    const OrderItem line = lineWith(2, 0);
    // The cashier is signed in here, so the manager is passed as approver.
    salon.setDiscount(orderId, manager, 36000, 0, {});
    EXPECT_TRUE(asksForApproval([&] { salon.setItemQuantity(line.id, 1); },
        u"Bớt dịch vụ làm giảm giá vượt 20%. Hãy bỏ giảm giá hoặc nhờ Quản lý/Chủ duyệt lại."_s));
}

TEST_F(OrderLinesTest, SetItemNoteResendsTheLineUnderItsNewNote)
{
    const OrderItem line = lineWith(3, 2, u"Ít đá"_s);
    orders.setItemNote(line.id, u"  Ít đá  "_s); // the same note after cleaning
    EXPECT_TRUE(cancels(orderId).isEmpty());
    EXPECT_EQ(lastLine().kitchenSentQty, 2);

    // Two of the three units were made under the old note, so those two are cancelled under it and
    // the sent count returns to 0: all three go to the kitchen again.
    orders.setItemNote(line.id, u"Không   đá"_s);
    const OrderItem renoted = lastLine();
    EXPECT_EQ(renoted.note, u"Không đá"_s);
    EXPECT_EQ(renoted.kitchenSentQty, 0);
    EXPECT_EQ(renoted.quantity, 3);
    ASSERT_EQ(cancels(orderId).size(), 1);
    EXPECT_EQ(cancels(orderId)[0].qty, 2);
    EXPECT_EQ(cancels(orderId)[0].note, u"Ít đá"_s);

    // A note of nothing but whitespace is stored as no note, not as an empty string.
    orders.setItemNote(line.id, u" \t "_s);
    EXPECT_EQ(lastLine().note, std::nullopt);
    EXPECT_EQ(cancels(orderId).size(), 1); // nothing was sent under "Không đá"
}

// The renoted line joins the one that already has that note, and the sibling's id survives. Its 2
// units and the 3 moved make 5, but only its own sent unit still counts. The 3 sent without a note
// are cancelled, which leaves 4 to send.
TEST_F(OrderLinesTest, ANoteThatMatchesASiblingMergesIntoIt)
{
    orders.addItem(orderId, latte, std::nullopt);
    const qint64 sibling = lastLine().id;
    orders.setItemQuantity(sibling, 2);
    orders.setItemNote(sibling, u"Ít đá"_s);
    markSent(sibling, 1);
    orders.addItem(orderId, latte, std::nullopt);
    const qint64 plain = lastLine().id;
    orders.setItemQuantity(plain, 3);
    markSent(plain, 3);

    // The double space shows that notes are compared after cleaning.
    orders.setItemNote(plain, u"Ít  đá"_s);
    const QList<OrderItem> rows = lines(orderId);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].id, sibling);
    EXPECT_EQ(rows[0].quantity, 5);
    EXPECT_EQ(rows[0].lineTotalVnd, 225000);
    EXPECT_EQ(rows[0].kitchenSentQty, 1);
    ASSERT_EQ(cancels(orderId).size(), 1);
    EXPECT_EQ(cancels(orderId)[0].qty, 3);
    EXPECT_EQ(cancels(orderId)[0].note, std::nullopt);
    EXPECT_EQ(order(orderId).subtotalVnd, 225000);
}

TEST_F(OrderLinesTest, LineChangesAreRefusedOnClosedOrdersAndWithoutSignIn)
{
    const OrderItem line = lineWith(2, 0);
    EXPECT_EQ(refusalOf([&] { orders.setItemNote(line.id, QString(101, u'n')); }),
        u"Ghi chú tối đa 100 ký tự."_s);
    // The note is tested before the line is read.
    EXPECT_EQ(refusalOf([&] { orders.setItemNote(999, QString(101, u'n')); }),
        u"Ghi chú tối đa 100 ký tự."_s);
    // With an acceptable note the call gets as far as reading the line, and a missing one is an
    // error here, unlike in changeItemQuantity and removeItem.
    EXPECT_THROW(orders.setItemNote(999, u"ok"_s), SingleRowError);
    EXPECT_THROW(orders.setItemQuantity(999, 1), SingleRowError);
    // Exactly 100 characters is still accepted.
    EXPECT_NO_THROW(orders.setItemNote(line.id, QString(100, u'n')));

    for (OrderStatus status : {OrderStatus::paid, OrderStatus::voided}) {
        setStatus(orderId, status);
        EXPECT_EQ(refusalOf([&] { orders.addItem(orderId, latte, std::nullopt); }), notOpen);
        EXPECT_EQ(refusalOf([&] { orders.setItemQuantity(line.id, 5); }), notOpen);
        EXPECT_EQ(refusalOf([&] { orders.setItemNote(line.id, u"x"_s); }), notOpen);
    }
    // Open again, so that the missing sign-in is the only reason left to refuse.
    setStatus(orderId, OrderStatus::open);
    session.signOut();
    EXPECT_EQ(
        refusalOf([&] { orders.addItem(orderId, latte, std::nullopt); }), u"Vui lòng đăng nhập."_s);
    // The line has had a note since the 100-character one was saved, so an add that got through
    // would stand last with quantity 1.
    EXPECT_EQ(lastLine().quantity, 2);
}

TEST_F(OrderLinesTest, RelativeChangesCountFromTheLineAsItStandsWhenTheyRun)
{
    struct Case
    {
        const char *name;
        qint64 qty;
        qint64 sent;
        QList<qint64> deltas; // applied one after the other, as queued taps run
        qint64 expectedQty; // 0: the line is gone
        QList<qint64> expectedCancels;
    };
    // In the third case 3 goes to 2 and then to 1, and each step takes back one sent unit. In the
    // fourth the first tap removes the line and logs its unit, and the other two find no line and
    // do nothing.
    const Case cases[] = {
        {"three taps on plus", 1, 0, {1, 1, 1}, 4, {}},
        {"plus then minus", 2, 0, {1, -1, -1}, 1, {}},
        {"minus below the units sent", 3, 3, {-1, -1}, 1, {1, 1}},
        {"minus past one removes the line once", 1, 1, {-1, -1, -1}, 0, {1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new order for each case, so that subtotal and cancellations start from nothing.
        orderId = orders.createOrder();
        const OrderItem line = lineWith(c.qty, c.sent);
        // Only the id of the line read earlier is used; each delta applies to the quantity stored
        // at that moment, so repeated taps add up instead of overwriting each other.
        for (qint64 delta : c.deltas)
            EXPECT_NO_THROW(orders.changeItemQuantity(line.id, delta));
        const QList<OrderItem> now = lines(orderId);
        EXPECT_EQ(now.isEmpty() ? 0 : now.first().quantity, c.expectedQty);
        EXPECT_EQ(order(orderId).subtotalVnd, c.expectedQty * latte.priceVnd);
        QList<qint64> logged;
        for (const KitchenCancel &cancel : cancels(orderId))
            logged.append(cancel.qty);
        EXPECT_EQ(logged, c.expectedCancels);
    }
}

TEST_F(OrderLinesTest, RemovingALineTwiceRemovesItOnceAndClosedOrdersRefuse)
{
    const OrderItem line = lineWith(2, 2);
    orders.removeItem(line.id);
    EXPECT_NO_THROW(orders.removeItem(line.id));
    // Adding to a removed line is ignored too and does not bring it back.
    EXPECT_NO_THROW(orders.changeItemQuantity(line.id, 1));
    EXPECT_TRUE(lines(orderId).isEmpty());
    // One cancellation for both calls: the second removal had nothing left to take back.
    ASSERT_EQ(cancels(orderId).size(), 1);
    EXPECT_EQ(cancels(orderId)[0].qty, 2);

    const OrderItem kept = lineWith(2, 0);
    // Adding this delta to the 2 units overflows 64 bits, and it must end in the same refusal as
    // any amount over the limit.
    EXPECT_EQ(refusalOf([&] { orders.changeItemQuantity(kept.id, std::numeric_limits<qint64>::max()); }),
        tooLarge);
    // The line still exists here, so closing the order gives a refusal, where a missing line was
    // silently ignored.
    setStatus(orderId, OrderStatus::paid);
    EXPECT_EQ(refusalOf([&] { orders.changeItemQuantity(kept.id, 1); }), notOpen);
    EXPECT_EQ(refusalOf([&] { orders.removeItem(kept.id); }), notOpen);
    EXPECT_EQ(lastLine().quantity, 2);
}
