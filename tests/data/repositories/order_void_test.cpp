/*
 * Exercises voiding an order through voidOrder and voidOpenOrder over a café with tracked stock.
 * The cases run from refusals, to who is recorded as the voider, to the fields and stock movements
 * a void leaves behind, and end with failures inside the transaction and the open-only variant.
 * Orders are built by the fixture's helpers, the session is switched to the person under test
 * where needed, and rows read beforehand are compared with rows read afterwards.
 */
#include "order_sale_fixture.h"
#include "support/case_names.h"

namespace {

const QString needsApproval = u"Hủy đơn đã thanh toán cần Quản lý hoặc Chủ duyệt bằng PIN."_s;

// ---- Refusals: each row breaks every rule after the one it expects.

struct VoidRefusalCase
{
    const char *name;
    bool signedIn;
    OrderStatus status;
    QString reason;
    std::optional<StaffRole> approver;
    QString message;
    bool asksApproval;
};

void PrintTo(const VoidRefusalCase &c, std::ostream *out)
{
    *out << c.name;
}

class VoidRefusal : public OrderSaleTest, public ::testing::WithParamInterface<VoidRefusalCase>
{
};

TEST_P(VoidRefusal, RefusesInOrderAndWritesNothing)
{
    const VoidRefusalCase &c = GetParam();
    const qint64 id = paidOrderOf85k();
    if (c.status != OrderStatus::paid)
        setStatus(id, c.status);
    const CafeOrder before = order(id);
    const QList<StockMovement> sold = movements();
    if (!c.signedIn)
        session.signOut();
    std::optional<Actor> approver;
    // otherCashier has a matching staff row but not the right. The forged approver pairs id 3 with
    // the owner role, while the staff row for id 3 says cashier.
    if (c.approver == StaffRole::cashier)
        approver = otherCashier;
    else if (c.approver == StaffRole::owner) // the owner's role claimed for the cashier's account
        approver = Actor(cashier.id(), owner.name(), StaffRole::owner);

    const auto call = [&] { orders.voidOrder(id, c.reason, approver, StockOnVoid::waste); };
    if (c.asksApproval)
        EXPECT_TRUE(asksForApproval(call, c.message));
    else
        EXPECT_EQ(refusalOf(call), c.message);
    EXPECT_EQ(order(id), before);
    EXPECT_EQ(movements(), sold);
    EXPECT_TRUE(auditRows().isEmpty());
}

// Taken in order, the rows fix the precedence: sign-in, then reason, then status, then approval. A
// signed-out call on a voided order with a blank reason must therefore report the missing sign-in.
// The reason made of spaces and a tab shows that whitespace counts as no reason.
INSTANTIATE_TEST_SUITE_P(Orders, VoidRefusal,
    ::testing::Values(VoidRefusalCase {"signed out", false, OrderStatus::voided, u" "_s,
                          std::nullopt, u"Vui lòng đăng nhập."_s, false},
        VoidRefusalCase {"blank reason", true, OrderStatus::voided, u" \t "_s, std::nullopt,
            u"Cần nhập lý do hủy."_s, false},
        VoidRefusalCase {"voided already", true, OrderStatus::voided, u"Khách đổi ý"_s,
            std::nullopt, u"Đơn đã bị hủy trước đó."_s, false},
        VoidRefusalCase {"paid, no approver", true, OrderStatus::paid, u"Khách đổi ý"_s,
            std::nullopt, needsApproval, true},
        VoidRefusalCase {"paid, approver without the right", true, OrderStatus::paid,
            u"Khách đổi ý"_s, StaffRole::cashier, needsApproval, true},
        VoidRefusalCase {"paid, a forged owner approver", true, OrderStatus::paid,
            u"Khách đổi ý"_s, StaffRole::owner, needsApproval, true}),
    PrintedCaseName());

// ---- Who voids, and what the audit row says

enum class Who { cashier, manager, owner, nobody };

// Names people by enum because the fixture's Actor members do not exist yet when the table is
// built; VoidBy::person resolves them inside the test.
struct VoiderCase
{
    const char *name;
    Who actor; // nobody: the internal store
    bool paid;
    Who approver;
    Who voider;
    QString auditDetail; // empty: no audit row
};

void PrintTo(const VoiderCase &c, std::ostream *out)
{
    *out << c.name;
}

class VoidBy : public OrderSaleTest, public ::testing::WithParamInterface<VoiderCase>
{
protected:
    std::optional<Actor> person(Who who) const
    {
        switch (who) {
        case Who::cashier:
            return cashier;
        case Who::manager:
            return manager;
        case Who::owner:
            return owner;
        case Who::nobody:
            break;
        }
        return std::nullopt;
    }
};

TEST_P(VoidBy, TheRightPersonAndAudits)
{
    const VoiderCase &c = GetParam();
    const qint64 id = c.paid ? paidOrderOf85k() : openOrderOf85k();
    if (c.actor != Who::nobody)
        session.signIn(*person(c.actor));
    // The internal store was built without the session's actor function, so it records no voider
    // although the cashier is still signed in to the session.
    OrderRepository &store = c.actor == Who::nobody ? internal : orders;

    store.voidOrder(id, u"  Khách đổi ý "_s, person(c.approver));

    const CafeOrder voided = order(id);
    EXPECT_EQ(voided.status, OrderStatus::voided);
    EXPECT_EQ(voided.voidReason, u"Khách đổi ý"_s);
    const std::optional<Actor> voider = person(c.voider);
    EXPECT_EQ(voided.voidedBy, voider ? std::optional(voider->id()) : std::nullopt);
    EXPECT_EQ(voided.voidedByName, voider ? std::optional(voider->name()) : std::nullopt);

    const QList<AuditLogData> rows = auditRows();
    if (c.auditDetail.isEmpty()) {
        EXPECT_TRUE(rows.isEmpty());
        return;
    }
    // Stops here on a wrong count, because rows[0] is read next. A case with an audit detail must
    // also name a voider, since voider is dereferenced below.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].action, u"order_voided"_s);
    EXPECT_EQ(rows[0].actorId, voider->id());
    EXPECT_EQ(rows[0].targetType, u"order"_s);
    EXPECT_EQ(rows[0].targetId, QString::number(id));
    EXPECT_EQ(rows[0].detail, c.auditDetail);
}

// The amount is 35000 + 2 × 25000 = 85000, and the order is number 1 because the test's database
// starts without orders.
const QString paidDetail = u"Đơn #1 (2026-12-14), ĐÃ thanh toán, 85000 đ. Lý do: Khách đổi ý"_s;

INSTANTIATE_TEST_SUITE_P(Orders, VoidBy,
    ::testing::Values(
        VoiderCase {"open order by a cashier", Who::cashier, false, Who::nobody, Who::cashier,
            u"Đơn #1 (2026-12-14), chưa thanh toán, 85000 đ. Lý do: Khách đổi ý"_s},
        VoiderCase {"open order: the approver plays no part", Who::cashier, false, Who::manager,
            Who::cashier, u"Đơn #1 (2026-12-14), chưa thanh toán, 85000 đ. Lý do: Khách đổi ý"_s},
        VoiderCase {"paid order approved by a manager", Who::cashier, true, Who::manager,
            Who::manager, paidDetail + u". Người đề nghị: Lan"_s},
        VoiderCase {
            "paid order by a manager", Who::manager, true, Who::nobody, Who::manager, paidDetail},
        VoiderCase {"paid order by a manager: an approver is not needed", Who::manager, true,
            Who::owner, Who::manager, paidDetail},
        VoiderCase {
            "paid order on the internal store", Who::nobody, true, Who::nobody, Who::nobody, {}}),
    PrintedCaseName());

// ---- What the order keeps

TEST_F(OrderSaleTest, AVoidedPaidOrderKeepsItsPaymentAndItsShift)
{
    // The order is created and paid while this shift is open. The shift is then closed and another
    // opened, so a void that moved the order to the current shift would change shiftId and fail
    // the comparison.
    const qint64 paidShift = addShift(true);
    const qint64 id = paidOrderOf85k();
    db->shifts().update({.closedAt = clock.now()}, db->shifts().id.equals(paidShift));
    addShift(true);
    const CafeOrder paid = order(id);
    clock.advanceSeconds(3600);
    session.signIn(manager);
    const QString longReason = QString(500, u'r');

    orders.voidOrder(id, longReason);

    // Starts from the paid row and changes the five fields a void may write; comparing whole rows
    // proves that the payment and the shift stayed as they were.
    CafeOrder expected = paid;
    expected.status = OrderStatus::voided;
    expected.voidReason = longReason;
    expected.voidedAt = clock.now();
    expected.voidedBy = manager.id();
    expected.voidedByName = manager.name();
    EXPECT_EQ(order(id), expected);
}

TEST_F(OrderSaleTest, AVoidWithoutAShiftTakesTheOpenOne)
{
    const qint64 unshifted = openOrderOf85k();
    orders.voidOrder(unshifted, u"Nhầm đơn"_s);
    EXPECT_EQ(order(unshifted).shiftId, std::nullopt);

    const qint64 shift = addShift(true);
    const qint64 id = openOrderOf85k();
    orders.voidOrder(id, u"Nhầm đơn"_s);
    EXPECT_EQ(order(id).shiftId, shift);
}

// ---- The stock of a voided paid order

struct StockCase
{
    StockOnVoid stock;
    bool writtenOff;
};

void PrintTo(const StockCase &c, std::ostream *out)
{
    *out << (c.writtenOff ? "waste" : "restock");
}

class VoidStock : public OrderSaleTest, public ::testing::WithParamInterface<StockCase>
{
};

// Restocking must undo the sale completely, while wasting returns it and takes it out again, so
// the stock stays as sold. By the recipes the order uses 18 + 2 × 10 = 38 of coffee and 30 + 2 ×
// 40 = 110 of milk, which leaves 962 and 890 of the 1000 at the start.
TEST_P(VoidStock, ReturnsEachSaleAndWritesOffWhenMade)
{
    const StockCase &c = GetParam();
    const qint64 id = paidOrderOf85k();
    const QList<StockMovement> sales = movements();
    const StockBalance coffeeSold = balance(coffee);
    const StockBalance milkSold = balance(milk);
    // Moves the clock one day on, to check that returns carry the business date of the void and
    // not that of the sale.
    clock.advanceSeconds(86'400);
    session.signIn(manager);

    orders.voidOrder(id, u" Khách đổi ý "_s, std::nullopt, c.stock);

    const QList<StockMovement> after = movements().mid(sales.size());
    // Four sales give four rows when restocked and eight when wasted. The assertion also keeps the
    // next++ indexing below within the list.
    ASSERT_EQ(after.size(), sales.size() * (c.writtenOff ? 2 : 1));
    int next = 0;
    for (const StockMovement &sale : sales) {
        const StockMovement &back = after[next++];
        EXPECT_EQ(postedOf({back}),
            (QList<Posted> {
                {sale.ingredientId, StockKind::saleReturn, -sale.qty, -sale.valueVnd}}));
        EXPECT_EQ(back.reversesId, sale.id);
        EXPECT_EQ(back.orderId, id);
        EXPECT_EQ(back.productId, sale.productId);
        EXPECT_EQ(back.businessDate, u"2026-12-15"_s);
        EXPECT_EQ(back.createdBy, manager.id());
        if (!c.writtenOff)
            continue;
        const StockMovement &waste = after[next++];
        // The write-off repeats the sale's own signs and value, so it cancels the return exactly.
        EXPECT_EQ(postedOf({waste}),
            (QList<Posted> {{sale.ingredientId, StockKind::waste, sale.qty, sale.valueVnd}}));
        EXPECT_EQ(waste.note, u"Hủy đơn đã pha: Khách đổi ý"_s);
        EXPECT_EQ(waste.orderId, id);
    }
    // StockBalance includes value and average cost, so a restock has to restore all three numbers
    // of the opening stock.
    EXPECT_EQ(balance(coffee), c.writtenOff ? coffeeSold : coffeeAtStart);
    EXPECT_EQ(balance(milk), c.writtenOff ? milkSold : milkAtStart);
    expectStockMatchesLedger();
}

INSTANTIATE_TEST_SUITE_P(Orders, VoidStock,
    ::testing::Values(
        StockCase {StockOnVoid::restock, false}, StockCase {StockOnVoid::waste, true}),
    [](const auto &info) { return info.param.writtenOff ? "waste" : "restock"; });

TEST_F(OrderSaleTest, AVoidedOpenOrderTouchesNoStock)
{
    const qint64 id = paidOrderOf85k();
    const qint64 open = openOrderOf85k();
    // An open order has no sale of its own; another order's sales must stay untouched.
    orders.voidOrder(open, u"Nhầm đơn"_s, std::nullopt, StockOnVoid::waste);
    // Four rows: two products with two ingredients each from the paid order, and none from the
    // open one.
    EXPECT_EQ(movements().size(), 4);
    for (const StockMovement &m : movements())
        EXPECT_EQ(m.orderId, id);
}

TEST_F(OrderSaleTest, AFailingReturnStillVoidsAndLeavesTheSalesOpen)
{
    const qint64 id = paidOrderOf85k();
    const QList<StockMovement> sales = movements();
    const StockBalance milkSold = balance(milk);
    // Refuses only waste rows, so the first return is written before the failure and there is
    // something to undo.
    failStockMovements(u"ABORT"_s, u"NEW.kind = %1"_s.arg(int(StockKind::waste)));
    session.signIn(manager);

    orders.voidOrder(id, u"Khách đổi ý"_s, std::nullopt, StockOnVoid::waste);

    EXPECT_EQ(order(id).status, OrderStatus::voided);
    EXPECT_EQ(auditRows().size(), 1);
    EXPECT_EQ(movements(), sales) << "the returns before the failure are undone with it";
    EXPECT_EQ(balance(milk), milkSold);
}

TEST_F(OrderSaleTest, AVoidWhoseTransactionWasLostFails)
{
    const qint64 id = paidOrderOf85k();
    const CafeOrder paid = order(id);
    const QList<StockMovement> sales = movements();
    // The first movement the void writes ends the whole transaction. The store must then throw,
    // because the status change and the audit row are gone with it and reporting success would be
    // false.
    failStockMovements(u"ROLLBACK"_s);
    session.signIn(manager);

    EXPECT_THROW(orders.voidOrder(id, u"Khách đổi ý"_s), SqlError);

    EXPECT_EQ(order(id), paid);
    EXPECT_EQ(movements(), sales);
    EXPECT_TRUE(auditRows().isEmpty());
}

} // namespace

namespace {

// The cart's void: an order paid or voided elsewhere meanwhile is refused, not voided.
TEST_F(OrderSaleTest, TheCartsVoidTakesOnlyAnOrderStillOpen)
{
    // A manager can void a paid order through voidOrder without an approver, so the refusal here
    // comes from the order's status alone.
    session.signIn(manager);
    const qint64 paid = paidOrderOf85k();
    const CafeOrder before = order(paid);
    EXPECT_EQ(refusalOf([&] { orders.voidOpenOrder(paid, u"Khách đổi ý"_s); }),
        u"Đơn không còn ở trạng thái mở."_s);
    EXPECT_EQ(refusalOf([&] { orders.voidOpenOrder(paid, u"  "_s); }), u"Cần nhập lý do hủy."_s);
    EXPECT_EQ(order(paid), before);
    EXPECT_TRUE(auditRows().isEmpty());

    const qint64 open = openOrderOf85k();
    orders.voidOpenOrder(open, u" Khách đổi ý "_s);
    EXPECT_EQ(order(open).status, OrderStatus::voided);
    EXPECT_EQ(order(open).voidReason, u"Khách đổi ý"_s);
}

} // namespace
