/*
 * Checks how stock movements are posted, refused, reversed and listed by the inventory repository.
 * The tests act through screens, which applies the signed-in person's rights, and then read the
 * movement row, the ingredient's balance and the last audit row, which have to agree with each
 * other. Refused operations are checked by their message and by unchanged row counts. Later tests
 * cover sale movements, which are undone through a void and not by hand, the limits and filters of
 * the lists, and who may call what.
 */
#include "inventory_fixture.h"

#include "data/db/tables/data_errors.h"
#include "data/db/tables/schema.h"
#include "support/query_plan.h"

#include <algorithm>
#include <functional>

using namespace inventory_test;

namespace {

// GoogleTest builds a new fixture for each test, so ids, balances and counts do not carry over
// between tests. The helpers read the table through db where a check must not depend on the
// repository's own lists.
class MovementsTest : public InventoryFixture
{
protected:
    // Added by a member initializer, so it is stored before the test body runs and before any
    // movement is posted.
    const qint64 coffee = addIngredient(u("Cà phê"));

    // Reads the row straight from the table, so the result depends neither on the signed-in person
    // nor on the length limit of the movement lists.
    StockMovement movement(qint64 id)
    {
        const auto &t = db->stockMovements();
        return t.select().where(t.id.equals(id)).getSingle();
    }
    // Counts in the table itself, because the count is also needed while nobody is signed in, when
    // screens.movements() is refused.
    qint64 movementCount() { return db->stockMovements().select().get().size(); }
    // Leaves out date, note, pack name and supplier, in that order, for tests where only quantity
    // and value matter.
    qint64 receive(qint64 qty, qint64 value)
    {
        return screens.receive(coffee, qty, value, std::nullopt, {}, std::nullopt, {});
    }
};

} // namespace

