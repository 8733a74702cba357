/*
 * Exercises taking payment on an order: which refusal comes first, which columns a payment fills,
 * and what it does to the shift link and the stock. Two parameterized suites run tables of
 * refusals and stored values, and the single tests change the clock, the tracking start, the
 * shifts or the database before paying. Payments go through orders as the signed-in cashier, or
 * through internal when no person is needed. The last tests separate a failure in the stock step,
 * which leaves the sale standing, from a failure of the order write or the loss of the
 * transaction, which must leave nothing paid.
 */
#include "order_sale_fixture.h"
#include "support/case_names.h"

#include "domain/money.h"

#include <functional>
#include <vector>

namespace {

// One character past the 40 that a detail may have, so this is the shortest plain detail that is
// refused; detail40 is the longest that is accepted.
const QString detail41 = QString(41, u'x');
const QString detail40 = QString(40, u'x');

// ---- Refusals: each row breaks every rule after the one it expects, so a check made out of
// order shows up as a different message.

enum class Given { openWithLines, openEmpty, paid, voided };

// One refused call to pay(). The message is compared in full, because it alone tells which check
// refused the payment.
struct PayRefusalCase
{
    const char *name;
    bool signedIn;
    Given order;
    qint64 shownTotal; // the order's is 85.000 đ
    PaymentMethod method;
    // Empty means that no amount was given, which counts as the exact total and so can never be
    // short.
    std::optional<qint64> cash;
    QString detail;
    QString message;
};

// GoogleTest finds this overload through the type of its argument, so a failing row prints its
// name instead of the raw bytes of the struct. It has to stay in the namespace of PayRefusalCase.
void PrintTo(const PayRefusalCase &c, std::ostream *out)
{
    *out << c.name;
}

class PayRefusal : public OrderSaleTest, public ::testing::WithParamInterface<PayRefusalCase>
{
};

TEST_P(PayRefusal, RefusesInOrderAndWritesNothing)
{
    const PayRefusalCase &c = GetParam();
    // The status is forced only after the lines are in, so the paid and voided orders differ from
    // a payable one in their status alone.
    const qint64 id = c.order == Given::openEmpty ? orders.createOrder() : openOrderOf85k();
    if (c.order == Given::paid)
        setStatus(id, OrderStatus::paid);
    if (c.order == Given::voided)
        setStatus(id, OrderStatus::voided);
    // Taken after the status was forced and before signing out, so the comparison below covers
    // just what the refused payment might have written.
    const CafeOrder before = order(id);
    if (!c.signedIn)
        session.signOut();

    EXPECT_EQ(
        refusalOf([&] { orders.pay(id, c.shownTotal, c.method, c.cash, c.detail); }), c.message);
    EXPECT_EQ(order(id), before);
    EXPECT_TRUE(movements().isEmpty());
}

// The checks run as sign-in, open status, lines, total, cash, detail. The empty order gets cash -1
// because its total is 0, and a cash of 0 would not be short. Cash of 84'999 covers the shown
// 84'000 but not the real 85'000, so only the total check coming first gives the expected message.
// A cash of 0 does not matter for transfer and card. The last row is 42 characters once its outer
// blanks are gone: 40 + a space + y.
INSTANTIATE_TEST_SUITE_P(Orders, PayRefusal,
    ::testing::Values(PayRefusalCase {"signed out", false, Given::paid, 1, PaymentMethod::cash, 1,
                          detail41, u"Vui lòng đăng nhập."_s},
        PayRefusalCase {"paid already", true, Given::paid, 1, PaymentMethod::cash, 1, detail41,
            u"Đơn không còn ở trạng thái mở."_s},
        PayRefusalCase {"voided", true, Given::voided, 1, PaymentMethod::cash, 1, detail41,
            u"Đơn không còn ở trạng thái mở."_s},
        PayRefusalCase {"no line", true, Given::openEmpty, 1, PaymentMethod::cash, -1, detail41,
            u"Đơn chưa có món nào."_s},
        PayRefusalCase {"another total shown", true, Given::openWithLines, 84'000,
            PaymentMethod::cash, 84'999, detail41,
            u"Tổng cộng của đơn vừa đổi thành "_s + money(85'000)
                + u", hãy xem lại rồi xác nhận thanh toán."_s},
        PayRefusalCase {"cash short", true, Given::openWithLines, 85'000, PaymentMethod::cash,
            84'999, detail41, u"Tiền khách đưa chưa đủ."_s},
        PayRefusalCase {"detail long", true, Given::openWithLines, 85'000, PaymentMethod::cash,
            std::nullopt, detail41, u"Chi tiết thanh toán tối đa 40 ký tự."_s},
        PayRefusalCase {"transfer detail long", true, Given::openWithLines, 85'000,
            PaymentMethod::transfer, 0, detail41, u"Chi tiết thanh toán tối đa 40 ký tự."_s},
        PayRefusalCase {"card detail long after cleaning", true, Given::openWithLines, 85'000,
            PaymentMethod::card, 0, u"  "_s + detail40 + u" y  "_s,
            u"Chi tiết thanh toán tối đa 40 ký tự."_s}),
    PrintedCaseName());

TEST_F(OrderSaleTest, NoLineRefusalUsesTheShopsWordForProduct)
{
    // The refusal takes its noun from the labels of the store, so this test needs a store of its
    // own with a different word; the other tests see "món" in the same sentence.
    const LabelSet words = LabelSet::fromTemplate(u"cafe", {{LabelKey::product, u"Sản phẩm"_s}});
    OrderRepository shop(
        StoreContext(db.db(), clock.clock(), session.actorFn(), [words] { return words; }));
    // The order has no lines and its total is 0, so the shown total of 0 agrees and the missing
    // line is all that is left to refuse.
    const qint64 id = shop.createOrder();
    EXPECT_EQ(
        refusalOf([&] { shop.pay(id, 0, PaymentMethod::cash); }), u"Đơn chưa có sản phẩm nào."_s);
}

// ---- What each method stores

struct PayCase
{
    const char *name;
    PaymentMethod method;
    // What the caller passes in, as opposed to storedCash, which is what the order must hold
    // afterwards. The two differ when the amount is left out or the method is not cash.
    std::optional<qint64> cash;
    std::optional<QString> detail;
    // The return value of pay(): cash received less the total, and 0 for the methods that take no
    // cash.
    qint64 change;
    std::optional<qint64> storedCash;
    std::optional<QString> storedDetail;
};

void PrintTo(const PayCase &c, std::ostream *out)
{
    *out << c.name;
}

class PayStores : public OrderSaleTest, public ::testing::WithParamInterface<PayCase>
{
};

TEST_P(PayStores, TheMethodsColumnsAndReturnsTheChange)
{
    const PayCase &c = GetParam();
    const qint64 id = openOrderOf85k();
    const CafeOrder before = order(id);
    // Moves the clock ten minutes past the opening, so a paidAt copied from the creation time
    // would not match.
    clock.advanceSeconds(600);

    EXPECT_EQ(orders.pay(id, 85'000, c.method, c.cash, c.detail), c.change);

    // Starting from the order as it was and changing only the payment fields makes the comparison
    // cover the other fields too: a payment that touched one of them would fail here.
    CafeOrder expected = before;
    expected.status = OrderStatus::paid;
    expected.paidAt = clock.now();
    expected.paymentMethod = c.method;
    expected.cashReceivedVnd = c.storedCash;
    expected.paymentDetail = c.storedDetail;
    expected.paidBy = cashier.id();
    expected.paidByName = cashier.name();
    EXPECT_EQ(order(id), expected);
    EXPECT_TRUE(auditRows().isEmpty()) << "a payment writes no audit row";
}

// Only cash keeps an amount: 100'000 for a total of 85'000 stores 100'000 and returns 15'000,
// while the same 100'000 on a transfer or card is dropped and returns 0. Of the methods here, card
// and other keep the detail. Cleaning trims the ends and folds inner blanks, tabs included, into
// one space, and a detail that is blank after that is stored as null, not as an empty string. The
// last row shows that exactly 40 is still allowed.
INSTANTIATE_TEST_SUITE_P(Orders, PayStores,
    ::testing::Values(PayCase {"cash without amount counts as the total", PaymentMethod::cash,
                          std::nullopt, std::nullopt, 0, 85'000, std::nullopt},
        PayCase {"cash with change, detail not kept", PaymentMethod::cash, 100'000, u"tiền lẻ"_s,
            15'000, 100'000, std::nullopt},
        PayCase {"cash exact", PaymentMethod::cash, 85'000, std::nullopt, 0, 85'000, std::nullopt},
        PayCase {"transfer keeps neither", PaymentMethod::transfer, 100'000, u"MB 0123"_s, 0,
            std::nullopt, std::nullopt},
        PayCase {"card keeps the cleaned detail", PaymentMethod::card, 100'000,
            u"  VISA \t 1234  "_s, 0, std::nullopt, u"VISA 1234"_s},
        PayCase {"e-wallet with a blank detail keeps none", PaymentMethod::ewallet, std::nullopt,
            u"   "_s, 0, std::nullopt, std::nullopt},
        PayCase {"other at the 40-unit limit", PaymentMethod::other, std::nullopt, detail40, 0,
            std::nullopt, detail40}),
    PrintedCaseName());

// The total the cashier confirmed travels with the payment: an order changed after it was
// shown (a line added on another till, a discount) refuses it and names the total it has now;
// confirming that total pays.
TEST_F(OrderSaleTest, APaymentForATotalTheOrderNoLongerHasIsRefusedWithTheNewTotal)
{
    // Two different ways for the total to move after it was shown; both have to be caught by
    // comparing totals, not by watching for one kind of edit.
    const std::vector<std::pair<const char *, std::function<void(qint64)>>> changes {
        {"a line added", [&](qint64 id) { orders.addItem(id, latte, std::nullopt); }},
        {"a discount", [&](qint64 id) { internal.setDiscount(id, std::nullopt, 5'000, 0, {}); }},
    };
    for (const auto &[name, change] : changes) {
        SCOPED_TRACE(name);
        const qint64 id = openOrderOf85k();
        change(id);
        const CafeOrder before = order(id);
        const auto movementsBefore = movements().size();
        // If the change left the total at 85'000, the payment below would rightly succeed and the
        // test would prove nothing.
        ASSERT_NE(before.totalVnd, 85'000);

        // Stays empty when pay() does not throw OrderTotalChanged, so the comparison after the try
        // block also catches a payment that was wrongly accepted.
        std::optional<qint64> reportedTotal;
        try {
            // The cash is well above the old total, so the refusal cannot be about the amount
            // handed over.
            orders.pay(id, 85'000, PaymentMethod::cash, 200'000);
        } catch (const OrderTotalChanged &refusal) {
            reportedTotal = refusal.totalVnd();
            EXPECT_EQ(refusal.message(), u"Tổng cộng của đơn vừa đổi thành "_s
                    + money(before.totalVnd) + u", hãy xem lại rồi xác nhận thanh toán."_s);
        }
        EXPECT_EQ(reportedTotal, before.totalVnd);
        EXPECT_EQ(order(id), before) << "nothing is paid for the old total";
        EXPECT_EQ(movements().size(), movementsBefore);

        // The refusal left the order open, so the same order can be paid at once with the total
        // that was reported.
        EXPECT_EQ(orders.pay(id, before.totalVnd, PaymentMethod::cash, 200'000),
            200'000 - before.totalVnd);
        EXPECT_EQ(order(id).status, OrderStatus::paid);
    }
}

TEST_F(OrderSaleTest, AFullyDiscountedOrderPaysInCashWithNoChange)
{
    const qint64 id = openOrderOf85k();
    // A discount of 100 percent brings the total to 0, which is a valid amount to pay.
    internal.setDiscount(id, std::nullopt, 0, 100, {});
    EXPECT_EQ(orders.pay(id, 0, PaymentMethod::cash), 0);
    // The omitted cash counts as the total, so a real 0 is stored, not null.
    EXPECT_EQ(order(id).cashReceivedVnd, 0);
    EXPECT_EQ(order(id).totalVnd, 0);
}

TEST_F(OrderSaleTest, TheInternalStorePaysWithoutAPerson)
{
    // The sign-out comes first, so creating the order, adding the line and paying all run without
    // a person.
    session.signOut();
    const qint64 id = internal.createOrder();
    internal.addItem(id, water, std::nullopt);
    EXPECT_EQ(internal.pay(id, water.priceVnd, PaymentMethod::transfer), 0);
    EXPECT_EQ(order(id).status, OrderStatus::paid);
    // With nobody signed in, both the id and the name stay null; no placeholder takes their place.
    EXPECT_EQ(order(id).paidBy, std::nullopt);
    EXPECT_EQ(order(id).paidByName, std::nullopt);
}

TEST_F(OrderSaleTest, PaymentIsTiedToTheOpenShiftWithTheHighestId)
{
    const qint64 unshifted = openOrderOf85k();
    orders.pay(unshifted, 85'000, PaymentMethod::cash);
    // Checked before any shift exists: a payment needs no open shift and simply stays without one.
    EXPECT_EQ(order(unshifted).shiftId, std::nullopt);

    addShift(true);
    const qint64 latest = addShift(true);
    // A closed shift added last, so that picking the newest shift without looking at whether it is
    // open would give the wrong one.
    addShift(false);
    const qint64 shifted = openOrderOf85k();
    orders.pay(shifted, 85'000, PaymentMethod::cash);
    EXPECT_EQ(order(shifted).shiftId, latest);
}

// ---- The stock side of a payment

TEST_F(OrderSaleTest, PaymentDeductsTheRecipesAtTheMovingAverage)
{
    const qint64 id = paidOrderOf85k();

    // Each line takes its share of the value the earlier postings left.
    EXPECT_EQ(postedOf(movements()),
        (QList<Posted> {
            {coffee, StockKind::sale, -18, -900}, // 18 × 50 đ
            {milk, StockKind::sale, -30, -900}, // 30 × 30 đ
            {coffee, StockKind::sale, -20, -1'000}, // 20 of 982 g worth 49.100 đ
            {milk, StockKind::sale, -80, -2'400}, // 80 of 970 ml worth 29.100 đ
        }));
    // Collected apart from the quantities to show that each movement names the product sold, with
    // one row per ingredient of each line and no merging across lines.
    QList<std::optional<qint64>> products;
    for (const StockMovement &m : movements()) {
        products.append(m.productId);
        EXPECT_EQ(m.orderId, id);
        EXPECT_EQ(m.businessDate, u"2026-12-14"_s);
        // The stock rows and the order carry the same instant, so one reading of the time has to
        // serve both.
        EXPECT_EQ(m.createdAt, order(id).paidAt);
        EXPECT_EQ(m.createdBy, cashier.id());
        EXPECT_EQ(m.createdByName, cashier.name());
    }
    EXPECT_EQ(products, (QList<std::optional<qint64>> {latte.id, latte.id, bacXiu.id, bacXiu.id}));
    // 1'000 g worth 50.000 đ less 18 and 20 g leaves 962 g worth 48.100 đ. The third number is the
    // average in thousandths of a đồng: 48'100 / 962 = 50 đ, held as 50'000.
    EXPECT_EQ(balance(coffee), (StockBalance {962, 48'100, 50'000}));
    EXPECT_EQ(balance(milk), (StockBalance {890, 26'700, 30'000}));
    expectStockMatchesLedger();
}

TEST_F(OrderSaleTest, DeductionFollowsTheOrderStoresClock)
{
    // Far from the machine's own date: only the store's clock can make this a tracked day.
    clock.set(QDateTime(QDate(2031, 3, 5), QTime(23, 59, 30)));
    // Tracking starts on the day of the payment itself, so this also shows that the starting day
    // counts as tracked.
    startTracking(u"2031-03-05"_s);
    const qint64 id = paidOrderOf85k();
    // An assertion that stops the test, because first() on an empty list is not allowed.
    ASSERT_EQ(movements().size(), 4);
    EXPECT_EQ(movements().first().businessDate, u"2031-03-05"_s);
    EXPECT_EQ(movements().first().createdAt, order(id).paidAt);
}

TEST_F(OrderSaleTest, NothingIsDeductedBeforeTheTrackingStart)
{
    // The clock stands at 14 December, one day short of the start, so the sale is stored and the
    // stock is left alone.
    startTracking(u"2026-12-15"_s);
    const qint64 id = paidOrderOf85k();
    EXPECT_EQ(order(id).status, OrderStatus::paid);
    EXPECT_TRUE(movements().isEmpty());
}

TEST_F(OrderSaleTest, DeductionCommitsOrRollsBackWithThePayment)
{
    const qint64 id = openOrderOf85k();
    // pay() has already returned when the outer work throws, so its changes must belong to the
    // enclosing transaction and not be committed on their own.
    EXPECT_THROW(db->transaction([&] {
        orders.pay(id, 85'000, PaymentMethod::cash);
        throw std::runtime_error("the enclosing work failed");
    }),
        std::runtime_error);
    EXPECT_EQ(order(id).status, OrderStatus::open);
    EXPECT_TRUE(movements().isEmpty());
    EXPECT_EQ(balance(coffee), coffeeAtStart);
}

// A failure inside the deduction costs the shop neither the sale nor a half-posted stock.
TEST_F(OrderSaleTest, AFailingDeductionStillPaysAndLeavesNoStockRows)
{
    // The milk of the first line fails after its coffee was already posted.
    failStockMovements(u"ABORT"_s, u"NEW.ingredient_id = %1"_s.arg(milk));
    // Opening an order posts no stock, so the failure set up above is first met inside the
    // payment.
    const qint64 id = openOrderOf85k();

    // The caller gets the normal change of 100'000 - 85'000; the failed deduction is not passed on
    // as an exception.
    EXPECT_EQ(orders.pay(id, 85'000, PaymentMethod::cash, 100'000), 15'000);

    EXPECT_EQ(order(id).status, OrderStatus::paid);
    EXPECT_EQ(order(id).cashReceivedVnd, 100'000);
    EXPECT_TRUE(movements().isEmpty());
    // ABORT undoes only the failing statement and leaves the transaction running. The coffee
    // posted just before it therefore has to be taken back separately, while the order's payment
    // stays.
    EXPECT_EQ(balance(coffee), coffeeAtStart);
    EXPECT_EQ(balance(milk), milkAtStart);
}

// The stock step's read travels with the order's; when it alone fails, the sale stands
// without its stock, as when the step itself fails.
TEST_F(OrderSaleTest, AFailingStockReadStillPays)
{
    const qint64 id = openOrderOf85k();
    // Dropped only after the order has its lines, so that the payment is the first to miss the
    // table.
    db.hostSql(u"DROP TABLE option_recipe_lines"_s);

    EXPECT_EQ(orders.pay(id, 85'000, PaymentMethod::cash, 100'000), 15'000);

    EXPECT_EQ(order(id).status, OrderStatus::paid);
    EXPECT_TRUE(movements().isEmpty());
    EXPECT_EQ(balance(coffee), coffeeAtStart);
}

// The payment's own write may travel without waiting for its answer: when it fails, the
// payment fails whole, stock included, and is not reported as done.
TEST_F(OrderSaleTest, APaymentWhoseOrderWriteFailsLeavesNothingPaid)
{
    const qint64 id = openOrderOf85k();
    const CafeOrder before = order(id);
    // Set after the order was opened; from here on a write to the status column fails, which is
    // the one write a payment cannot do without.
    failWrites(u"UPDATE OF status ON orders"_s);

    EXPECT_THROW(orders.pay(id, 85'000, PaymentMethod::cash, 100'000), SqlError);

    EXPECT_EQ(order(id), before);
    EXPECT_TRUE(movements().isEmpty());
    EXPECT_EQ(balance(coffee), coffeeAtStart);
    EXPECT_EQ(balance(milk), milkAtStart);
    stopFailingWrites();
    // The same payment goes through once writes work again, and four movements, not more, show
    // that the failed try left none behind.
    EXPECT_EQ(orders.pay(id, 85'000, PaymentMethod::cash, 100'000), 15'000);
    EXPECT_EQ(movements().size(), 4);
}

// A disk that fills up or fails mid-payment makes SQLite roll the whole transaction back: the
// payment must then fail rather than report a sale that was never stored.
TEST_F(OrderSaleTest, APaymentWhoseTransactionWasLostFails)
{
    // Unlike ABORT, ROLLBACK ends the whole transaction, so the order's own write is gone as well
    // and the failure cannot be passed over as a stock problem.
    failStockMovements(u"ROLLBACK"_s);
    const qint64 id = openOrderOf85k();
    const CafeOrder before = order(id);

    try {
        orders.pay(id, 85'000, PaymentMethod::cash, 100'000);
        // Reached only when pay() returns normally. EXPECT_THROW would not do here, since the
        // caught error must also say that the transaction was lost.
        ADD_FAILURE() << "the payment claimed success";
    } catch (const SqlError &e) {
        EXPECT_TRUE(e.transactionLost());
    }
    EXPECT_EQ(order(id), before);
    EXPECT_TRUE(movements().isEmpty());
    EXPECT_EQ(balance(coffee), coffeeAtStart);

    // The connection is whole again afterwards.
    stopFailingStockMovements();
    EXPECT_EQ(orders.pay(id, 85'000, PaymentMethod::cash, 100'000), 15'000);
    EXPECT_EQ(movements().size(), 4);
}

} // namespace
