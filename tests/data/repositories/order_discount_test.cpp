/*
 * Checks how setting a discount on an order behaves: when the cashier must bring an approver,
 * whose approval counts, what the audit log keeps, and in which order bad input is refused. The
 * tests share one fixture order and act through a store that follows the signed-in account, so
 * signing someone else in changes whose rights apply to the next call. The limit compares the
 * whole discount, fixed and percentage parts together, as a rounded share of the order. Results
 * are read back from the database after the call, so a refusal must also leave the stored order
 * untouched.
 */
#include "order_store_fixture.h"
#include "data/repositories/settings_repository.h"
#include "support/case_names.h"

namespace {

const QString needsApprovalAbove20 = u"Giảm giá trên 20% cần Quản lý hoặc Chủ duyệt bằng PIN."_s;

// An open order of one line at 100.000 đ, opened by the signed-in cashier.
class OrderDiscountTest : public OrderStoreTest
{
protected:
    // With a subtotal of 100.000 đ, each 1.000 đ of fixed discount is one percent.
    OrderDiscountTest()
    {
        orderId = orders.createOrder();
        orders.addItem(orderId, addProduct(u"Bạc xỉu"_s, 100000), std::nullopt);
    }

    qint64 orderId = 0;
};

// forgedOwner: an owner's role claimed for the cashier's own account; departedManager: a
// manager whose account was deactivated.
enum class Approver { none, manager, cashier, forgedOwner, departedManager };

// The audited percentage is the combined, rounded share, not a copy of the percent field: a fixed
// 20.500 đ with 0 percent is audited as 21.
struct ThresholdCase
{
    qint64 percent;
    qint64 fixed;
    Approver approver;
    bool passes;
    qint64 auditedPercent; // 0: no audit row
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ThresholdCase.
void PrintTo(const ThresholdCase &c, std::ostream *out)
{
    // Indexed by the enum's value, so the names must keep the order of Approver.
    const char *const approvers[] = {"none", "manager", "cashier", "forgedOwner", "departedManager"};
    *out << c.percent << "pct plus " << c.fixed << " approver " << approvers[int(c.approver)];
}

class OrderDiscountThreshold : public OrderDiscountTest,
                               public ::testing::WithParamInterface<ThresholdCase>
{
};

} // namespace

TEST_P(OrderDiscountThreshold, CashierNeedsAnApproverAboveTheThreshold)
{
    const ThresholdCase c = GetParam();
    std::optional<Actor> approver;
    if (c.approver == Approver::manager)
        approver = manager;
    else if (c.approver == Approver::cashier)
        approver = otherCashier;
    else if (c.approver == Approver::forgedOwner)
        approver = Actor(cashier.id(), owner.name(), StaffRole::owner);
    else if (c.approver == Approver::departedManager) {
        approver = manager;
        // Only the stored account changes; the Actor passed in still says manager. The case can be
        // refused only if the account's current state is looked up.
        db->staffUsers().update({.isActive = false}, db->staffUsers().id.equals(manager.id()));
    }

    // Takes the fixed amount before the percentage, the reverse of the fields in ThresholdCase.
    const auto call = [&] { orders.setDiscount(orderId, approver, c.fixed, c.percent, {}); };
    if (c.passes) {
        call();
        EXPECT_EQ(order(orderId).discountPercent, c.percent);
        EXPECT_EQ(order(orderId).discountVnd, c.fixed);
    } else {
        EXPECT_TRUE(asksForApproval(call, needsApprovalAbove20));
        EXPECT_EQ(order(orderId).discountPercent, 0);
        EXPECT_EQ(order(orderId).totalVnd, 100000);
    }

    const QList<AuditLogData> rows = auditRows();
    if (c.auditedPercent == 0) {
        EXPECT_TRUE(rows.isEmpty());
        return;
    }
    // Asserted rather than expected, because the lines below index the first row.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].action, u"discount_approved"_s);
    // The row belongs to the approver, while the seller is named in the detail text.
    EXPECT_EQ(rows[0].actorId, manager.id());
    EXPECT_EQ(rows[0].targetType, u"order"_s);
    EXPECT_EQ(rows[0].targetId, QString::number(orderId));
    EXPECT_EQ(
        rows[0].detail, u"Đơn #1 (2026-12-14): giảm %1%, người bán: Lan"_s.arg(c.auditedPercent));
}

// The limit itself is allowed: 20 passes without an approver and 21 does not.
INSTANTIATE_TEST_SUITE_P(Orders, OrderDiscountThreshold,
    ::testing::Values(ThresholdCase {20, 0, Approver::none, true, 0},
        ThresholdCase {21, 0, Approver::none, false, 0},
        ThresholdCase {21, 0, Approver::manager, true, 21},
        ThresholdCase {21, 0, Approver::cashier, false, 0},
        ThresholdCase {100, 0, Approver::forgedOwner, false, 0},
        ThresholdCase {21, 0, Approver::departedManager, false, 0},
        // 20.4% rounds to 20, 20.5% to 21.
        ThresholdCase {0, 20400, Approver::none, true, 0},
        ThresholdCase {0, 20500, Approver::none, false, 0},
        ThresholdCase {0, 20500, Approver::manager, true, 21},
        // 10% leaves 90.000; 11.000 more makes 21%.
        ThresholdCase {10, 11000, Approver::none, false, 0},
        // An approver who is not needed leaves no trace.
        ThresholdCase {15, 0, Approver::manager, true, 0}),
    PrintedCaseName());

TEST_F(OrderDiscountTest, RolesThatMayGiveAnyDiscountNeedNoApproval)
{
    for (const Actor &actor : {manager, owner}) {
        session.signIn(actor);
        orders.setDiscount(orderId, std::nullopt, 0, 50, {});
        EXPECT_EQ(order(orderId).totalVnd, 50000);
        // Back to zero, so that the owner's 50% is a real increase. Left in place, it would pass
        // merely as an unchanged discount.
        orders.setDiscount(orderId, std::nullopt, 0, 0, {});
    }
    session.signOut();
    // The internal store works with nobody signed in, where the ordinary one refuses.
    internal.setDiscount(orderId, std::nullopt, 0, 100, {});
    EXPECT_EQ(order(orderId).totalVnd, 0);
    EXPECT_TRUE(auditRows().isEmpty());
}

TEST_F(OrderDiscountTest, KeepingOrLoweringADiscountAboveTheThresholdNeedsNoApproval)
{
    session.signIn(manager);
    orders.setDiscount(orderId, std::nullopt, 0, 30, u"Khai trương"_s);
    session.signIn(cashier);
    orders.setDiscount(orderId, std::nullopt, 0, 30, u"Tri ân"_s);
    EXPECT_EQ(order(orderId).discountReason, u"Tri ân"_s);
    // The lowered value becomes the new base: 26 is under the earlier 30 but above the stored 25,
    // so it counts as growing and asks again.
    orders.setDiscount(orderId, std::nullopt, 0, 25, u"Tri ân"_s);
    EXPECT_EQ(order(orderId).totalVnd, 75000);
    EXPECT_TRUE(asksForApproval(
        [&] { orders.setDiscount(orderId, std::nullopt, 0, 26, {}); }, needsApprovalAbove20));
}

// Without a subtotal there is no share to hold against the limit, so the cashier needs no
// approver, and the fixed 50.000 đ does not push the total below zero.
TEST_F(OrderDiscountTest, AnOrderWithoutLinesTakesAnyDiscount)
{
    const qint64 empty = orders.createOrder();
    orders.setDiscount(empty, std::nullopt, 50000, 100, {});
    EXPECT_EQ(order(empty).discountPercent, 100);
    EXPECT_EQ(order(empty).totalVnd, 0);
}

TEST_F(OrderDiscountTest, TheThresholdIsReadAtEveryCheck)
{
    setThreshold(u"0"_s);
    EXPECT_TRUE(asksForApproval([&] { orders.setDiscount(orderId, std::nullopt, 0, 1, {}); },
        u"Giảm giá trên 0% cần Quản lý hoặc Chủ duyệt bằng PIN."_s));
    // 499 đ is 0.499%, which rounds to 0: not above a threshold of 0.
    EXPECT_NO_THROW(orders.setDiscount(orderId, std::nullopt, 499, 0, {}));
    setThreshold(u"50"_s);
    EXPECT_NO_THROW(orders.setDiscount(orderId, std::nullopt, 0, 50, {}));
    // An unreadable setting falls back to 20. The 50% already on the order may stay, but 51 grows
    // it and is refused with the message for 20.
    setThreshold(u"abc"_s);
    EXPECT_NO_THROW(orders.setDiscount(orderId, std::nullopt, 0, 50, {})); // not growing
    EXPECT_TRUE(asksForApproval(
        [&] { orders.setDiscount(orderId, std::nullopt, 0, 51, {}); }, needsApprovalAbove20));
}

// Out-of-range numbers are not clamped: 150 gives 20, not 100. Both ends of the range, 0 and 100,
// are valid settings.
TEST(OrderDiscountSetting, BadOrMissingValuesGiveTwenty)
{
    struct Case
    {
        std::optional<QString> stored;
        int percent;
    };
    const Case cases[] = {
        {std::nullopt, 20},
        {u"abc"_s, 20},
        {u"-5"_s, 20},
        {u"150"_s, 20},
        {u""_s, 20},
        {u"12.5"_s, 20},
        {u"0"_s, 0},
        {u"35"_s, 35},
        {u"100"_s, 100},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SettingsRepository::cashierDiscountMaxPercentOf(c.stored), c.percent)
            << c.stored.value_or(u"<none>"_s).toStdString();
}

TEST_F(OrderDiscountTest, RefusalsComeInOrderAndChangeNothing)
{
    const qint64 closed = orders.createOrder();
    setStatus(closed, OrderStatus::paid);
    struct Case
    {
        qint64 id;
        qint64 fixed;
        qint64 percent;
        QString reason;
        QString message;
    };
    const QString percentRange = u"Giảm giá % phải từ 0 đến 100."_s;
    const QString negative = u"Giảm giá không được âm."_s;
    // The first and third rows...
    const Case cases[] = {
        {orderId, 0, -1, {}, percentRange},
        {orderId, -1, 101, {}, percentRange},
        {closed, -1, 10, {}, negative},
        {closed, 0, 10, {}, u"Đơn không còn ở trạng thái mở."_s},
        {orderId, 0, 10, QString(61, u'v'), u"Tên voucher/chương trình tối đa 60 ký tự."_s},
    };
    // Each call is refused, so the rows can share one order without affecting each other.
    for (const Case &c : cases)
        EXPECT_EQ(refusalOf([&] {
            orders.setDiscount(c.id, std::nullopt, c.fixed, c.percent, c.reason);
        }),
            c.message);
    EXPECT_EQ(order(orderId).discountPercent, 0);
    EXPECT_EQ(order(orderId).totalVnd, 100000);
    session.signOut();
    EXPECT_EQ(refusalOf([&] { orders.setDiscount(orderId, std::nullopt, 0, 5, {}); }),
        u"Vui lòng đăng nhập."_s);
}

// The manager's approval is valid for 30%, yet the 61-character reason fails the call. An audit
// row left behind would record a discount that was never given.
TEST_F(OrderDiscountTest, ARefusedReasonUndoesTheApprovalsAuditRow)
{
    EXPECT_EQ(refusalOf([&] { orders.setDiscount(orderId, manager, 0, 30, QString(61, u'v')); }),
        u"Tên voucher/chương trình tối đa 60 ký tự."_s);
    EXPECT_TRUE(auditRows().isEmpty());
    EXPECT_EQ(order(orderId).discountPercent, 0);
}

TEST_F(OrderDiscountTest, StoresTheCleanedReasonOnlyWithADiscount)
{
    struct Case
    {
        qint64 fixed;
        qint64 percent;
        QString reason;
        std::optional<QString> stored;
        qint64 total;
    };
    // The rows run on the same order and each call replaces the previous discount entirely. In the
    // first, 10% takes 10.000 and the fixed part 5.000, leaving 85.000. No row exceeds 20%, so
    // approval plays no part.
    const Case cases[] = {
        {5000, 10, u"  Khai \t  trương  "_s, u"Khai trương"_s, 85000},
        {0, 0, u"Khai trương"_s, std::nullopt, 100000},
        {1000, 0, u"   "_s, std::nullopt, 99000},
        {0, 5, QString(60, u'v'), QString(60, u'v'), 95000},
    };
    for (const Case &c : cases) {
        orders.setDiscount(orderId, std::nullopt, c.fixed, c.percent, c.reason);
        const CafeOrder row = order(orderId);
        EXPECT_EQ(row.discountReason, c.stored);
        EXPECT_EQ(row.subtotalVnd, 100000);
        EXPECT_EQ(row.totalVnd, c.total);
    }
}