TEST_F(MovementsTest, ReceiptPostsWithItsTextsAndAudits)
{
    // With no date given, the movement is booked on the clock's day. Note and supplier are trimmed
    // and their inner runs of spaces become one, and the audit text below uses the cleaned
    // supplier.
    const qint64 id = screens.receive(coffee, 1000, 50'000, std::nullopt, u("  lô  mới "),
        u("Bao 1 kg"), u(" Công ty  An "));
    const StockMovement m = movement(id);
    EXPECT_EQ(m.kind, StockKind::receive);
    EXPECT_EQ(m.qty, 1000);
    EXPECT_EQ(m.valueVnd, 50'000);
    EXPECT_EQ(m.businessDate, u("2026-12-14"));
    EXPECT_EQ(m.supplier, u("Công ty An"));
    EXPECT_EQ(m.packName, u("Bao 1 kg"));
    EXPECT_EQ(m.note, u("lô mới"));
    EXPECT_EQ(m.createdBy, owner.id());
    EXPECT_EQ(m.createdByName, owner.name());
    // The third figure is the average cost in thousandths of a đồng: 50'000 đ over 1000 g is 50 đ
    // per gram, kept as 50'000.
    EXPECT_EQ(balance(coffee), (StockBalance {1000, 50'000, 50'000}));

    const AuditLogData audit = auditRows().last();
    EXPECT_EQ(audit.action, u("stock_received"));
    EXPECT_EQ(audit.detail, u("Nhập Cà phê: 1000 g, 50000 đ, NCC Công ty An"));
    EXPECT_EQ(audit.targetType, u("stock_movement"));
    EXPECT_EQ(audit.targetId, QString::number(id));
}

TEST_F(MovementsTest, BlankTextsAreNoneAndOpeningKeepsOnlyItsNote)
{
    // Texts of spaces only are stored as no text at all, and the audit line then drops its
    // supplier part. A value of 0 is accepted, unlike a quantity of 0.
    const qint64 plain
        = screens.receive(coffee, 10, 0, std::nullopt, u("   "), std::nullopt, u("   "));
    EXPECT_EQ(movement(plain).supplier, std::nullopt);
    EXPECT_EQ(movement(plain).note, std::nullopt);
    EXPECT_EQ(auditRows().last().detail, u("Nhập Cà phê: 10 g, 0 đ"));

    const qint64 opening = screens.addOpening(coffee, 500, 20'000, std::nullopt, u("đếm đầu kỳ"));
    const StockMovement m = movement(opening);
    EXPECT_EQ(m.kind, StockKind::opening);
    EXPECT_EQ(m.note, u("đếm đầu kỳ"));
    EXPECT_EQ(m.supplier, std::nullopt);
    EXPECT_EQ(m.packName, std::nullopt);
    EXPECT_EQ(auditRows().last().detail, u("Tồn đầu Cà phê: 500 g, 20000 đ"));
}

// The limits go by calendar day, not by elapsed time. With the clock at 09:30 on 14 December,
// 23:59 that day is still today, and midnight on 13 November still counts as 31 days back though
// it is more than 31 times 24 hours ago.
TEST_F(MovementsTest, ReceiptDatesReachBack31DaysAndNoFurther)
{
    const QDateTime now = clock.now(); // 2026-12-14 09:30
    struct Case
    {
        const char *what;
        QDateTime date;
        QString day;     // when accepted
        QString refusal; // when refused
    };
    const Case cases[] = {
        {"today late", QDateTime(QDate(2026, 12, 14), QTime(23, 59)), u("2026-12-14"), {}},
        {"31 days back", now.addDays(-31), u("2026-11-13"), {}},
        {"31 days back at midnight", QDateTime(QDate(2026, 11, 13), QTime(0, 0)), u("2026-11-13"), {}},
        {"32 days back", now.addDays(-32), {}, u("Chỉ được nhập bù tối đa 31 ngày trước.")},
        {"tomorrow", QDateTime(QDate(2026, 12, 15), QTime(0, 0)), {},
            u("Không được ghi phiếu cho ngày tương lai.")},
    };
    for (const Case &c : cases) {
        // Receipts and opening stock share the same date rule, so each case runs through both.
        for (bool opening : {false, true}) {
            // Returns the new id where posting should succeed; where it should not, refusalOf runs
            // the same call and gives the refusal's text.
            const auto post = [&] {
                return opening ? screens.addOpening(coffee, 1, 1, c.date, {})
                               : screens.receive(coffee, 1, 1, c.date, {}, std::nullopt, {});
            };
            if (c.refusal.isEmpty())
                EXPECT_EQ(movement(post()).businessDate, c.day) << c.what;
            else
                EXPECT_EQ(refusalOf(post), c.refusal) << c.what;
        }
    }
}

TEST_F(MovementsTest, ReceiptRefusalsWriteNothing)
{
    const qint64 hidden = addIngredient(u("Sữa"));
    screens.setIngredientActive(hidden, false);
    // Taken after the ingredient is hidden, so anything that call itself writes is not counted
    // against the refusals.
    const qint64 auditBefore = auditRows().size();
    const auto rec = [&](qint64 ingredient, qint64 qty, qint64 value, QString supplier = {},
                         QString note = {}) {
        // Copies its arguments, since the action runs long after rec has returned and its
        // parameters are gone.
        return [=, this] {
            screens.receive(ingredient, qty, value, std::nullopt, note, std::nullopt, supplier);
        };
    };
    // Each bad value lies one past its limit: quantity 1 to 10^9, value 0 to 10^12, supplier 60
    // characters, note 200. All other arguments of a case are valid, so the message can only come
    // from the one under test.
    const std::pair<std::function<void()>, QString> cases[] = {
        {rec(coffee, 0, 100), u("Số lượng không hợp lệ.")},
        {rec(coffee, 1'000'000'001, 100), u("Số lượng không hợp lệ.")},
        {rec(coffee, 10, -1), u("Giá trị không hợp lệ.")},
        {rec(coffee, 10, 1'000'000'000'001), u("Giá trị không hợp lệ.")},
        {rec(hidden, 10, 100), u("Nguyên liệu đã ẩn.")},
        {rec(coffee, 10, 100, QString(61, u'x')), u("Nhà cung cấp tối đa 60 ký tự.")},
        {rec(coffee, 10, 100, {}, QString(201, u'x')), u("Ghi chú tối đa 200 ký tự.")},
        {[&] { screens.addOpening(hidden, 1, 1, std::nullopt, {}); }, u("Nguyên liệu đã ẩn.")},
    };
    for (const auto &[action, message] : cases)
        EXPECT_EQ(refusalOf(action), message);
    // An unknown ingredient is a DataError and not a refusal with a text for the user, so it stays
    // out of the table.
    EXPECT_THROW(rec(9999, 10, 100)(), DataError);
    EXPECT_EQ(movementCount(), 0);
    EXPECT_EQ(auditRows().size(), auditBefore);
    // Both limits are themselves allowed. This comes last because it does write a movement, which
    // would upset the counts above.
    EXPECT_NO_THROW(rec(coffee, 1'000'000'000, 1'000'000'000'000)());
}

// A write-off is valued at the current average, also for the part that exceeds the stock. It
// leaves the average as it was, so the next write-off is priced the same.
TEST_F(MovementsTest, WriteOffTakesTheStocksValueAndMayGoNegative)
{
    screens.addOpening(coffee, 100, 5'000, std::nullopt, {});
    const qint64 id = screens.writeOff(coffee, 300, u(" Đổ   vỡ "), false);
    const StockMovement m = movement(id);
    EXPECT_EQ(m.kind, StockKind::waste);
    EXPECT_EQ(m.qty, -300);
    // 5'000 đ over 100 g is 50 đ per gram, and 300 g at that price is 15'000 đ. The stock goes
    // from 100 to -200 and its value from 5'000 to -10'000.
    EXPECT_EQ(m.valueVnd, -15'000);
    EXPECT_EQ(m.note, u("Đổ vỡ"));
    EXPECT_EQ(balance(coffee), (StockBalance {-200, -10'000, 50'000}));
    EXPECT_EQ(auditRows().last().action, u("stock_wasted"));
    EXPECT_EQ(auditRows().last().detail, u("Hủy kho Cà phê: 300 g, 15000 đ. Lý do: Đổ vỡ"));

    // The last argument picks the kind: true books internal use, false waste. The price still
    // comes from the average of the negative stock, 10 g at 50 đ.
    const qint64 tasting = screens.writeOff(coffee, 10, u("Uống thử"), true);
    EXPECT_EQ(movement(tasting).kind, StockKind::internalUse);
    EXPECT_EQ(movement(tasting).valueVnd, -500);
    EXPECT_EQ(auditRows().last().detail, u("Dùng nội bộ Cà phê: 10 g, 500 đ. Lý do: Uống thử"));

    EXPECT_EQ(refusalOf([&] { screens.writeOff(coffee, 1, u("  "), true); }), u("Cần nhập lý do."));
    EXPECT_EQ(refusalOf([&] { screens.writeOff(coffee, 0, u("Hỏng"), false); }),
        u("Số lượng không hợp lệ."));
    EXPECT_EQ(refusalOf([&] { screens.writeOff(coffee, 1, QString(201, u'x'), false); }),
        u("Lý do tối đa 200 ký tự."));
}

TEST_F(MovementsTest, AmountsBeyond64BitsAreRefusedAndWriteNothing)
{
    // 1 g worth 10^12 đ makes an average of 10^15 thousandths; taking 10^9 g more than the
    // stock holds would be worth about 10^21 đ.
    screens.receive(coffee, 1, 1'000'000'000'000, std::nullopt, {}, std::nullopt, {});
    // Balance, movements and audit rows are all recorded first, so that a refusal coming after
    // part of the work was written would show.
    const StockBalance before = balance(coffee);
    const qint64 movesBefore = movementCount();
    const qint64 auditBefore = auditRows().size();

    EXPECT_EQ(refusalOf([&] { screens.writeOff(coffee, 1'000'000'000, u("Hỏng"), false); }),
        u("Giá trị không hợp lệ."));
    // A count has to book the difference, here 999'999'999 g, which runs into the same limit. The
    // count itself must not be kept either, as the last check shows.
    EXPECT_EQ(refusalOf([&] { screens.confirmCount({{coffee, 1'000'000'000}}, {}); }),
        u("Giá trị không hợp lệ."));
    EXPECT_EQ(balance(coffee), before);
    EXPECT_EQ(movementCount(), movesBefore);
    EXPECT_EQ(auditRows().size(), auditBefore);
    EXPECT_TRUE(screens.counts().isEmpty());
}

TEST_F(MovementsTest, ReverseNegatesExactlyOnce)
{
    const qint64 receipt = receive(1000, 50'000);
    // Moves the clock on by two days, so the reversal's date shows whether it is booked on the day
    // it is made or on the receipt's day. It is the former: 16 December, not 14.
    clock.advanceSeconds(2 * 24 * 3600);
    const qint64 reversal = screens.reverse(receipt, u(" nhập nhầm "));
    const StockMovement m = movement(reversal);
    EXPECT_EQ(m.kind, StockKind::reversal);
    EXPECT_EQ(m.qty, -1000);
    EXPECT_EQ(m.valueVnd, -50'000);
    EXPECT_EQ(m.reversesId, receipt);
    EXPECT_EQ(m.note, u("nhập nhầm"));
    EXPECT_EQ(m.businessDate, u("2026-12-16"));
    // Quantity and value both return to zero, but the average stays at 50'000.
    EXPECT_EQ(balance(coffee), (StockBalance {0, 0, 50'000}));
    EXPECT_EQ(auditRows().last().action, u("stock_reversed"));
    EXPECT_EQ(auditRows().last().detail, QString(u("Đảo phiếu kho #") + QString::number(receipt) + u(". Lý do: nhập nhầm")));
    EXPECT_EQ(auditRows().last().targetId, QString::number(reversal));

    EXPECT_EQ(refusalOf([&] { screens.reverse(receipt, u("lần nữa")); }),
        u("Phiếu này đã được đảo trước đó."));
    EXPECT_EQ(refusalOf([&] { screens.reverse(reversal, u("đảo lại")); }),
        u("Phiếu này không đảo thủ công được (phiếu bán hàng hoặc phiếu đảo)."));
    // Posts a fresh receipt inside the action, so the blank reason is the only ground left for
    // refusing.
    EXPECT_EQ(refusalOf([&] { screens.reverse(receive(1, 1), u("  ")); }),
        u("Cần nhập lý do đảo phiếu."));
    EXPECT_THROW(screens.reverse(9999, u("không có")), DataError);
}

TEST_F(MovementsTest, SaleMovementsComeBackOnlyThroughAVoid)
{
    receive(1000, 50'000);
    const qint64 product = addProduct(u("Cà phê đen"));
    // 18 g per product with an order line of 1. Tracking starts on 1 December, before the clock's
    // day, so the order falls within it.
    addRecipeLine(product, coffee, 18);
    startTracking(u("2026-12-01"));
    const qint64 order = addOrder();
    addLine(order, product, 1);
    bare.deductForOrder(order, owner);
    // Passing true posts two rows: the return that gives the sale back, then a waste for the same
    // goods.
    bare.returnForOrder(order, true, owner, u("Khách đổi ý"));
    // This helper lists the oldest movement first, as the indexes below rely on;
    // screens.movements() lists the newest first.
    const QList<StockMovement> moves = movements();
    ASSERT_EQ(moves.size(), 4); // receipt, sale, return, waste
    const QString refused = u("Phiếu này không đảo thủ công được (phiếu bán hàng hoặc phiếu đảo).");
    EXPECT_EQ(refusalOf([&] { screens.reverse(moves[1].id, u("x")); }), refused);
    EXPECT_EQ(refusalOf([&] { screens.reverse(moves[2].id, u("x")); }), refused);
    // The waste row can be reversed by hand although a void created it; only the sale and its
    // return are locked.
    EXPECT_NO_THROW(screens.reverse(moves[3].id, u("không hủy")));

    // The sale given back by the void and the reversed waste both count as reversed.
    EXPECT_EQ(screens.reversedIds(), (QSet<qint64> {moves[1].id, moves[3].id}));
    // From an id on: what the movements from there on give back or reverse.
    const qint64 reversal = screens.movements().first().id;
    // The id limits which movements are looked at, not which ids come back: the return at moves[2]
    // gives back moves[1], which lies before the limit.
    EXPECT_EQ(screens.reversedIds(moves[2].id), (QSet<qint64> {moves[1].id, moves[3].id}));
    EXPECT_EQ(screens.reversedIds(reversal), (QSet<qint64> {moves[3].id}));
    EXPECT_TRUE(screens.reversedIds(reversal + 1).isEmpty());
}

TEST_F(MovementsTest, MovementListsAreNewestFirstAndCapped)
{
    const qint64 milk = addIngredient(u("Sữa"));
    // 305 receipts and one for milk make 306 rows, enough to go past the limit of 300.
    for (int i = 0; i < 305; ++i)
        receive(1, 1);
    const qint64 lastMilk = screens.receive(milk, 1, 1, std::nullopt, {}, std::nullopt, {});

    const QList<StockMovement> all = screens.movements();
    ASSERT_EQ(all.size(), 300);
    EXPECT_EQ(all.first().id, lastMilk);
    // Strictly falling ids also rule out a row listed twice.
    for (qsizetype i = 1; i < all.size(); ++i)
        EXPECT_GT(all[i - 1].id, all[i].id);
    const QList<StockMovement> ofMilk = screens.movements(milk);
    ASSERT_EQ(ofMilk.size(), 1);
    EXPECT_EQ(ofMilk.first().id, lastMilk);
}

TEST_F(MovementsTest, MovementsAPersonEnteredStayListedBehindAnyNumberOfSales)
{
    const qint64 receipt = receive(1000, 50'000);
    // A busy afternoon: 400 sale deductions and returns after the receipt.
    QList<SqlArgs> sales;
    // Every fifth row is a return, so 80 returns and 320 sales. Both kinds have to be left out of
    // the list of movements entered by hand.
    for (int i = 0; i < 400; ++i)
        sales.append({coffee, qint64(i % 5 == 0 ? StockKind::saleReturn : StockKind::sale)});
    // Inserted directly, with a quantity of -1 whatever the kind, because the checks below look
    // only at kind and id.
    db->executeEach(u("INSERT INTO stock_movements (ingredient_id, kind, qty, value_vnd, "
                      "business_date, created_at) VALUES (?1, ?2, -1, -50, '2026-12-15', 0)"),
        sales);
    const qint64 waste = screens.writeOff(coffee, 5, u("Hỏng"), false);
    const QList<StockMovement> newest = screens.newestMovements(MovementKinds::all, 300);
    // Shows that the receipt really is out of reach of the plain list: the waste and 299 sale rows
    // fill the 300. Without this, the next check would prove little.
    ASSERT_TRUE(std::none_of(newest.cbegin(), newest.cend(),
        [receipt](const StockMovement &m) { return m.id == receipt; }));

    const QList<StockMovement> byHand = screens.newestMovements(MovementKinds::enteredByHand, 300);
    ASSERT_EQ(byHand.size(), 2);
    EXPECT_EQ(byHand[0].id, waste);
    EXPECT_EQ(byHand[1].id, receipt);
    const qint64 reversal = screens.reverse(receipt, u("nhập nhầm"));
    // The reversal is itself a movement entered by hand, so the filtered lookup still finds the
    // receipt it reverses.
    EXPECT_EQ(screens.reversedIds(receipt, MovementKinds::enteredByHand), QSet<qint64> {receipt});
    EXPECT_EQ(screens.newestMovements(MovementKinds::enteredByHand, 2).first().id, reversal);
    // More rows on demand reach back to the first movement.
    const QList<StockMovement> longer = screens.newestMovements(MovementKinds::all, 600);
    // One receipt, 400 sale rows, one waste and one reversal make 403, fewer than the 600 asked
    // for.
    EXPECT_EQ(longer.size(), 403);
    EXPECT_EQ(longer.last().id, receipt);

    // The list a person filters is read through its index, not by walking the sales.
    const QString steps = queryPlan(db.db(),
        u("SELECT * FROM stock_movements WHERE ") + enteredByHandCondition()
            + u(" ORDER BY id DESC LIMIT 300"));
    EXPECT_TRUE(steps.contains(u("idx_stock_mov_by_hand"))) << steps.toStdString();
    // SQLite names a TEMP B-TREE when it must sort rows itself. Without one, the index already
    // delivers them in id order and the read can stop at the limit.
    EXPECT_FALSE(steps.contains(u("TEMP B-TREE"))) << steps.toStdString();
}

TEST_F(MovementsTest, OperationsNeedManageInventory)
{
    // Posted while the owner is still signed in, since neither of the next two states could do it.
    const qint64 receipt = receive(10, 100);
    const std::pair<const char *, std::function<void()>> operations[] = {
        {"receive", [&] { receive(1, 1); }},
        {"addOpening", [&] { screens.addOpening(coffee, 1, 1, std::nullopt, {}); }},
        {"writeOff", [&] { screens.writeOff(coffee, 1, u("Hỏng"), false); }},
        {"reverse", [&] { screens.reverse(receipt, u("sai")); }},
        {"movements", [&] { screens.movements(); }},
        {"reversedIds", [&] { screens.reversedIds(); }},
        {"confirmCount", [&] { screens.confirmCount({{coffee, 1}}, {}); }},
        {"counts", [&] { screens.counts(); }},
        {"countLines", [&] { screens.countLines(1); }},
    };
    const qint64 before = movementCount();
    session.signIn(cashier);
    for (const auto &[name, operation] : operations)
        EXPECT_EQ(refusalOf(operation), u("Bạn không có quyền thực hiện thao tác này.")) << name;
    session.signOut();
    for (const auto &[name, operation] : operations)
        EXPECT_EQ(refusalOf(operation), u("Vui lòng đăng nhập.")) << name;
    EXPECT_EQ(movementCount(), before);
    // The manager comes last because these calls do write. A receipt can be reversed only once, so
    // the success here also shows that the refused attempts did not reverse it.
    session.signIn(manager);
    for (const auto &[name, operation] : operations)
        EXPECT_EQ(refusalOf(operation), QString()) << name;
}
