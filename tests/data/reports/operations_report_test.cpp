/*
 * Feeds hand-built inputs to the operations report builders, with no database behind them, and
 * compares the formatted cells with exact texts. Each test fills a ReportInput through the
 * fixture, hands it to a builder and reads rows back by position, so a changed column order, sort
 * rule or number format fails here just as a wrong figure does. Orders start as valid paid cash
 * orders and then have single fields changed, so a case without a payment has to clear paidAt
 * itself.
 */
#include "data/reports/operations_report.h"

#include "report_fixture.h"

using namespace Qt::StringLiterals;
using namespace reportfx;

namespace {

// The first ten characters of `created` become the business date, so the text must start with
// yyyy-MM-dd. Passing std::nullopt for `paid` clears the payment time but leaves the status as
// paid, which gives a paid order with no known end.
CafeOrder dineIn(qint64 id, qint64 table, const QString &created, std::optional<QString> paid,
    qint64 total = 10'000)
{
    CafeOrder o = paidOrder(id, created.left(10), total);
    o.tableId = table;
    o.createdAt = at(created);
    o.paidAt = paid ? std::optional<QDateTime>(at(*paid)) : std::nullopt;
    return o;
}

} // namespace

TEST(OperationsReport, ShiftClosingPrefersTheStoredExpectedCashAndLeavesUncountedCellsEmpty)
{
    ReportInput in = inputFor(u"2025-03-01"_s, u"2025-03-01"_s);
    ShiftSummary open;
    open.shift.id = 5;
    open.shift.openedAt = at(u"2025-03-01 14:00:00"_s);
    open.shift.openingCashVnd = 500'000;
    CafeOrder cash = paidOrder(1, u"2025-03-01"_s, 100'000);
    CafeOrder card = paidOrder(2, u"2025-03-01"_s, 40'000);
    card.paymentMethod = PaymentMethod::card;
    open.paidOrders = {cash, card};

    ShiftSummary closed;
    closed.shift.id = 4;
    closed.shift.openedAt = at(u"2025-03-01 06:00:00"_s);
    closed.shift.openedByName = u"Lan"_s;
    closed.shift.closedAt = at(u"2025-03-01 13:59:00"_s);
    closed.shift.closedByName = u"Minh"_s;
    closed.shift.openingCashVnd = 300'000;
    // Opening cash plus cash sales would give 300,000 + 80,000 = 380,000. The row must show the
    // stored 350,000 instead, and the difference follows from it: 340,000 − 350,000 = −10,000.
    // After the handover 340,000 − 200,000 = 140,000 remains.
    closed.shift.expectedCashVnd = 350'000; // an order changed after closing
    closed.shift.countedCashVnd = 340'000;
    closed.shift.handoverVnd = 200'000;
    closed.shift.note = u"Thiếu lẻ"_s;
    closed.paidOrders = {paidOrder(3, u"2025-03-01"_s, 80'000)};
    in.shifts = {open, closed};

    const ReportTable t = shiftClosing(in);
    // An open shift has no stored figure, so the expected cash is worked out as 500,000 + 100,000
    // = 600,000. The 40,000 card order counts in the 140,000 revenue only. Cells that depend on a
    // cash count stay blank, since a zero would read as an empty drawer.
    EXPECT_EQ(rowTexts(t, 0),
        (QStringList {u"Ca #5"_s, u"01/03/2025 14:00"_s, u"Đang mở"_s, u"—"_s, u""_s,
            money(500'000), money(100'000), money(600'000), u""_s, u""_s, u""_s, u""_s,
            money(140'000), u""_s}));
    EXPECT_EQ(rowTexts(t, 1),
        (QStringList {u"Ca #4"_s, u"01/03/2025 06:00"_s, u"01/03/2025 13:59"_s, u"Lan"_s,
            u"Minh"_s, money(300'000), money(80'000), money(350'000), money(340'000),
            money(-10'000), money(200'000), money(140'000), money(80'000), u"Thiếu lẻ"_s}));
    EXPECT_FALSE(t.total);
}

TEST(OperationsReport, ShiftOrdersListPaidThenVoidedThenOpen)
{
    ReportInput in = inputFor(u"2025-03-01"_s, u"2025-03-01"_s);
    ShiftSummary s;
    s.shift.id = 2;
    s.shift.openedAt = at(u"2025-03-01 06:00:00"_s);
    CafeOrder paid = paidOrder(7, u"2025-03-01"_s, 30'000);
    paid.paymentMethod = PaymentMethod::ewallet;
    // The spaces around the detail must be trimmed before it goes into the brackets of the payment
    // cell.
    paid.paymentDetail = u" MoMo "_s;
    CafeOrder voided = paidOrder(8, u"2025-03-01"_s, 20'000);
    voided.status = OrderStatus::voided;
    voided.voidReason = u"Khách đổi ý"_s;
    voided.voidedAt = at(u"2025-03-01 11:05:00"_s);
    CafeOrder open = paidOrder(9, u"2025-03-01"_s, 15'000);
    open.status = OrderStatus::open;
    open.paidAt.reset();
    s.paidOrders = {paid};
    s.voidedOrders = {voided};
    s.openOrders = {open};
    ShiftSummary quiet; // a shift without orders adds no row
    quiet.shift.id = 1;
    in.shifts = {s, quiet};
    const ReportTable t = shiftOrders(in);
    ASSERT_EQ(t.rows.size(), 3);
    EXPECT_EQ(rowTexts(t, 0),
        (QStringList {u"Ca #2"_s, u"#7"_s, u"Đã thanh toán"_s, u"Ví điện tử (MoMo)"_s,
            money(30'000), u"10:30"_s}));
    // The time column follows the order's state: payment (10:30), voiding (11:05) or creation
    // (10:00). This order still has the fixture's 10:30 payment time, so the row also proves that
    // the void time wins.
    EXPECT_EQ(rowTexts(t, 1),
        (QStringList {u"Ca #2"_s, u"#8"_s, u"Đã hủy"_s, u"Khách đổi ý"_s, money(20'000),
            u"11:05"_s}));
    EXPECT_EQ(rowTexts(t, 2),
        (QStringList {u"Ca #2"_s, u"#9"_s, u"Chưa thanh toán"_s, u""_s, money(15'000),
            u"10:00"_s}));
    EXPECT_EQ(shiftOrders(inputFor(u"2025-03-01"_s, u"2025-03-01"_s)).emptyText,
        u"Chưa có đơn trong ca."_s);
}

TEST(OperationsReport, TableUsageCountsDineInOrdersAndListsIdleActiveTables)
{
    ReportInput in = inputFor(u"2025-03-01"_s, u"2025-03-01"_s);
    in.tableLabels = {{1, u"Bàn 1"_s}, {2, u"Bàn 2"_s}, {3, u"Bàn 3"_s}};
    in.activeTableIds = {3, 2, 1};
    // Order 1 lasts 79 minutes 30 seconds and counts as 79 whole minutes. Order 3 is paid an hour
    // before it was created, which must give 0 minutes and not −60. Its table 9 has no label, so
    // it appears under the name for removed tables.
    in.paid = {
        dineIn(1, 2, u"2025-03-01 10:50:30"_s, u"2025-03-01 12:10:00"_s, 50'000),
        dineIn(2, 2, u"2025-03-01 15:15:20"_s, u"2025-03-01 15:15:20"_s, 10'000),
        dineIn(3, 9, u"2025-03-01 09:00:00"_s, u"2025-03-01 08:00:00"_s, 20'000), // removed
    };
    CafeOrder delivery = dineIn(4, 1, u"2025-03-01 09:00:00"_s, u"2025-03-01 10:00:00"_s);
    delivery.channel = SalesChannel::delivery; // a table id but not served there
    in.paid.append(delivery);

    const ReportTable t = tableUsage(in);
    EXPECT_EQ(t.title, u"Hiệu suất sử dụng bàn"_s);
    EXPECT_EQ(column(t, 0), (QStringList {u"Bàn 2"_s, u"Bàn đã xóa"_s, u"Bàn 1"_s, u"Bàn 3"_s}));
    // The average stay rounds half up: (79 + 0) / 2 = 39.5 becomes 40 minutes. The last column is
    // the share of orders, 2 of 3 = 66.7%; by money it would be 60,000 of 80,000 = 75%.
    EXPECT_EQ(rowTexts(t, 0),
        (QStringList {u"Bàn 2"_s, u"2"_s, u"40 phút"_s, u"1 giờ 19 phút"_s, money(60'000),
            u"66,7%"_s}));
    EXPECT_EQ(rowTexts(t, 1).mid(1, 3), (QStringList {u"1"_s, u"0 phút"_s, u"0 phút"_s}));
    EXPECT_EQ(rowTexts(t, 3), (QStringList {u"Bàn 3"_s, u"0"_s, u"0 phút"_s, u"0 phút"_s,
                                  money(0), u"0%"_s}));
    // The total averages over orders, 79 / 3 = 26.3, and not over the table rows. The delivery
    // order's 10,000 is missing from the 80,000.
    EXPECT_EQ(totalTexts(t),
        (QStringList {u"Tổng"_s, u"3"_s, u"26 phút"_s, u"1 giờ 19 phút"_s, money(80'000),
            u"100%"_s}));
}

TEST(OperationsReport, IdleActiveTablesGiveZeroRowsAndAHundredPercentTotal)
{
    ReportInput in = inputFor(u"2025-03-01"_s, u"2025-03-01"_s);
    in.tableLabels = {{1, u"B"_s}, {2, u"A"_s}, {3, u"C"_s}};
    in.activeTableIds = {1, 2, 3};
    const ReportTable t = tableUsage(in);
    // With nothing sold the rows tie, so the label decides their order and not the id: table 2,
    // labelled A, comes first.
    EXPECT_EQ(column(t, 0), (QStringList {u"A"_s, u"B"_s, u"C"_s}));
    EXPECT_EQ(totalTexts(t),
        (QStringList {u"Tổng"_s, u"0"_s, u"0 phút"_s, u"0 phút"_s, money(0), u"100%"_s}));
}

TEST(OperationsReport, OccupancyWalksLocalHourSlotsWithAOneMinuteFloor)
{
    ReportInput in = inputFor(u"2025-03-01"_s, u"2025-03-02"_s);
    in.tableLabels = {{1, u"Bàn 1"_s}, {2, u"Bàn 2"_s}};
    in.activeTableIds = {1, 2};
    in.paid = {
        dineIn(1, 1, u"2025-03-01 10:50:30"_s, u"2025-03-01 12:10:00"_s), // 9, 60, 10
        dineIn(2, 2, u"2025-03-02 10:15:20"_s, u"2025-03-02 10:15:20"_s), // 1 minute
        dineIn(3, 2, u"2025-03-02 11:59:30"_s, std::nullopt), // 0 in 11 and 12, both occupied
    };
    CafeOrder takeaway = paidOrder(4, u"2025-03-01"_s, 1'000); // no table: not counted
    in.paid.append(takeaway);

    const ReportTable t = occupancyByHour(in);
    EXPECT_EQ(t.title, u"Tỷ lệ lấp đầy bàn theo khung giờ"_s);
    EXPECT_EQ(t.columns.at(1).title, u"Số bàn có khách TB"_s);
    // Hour 10: slots on two days, 9 + 1 minutes; 11: two days, 60 + 0; 12: two days, 10 + 0.
    EXPECT_EQ(column(t, 0), (QStringList {u"10:00 – 10:59"_s, u"11:00 – 11:59"_s,
                                u"12:00 – 12:59"_s}));
    // The average is minutes / 60 / occupied slots, for hour 10: 10 / 60 / 2 = 0.083, shown as
    // 0,1. The rate divides the unrounded value by the 2 active tables, giving 4.2%; starting from
    // the rounded 0.1 would give 5%.
    EXPECT_EQ(column(t, 1), (QStringList {u"0,1"_s, u"0,5"_s, u"0,1"_s}));
    EXPECT_EQ(column(t, 2), (QStringList {u"4,2%"_s, u"25%"_s, u"4,2%"_s}));
    // The overall rate is 80 minutes over 6 occupied slots of 60 minutes on 2 tables: 80 / 720 =
    // 11.1%.
    EXPECT_EQ(t.notes,
        QStringList {u"Tỷ lệ lấp đầy chung trong các giờ có khách: 11,1% (trên 2 bàn đang "
                     u"dùng). Chỉ tính đơn tại bàn đã thanh toán; \"số bàn có khách TB\" là "
                     u"trung bình trong các giờ có khách của kỳ."_s});
}

TEST(OperationsReport, OccupancyWithoutActiveTablesIsZero)
{
    ReportInput in = inputFor(u"2025-03-01"_s, u"2025-03-01"_s);
    in.paid = {dineIn(1, 1, u"2025-03-01 10:00:00"_s, u"2025-03-01 10:45:00"_s)};
    const ReportTable t = occupancyByHour(in);
    // 45 of 60 minutes give 0.75 tables, shown as 0,8. With no active table there is nothing to
    // divide by, and the rate must come out as 0%.
    EXPECT_EQ(rowTexts(t, 0), (QStringList {u"10:00 – 10:59"_s, u"0,8"_s, u"0%"_s}));
    EXPECT_TRUE(t.notes.first().contains(u": 0% (trên 0 bàn đang dùng)"_s));
}

TEST(OperationsReport, VoidsSortByVoidTimeAndCountRefunds)
{
    ReportInput in = inputFor(u"2025-03-01"_s, u"2025-03-02"_s);
    in.tableLabels = {{3, u"Bàn 3"_s}};
    CafeOrder refunded = paidOrder(1, u"2025-03-01"_s, 70'000);
    refunded.status = OrderStatus::voided;
    refunded.tableId = 3;
    refunded.voidedAt = at(u"2025-03-02 09:00:00"_s);
    refunded.voidedByName = u"Minh"_s;
    refunded.voidReason = u"Nhầm món"_s;
    refunded.createdByName = u"Lan"_s;
    CafeOrder noTime = paidOrder(2, u"2025-03-01"_s, 30'000); // sorts by its creation
    noTime.status = OrderStatus::voided;
    noTime.paidAt.reset();
    noTime.channel = SalesChannel::delivery;
    noTime.deliveryApp = u"Grab"_s;
    CafeOrder sameName = paidOrder(3, u"2025-03-01"_s, 5'000);
    sameName.status = OrderStatus::voided;
    sameName.paidAt.reset();
    sameName.voidedAt = at(u"2025-03-01 12:00:00"_s);
    sameName.voidedByName = u"Minh"_s;
    in.voided = {refunded, noTime, sameName};

    const ReportTable t = voidsReport(in);
    EXPECT_EQ(column(t, 1), (QStringList {u"#2"_s, u"#3"_s, u"#1"_s}));
    // Without a void time the date cell shows the day alone, and the missing names become dashes
    // while the missing reason stays blank.
    EXPECT_EQ(rowTexts(t, 0),
        (QStringList {u"01/03/2025"_s, u"#2"_s, u"Giao: Grab"_s, u"Chưa thanh toán"_s,
            money(30'000), u""_s, u"—"_s, u"—"_s}));
    EXPECT_EQ(rowTexts(t, 2),
        (QStringList {u"02/03/2025 09:00"_s, u"#1"_s, u"Bàn 3"_s, u"Đã thanh toán – hoàn tiền"_s,
            money(70'000), u"Nhầm món"_s, u"Minh"_s, u"Lan"_s}));
    EXPECT_EQ(totalTexts(t),
        (QStringList {u"Tổng 3 đơn"_s, u""_s, u""_s, u""_s, money(105'000), u""_s, u""_s, u""_s}));
    // A voided order counts as refunded when it still has a payment time. Only the first order
    // does, so 70,000 of the 105,000 is refunded.
    EXPECT_EQ(t.notes.first(),
        u"Số đơn hủy sau khi đã thanh toán (hoàn tiền): 1 đơn, "_s + money(70'000)
            + u". Mọi lần hủy đều bắt buộc có lý do và được ghi tên nhân viên thực hiện."_s);

    const ReportTable staff = voidsByStaff(in);
    EXPECT_EQ(rowTexts(staff, 0), (QStringList {u"Minh"_s, u"2"_s, money(75'000)}));
    EXPECT_EQ(rowTexts(staff, 1), (QStringList {u"—"_s, u"1"_s, money(30'000)}));
}

TEST(OperationsReport, EmptyInputKeepsNotesAndEmptyTexts)
{
    ReportInput in = inputFor(u"2025-03-01"_s, u"2025-03-01"_s);
    const ReportGroup g = operationsGroup(in);
    EXPECT_EQ(g.id, u"operations"_s);
    EXPECT_EQ(g.title, u"Bàn & Ca làm việc"_s);
    ASSERT_EQ(g.tables.size(), 6);
    EXPECT_EQ(g.table(u"shift_close"_s)->emptyText, u"Chưa có ca nào trong khoảng này."_s);
    EXPECT_EQ(g.table(u"voids"_s)->notes.size(), 2);
    EXPECT_EQ(g.table(u"voids"_s)->notes.last(),
        u"Ứng dụng chưa ghi riêng việc hủy từng món lẻ trong đơn đang mở."_s);
    EXPECT_EQ(g.table(u"voids"_s)->emptyText, u"Không có đơn nào bị hủy trong khoảng này."_s);
    for (const ReportTable &t : g.tables)
        EXPECT_TRUE(t.isEmpty()) << t.id.toStdString();

    // The same empty input with another label set must change the titles, which shows that the
    // wording comes from the input and is not fixed in the builders.
    in.labels = LabelSet::fromTemplate(u"salon"_s);
    const ReportGroup salon = operationsGroup(in);
    EXPECT_EQ(salon.title, u"Ghế / phòng & Ca làm việc"_s);
    EXPECT_EQ(salon.table(u"table_usage"_s)->title, u"Hiệu suất sử dụng ghế / phòng"_s);
}
