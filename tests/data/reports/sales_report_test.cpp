/*
 * Builds small ReportInput values by hand, passes them to the sales report functions and compares
 * the resulting tables with the expected text, cell by cell. paidOrder makes an order from an id,
 * a date and a total; a test then overwrites the fields it is about before the order goes into
 * in.paid. rowTexts, totalTexts and column turn a ReportTable into strings, so wording, rounding
 * and column order are checked together. The first test goes through salesGroup, which assembles
 * the whole group, while the later ones call the functions for single tables or keys directly.
 */
#include "data/reports/sales_report.h"

#include "report_fixture.h"

using namespace Qt::StringLiterals;
using namespace reportfx;

TEST(SalesReport, EmptyRangeKeepsPeriodTotalsAndTheAlwaysPresentNotes)
{
    const ReportGroup g = salesGroup(inputFor(u"2025-03-01"_s, u"2025-03-31"_s));
    ASSERT_EQ(g.id, u"sales"_s);
    // Four period tables, then hour, shift, payment and channel, and three for discounts (by
    // reason, by cashier and the order list) make 11. The set does not shrink when the range holds
    // no orders.
    ASSERT_EQ(g.tables.size(), 11);
    for (const QString &id : {u"revenue_day"_s, u"revenue_week"_s, u"revenue_month"_s,
             u"revenue_year"_s}) {
        const ReportTable *t = g.table(id);
        ASSERT_TRUE(t);
        EXPECT_TRUE(t->isEmpty());
        // The second money cell is an average, so with no orders it must come out as zero instead
        // of dividing by the count.
        EXPECT_EQ(totalTexts(*t), (QStringList {u"Tổng"_s, u"0"_s, money(0), money(0), money(0)}));
    }
    for (const QString &id :
        {u"revenue_hour"_s, u"payment"_s, u"channel"_s, u"discount_reason"_s}) {
        EXPECT_TRUE(g.table(id)->isEmpty()) << id.toStdString();
        // Here the total is absent rather than a row of zeros, unlike the period tables above.
        EXPECT_FALSE(g.table(id)->total) << id.toStdString();
    }
    // The comparison is with the full list, so the peak hours note must be missing when there are
    // no hours to rank.
    EXPECT_EQ(g.table(u"revenue_hour"_s)->notes, QStringList {u"Tính theo giờ thanh toán."_s});
    const QString zero = money(0);
    EXPECT_EQ(g.table(u"payment"_s)->notes,
        QStringList {u"Đối soát: tiền mặt bán được "_s + zero
            + u" (cộng tiền đầu ca để ra tiền tồn quỹ); chuyển khoản/QR về tài khoản "_s + zero
            + u"; thẻ POS "_s + zero + u"; ví điện tử "_s + zero + u"; khác "_s + zero + u"."_s});
    EXPECT_EQ(g.table(u"revenue_shift"_s)->emptyText, u"Chưa có ca nào trong khoảng này."_s);
    QStringList titles;
    for (const ReportTable &t : g.tables)
        titles.append(t.title);
    EXPECT_EQ(titles.first(), u"Doanh thu theo ngày"_s);
    EXPECT_EQ(titles.last(), u"Chi tiết các đơn có giảm giá"_s);
}

TEST(SalesReport, PeriodKeysRunMondayToSundayWithTheSundaysYear)
{
    // Weeks start on Monday: 2025-03-09 is a Sunday and closes the week of 03/03, while the next
    // day opens a new one. 2025-01-01 falls in a week that starts in 2024; its label takes the
    // year of the Sunday, 2025, but its sort key keeps the Monday, 2024-12-30.
    const QList<std::tuple<QString, Granularity, QString, QString>> cases {
        {u"2025-03-09"_s, Granularity::week, u"Tuần 03/03 – 09/03/2025"_s, u"2025-03-03"_s},
        {u"2025-03-10"_s, Granularity::week, u"Tuần 10/03 – 16/03/2025"_s, u"2025-03-10"_s},
        {u"2025-01-01"_s, Granularity::week, u"Tuần 30/12 – 05/01/2025"_s, u"2024-12-30"_s},
        {u"2025-03-09"_s, Granularity::day, u"09/03/2025"_s, u"2025-03-09"_s},
        {u"2025-03-09"_s, Granularity::month, u"03/2025"_s, u"2025-03"_s},
        {u"2025-03-09"_s, Granularity::year, u"2025"_s, u"2025"_s},
    };
    for (const auto &[date, g, label, key] : cases) {
        const PeriodKey k = periodKeyOf(date, g);
        EXPECT_EQ(k.label, label);
        // Keys put the year first, so comparing them as text gives time order. The labels put the
        // day first and would sort wrongly across months.
        EXPECT_EQ(k.sortKey, key);
    }
}

TEST(SalesReport, RevenueByWeekGroupsSortsAndAverages)
{
    ReportInput in = inputFor(u"2024-12-30"_s, u"2025-01-12"_s);
    // The latest order stands first in the input but its week must come last in the table, so the
    // rows cannot simply follow input order.
    in.paid = {paidOrder(1, u"2025-01-07"_s, 30'000), paidOrder(2, u"2024-12-31"_s, 10'000),
        paidOrder(3, u"2025-01-05"_s, 15'001)};
    in.paid[1].subtotalVnd = 12'000; // 2,000 discount
    const ReportTable t = revenueByPeriod(in, Granularity::week);
    EXPECT_EQ(t.id, u"revenue_week"_s);
    EXPECT_EQ(t.columns.first().title, u"Tuần"_s);
    ASSERT_EQ(t.rows.size(), 2);
    // The week spans the new year and holds orders 2 and 3: 10,000 + 15,001 = 25,001. Half of that
    // is 12,500.5, which rounds up to 12,501.
    EXPECT_EQ(rowTexts(t, 0),
        (QStringList {u"Tuần 30/12 – 05/01/2025"_s, u"2"_s, money(25'001), money(12'501),
            money(2'000)}));
    EXPECT_EQ(rowTexts(t, 1).first(), u"Tuần 06/01 – 12/01/2025"_s);
    // The average is taken again from the sums, 55,001 / 3 = 18,333.67, rounded to 18,334.
    // Averaging the two weekly averages would give about 21,250 instead.
    EXPECT_EQ(totalTexts(t),
        (QStringList {u"Tổng"_s, u"3"_s, money(55'001), money(18'334), money(2'000)}));
}

TEST(SalesReport, ShiftRowsAndOrdersPaidOutsideTheListedShifts)
{
    ReportInput in = inputFor(u"2025-03-01"_s, u"2025-03-02"_s);
    CafeOrder inShift = paidOrder(1, u"2025-03-01"_s, 50'000);
    CafeOrder card = paidOrder(2, u"2025-03-01"_s, 20'000);
    card.paymentMethod = PaymentMethod::card;
    // Paid late in a shift opened before the range: not under any listed shift.
    CafeOrder earlier = paidOrder(3, u"2025-03-01"_s, 7'000);
    in.paid = {inShift, card, earlier};
    // No closing time, no opener's name and no orders: the row must show the open marker, a dash
    // and zeros, not empty cells.
    ShiftSummary open;
    open.shift.id = 9;
    open.shift.openedAt = at(u"2025-03-02 08:00:00"_s);
    ShiftSummary closed;
    closed.shift.id = 8;
    closed.shift.openedAt = at(u"2025-03-01 07:00:00"_s);
    closed.shift.closedAt = at(u"2025-03-01 22:15:00"_s);
    closed.shift.openedByName = u"Lan"_s;
    // A shift's own orders count whatever their business date.
    CafeOrder nextDay = paidOrder(4, u"2025-03-03"_s, 1'000);
    // Orders belong to a shift through this list, not by comparing times or dates. Order 4 is not
    // in in.paid at all, yet it counts for the shift: 50,000 + 20,000 + 1,000 = 71,000.
    closed.paidOrders = {inShift, card, nextDay};
    in.shifts = {open, closed};

    const ReportTable t = revenueByShift(in);
    ASSERT_EQ(t.rows.size(), 3);
    // Shift rows keep the order of in.shifts, and the row for orders outside them comes after.
    EXPECT_EQ(rowTexts(t, 0),
        (QStringList {u"Ca #9"_s, u"02/03/2025 08:00"_s, u"Đang mở"_s, u"—"_s, u"0"_s, money(0),
            money(0), money(0)}));
    // The last two columns split the revenue by payment: the card order gives 20,000 and the other
    // two give 51,000.
    EXPECT_EQ(rowTexts(t, 1),
        (QStringList {u"Ca #8"_s, u"01/03/2025 07:00"_s, u"01/03/2025 22:15"_s, u"Lan"_s, u"3"_s,
            money(71'000), money(51'000), money(20'000)}));
    // Order 3 is in in.paid but in no shift's paidOrders, which is what puts it here.
    EXPECT_EQ(rowTexts(t, 2),
        (QStringList {u"Ngoài ca"_s, u""_s, u""_s, u""_s, u"1"_s, money(7'000), money(7'000),
            money(0)}));
    // The sum runs over the rows shown, 0 + 71,000 + 7,000, so it includes order 4 and is not the
    // sum of in.paid. The two payment columns stay blank in the total.
    EXPECT_EQ(totalTexts(t),
        (QStringList {u"Tổng"_s, u""_s, u""_s, u""_s, u"4"_s, money(78'000), u""_s, u""_s}));
}

TEST(SalesReport, PeakHoursTakeTheTopThreeWithTiesToTheEarlierHour)
{
    ReportInput in = inputFor(u"2025-03-01"_s, u"2025-03-01"_s);
    // Minutes and seconds are dropped, so 09:59:59 still belongs to 09. The two orders in hour 10
    // add up to 200 and tie with 14, which comes earlier in this list.
    const QList<std::pair<QString, qint64>> sales {{u"08:10:00"_s, 300}, {u"09:59:59"_s, 500},
        {u"14:00:00"_s, 200}, {u"10:05:00"_s, 200}, {u"10:20:00"_s, 0}};
    qint64 id = 0;
    for (const auto &[time, total] : sales) {
        CafeOrder o = paidOrder(++id, u"2025-03-01"_s, total);
        o.paidAt = at(u"2025-03-01 "_s + time);
        in.paid.append(o);
    }
    // Without a payment time the creation time counts.
    CafeOrder unpaidTime = paidOrder(++id, u"2025-03-01"_s, 0);
    unpaidTime.paidAt.reset();
    unpaidTime.createdAt = at(u"2025-03-01 23:59:00"_s);
    in.paid.append(unpaidTime);

    const ReportTable t = revenueByHour(in);
    // Hours without orders get no row, but hour 23 keeps its row with a revenue of 0 because an
    // order falls in it.
    EXPECT_EQ(column(t, 0),
        (QStringList {u"08:00 – 08:59"_s, u"09:00 – 09:59"_s, u"10:00 – 10:59"_s,
            u"14:00 – 14:59"_s, u"23:00 – 23:59"_s}));
    // The share is 200 / 1,200 = 16.67%, shown with one decimal and a comma. The zero order still
    // counts in the average: 200 / 2 = 100.
    EXPECT_EQ(rowTexts(t, 2),
        (QStringList {u"10:00 – 10:59"_s, u"2"_s, money(200), u"16,7%"_s, money(100)}));
    EXPECT_EQ(totalTexts(t), (QStringList {u"Tổng"_s, u"6"_s, money(1'200), u"100%"_s, u""_s}));
    // Revenue picks the hours (500, 300, then 200 with the tie going to 10 over 14), but the note
    // names them in clock order, so 08h comes before 09h.
    EXPECT_EQ(t.notes,
        (QStringList {u"Giờ cao điểm (doanh thu cao nhất): 08h, 09h, 10h. Dùng để bố trí nhân sự."_s,
            u"Tính theo giờ thanh toán."_s}));
}

TEST(SalesReport, PaymentLabelsCarryTheTrimmedDetailAndReconcileStoredMethodsOnly)
{
    ReportInput in = inputFor(u"2025-03-01"_s, u"2025-03-01"_s);
    // The totals add up to 100,000, so a share in percent can be read straight from the thousands.
    const QList<std::tuple<std::optional<PaymentMethod>, QString, qint64>> orders {
        {PaymentMethod::ewallet, u"  ZaloPay "_s, 10'000},
        {PaymentMethod::ewallet, u"MoMo"_s, 20'000},
        {PaymentMethod::cash, u""_s, 40'000},
        {std::nullopt, u""_s, 5'000},
        {PaymentMethod::other, u" "_s, 1'000},
        {PaymentMethod::card, u""_s, 24'000},
    };
    qint64 id = 0;
    for (const auto &[method, detail, total] : orders) {
        CafeOrder o = paidOrder(++id, u"2025-03-01"_s, total);
        o.paymentMethod = method;
        o.paymentDetail = detail;
        in.paid.append(o);
    }
    const ReportTable t = revenueByPayment(in);
    // Rows do not follow revenue: "Khác" with 6,000 stands ahead of card with 24,000. Wallets are
    // split by their trimmed detail, while a blank detail adds no brackets to the label.
    EXPECT_EQ(column(t, 0),
        (QStringList {u"Tiền mặt"_s, u"Khác"_s, u"Thẻ (POS)"_s, u"Ví điện tử (MoMo)"_s,
            u"Ví điện tử (ZaloPay)"_s}));
    // The order without a method (5,000) and the one stored as other (1,000) share a single row.
    EXPECT_EQ(rowTexts(t, 1), (QStringList {u"Khác"_s, u"2"_s, money(6'000), u"6%"_s}));
    EXPECT_EQ(totalTexts(t), (QStringList {u"Tổng"_s, u"6"_s, money(100'000), u"100%"_s}));
    // The order without a method is in "Khác" above but in none of the five amounts.
    EXPECT_EQ(t.notes.first(),
        u"Đối soát: tiền mặt bán được "_s + money(40'000)
            + u" (cộng tiền đầu ca để ra tiền tồn quỹ); chuyển khoản/QR về tài khoản "_s + money(0)
            + u"; thẻ POS "_s + money(24'000) + u"; ví điện tử "_s + money(30'000) + u"; khác "_s
            + money(1'000) + u"."_s);
}

TEST(SalesReport, ChannelsFallBackByTableAndDeliveryApp)
{
    ReportInput in = inputFor(u"2025-03-01"_s, u"2025-03-01"_s);
    CafeOrder atTable = paidOrder(1, u"2025-03-01"_s, 30'000);
    atTable.tableId = 4; // no channel, a table: dine-in
    CafeOrder counter = paidOrder(2, u"2025-03-01"_s, 10'000); // neither: take-away
    CafeOrder noApp = paidOrder(3, u"2025-03-01"_s, 20'000);
    noApp.channel = SalesChannel::delivery;
    noApp.deliveryApp = u"  "_s;
    CafeOrder grab = paidOrder(4, u"2025-03-01"_s, 40'000);
    grab.channel = SalesChannel::delivery;
    grab.deliveryApp = u" Grab "_s;
    in.paid = {atTable, counter, noApp, grab};
    const ReportTable t = revenueByChannel(in);
    // The order of rows is by channel, not by revenue: Grab sold the most and stands third. A
    // delivery order whose app is only spaces falls under "Khác", and app names are trimmed before
    // grouping.
    EXPECT_EQ(column(t, 0),
        (QStringList {u"Tại bàn"_s, u"Mang đi"_s, u"Giao hàng qua app – Grab"_s,
            u"Giao hàng qua app – Khác"_s}));
    EXPECT_EQ(rowTexts(t, 2),
        (QStringList {u"Giao hàng qua app – Grab"_s, u"1"_s, money(40'000), u"40%"_s,
            money(40'000)}));
}

TEST(SalesReport, DiscountsCountOnlyOrdersBelowTheirSubtotal)
{
    ReportInput in = inputFor(u"2025-03-01"_s, u"2025-03-01"_s);
    // paidOrder leaves the subtotal equal to the total, so an order has a discount only once a
    // test raises its subtotal.
    CafeOrder full = paidOrder(1, u"2025-03-01"_s, 100'000); // not discounted
    full.paidByName = u"Lan"_s;
    CafeOrder above = paidOrder(2, u"2025-03-01"_s, 110'000); // total above subtotal: 0
    above.subtotalVnd = 100'000;
    above.paidByName = u"Lan"_s;
    CafeOrder tet = paidOrder(3, u"2025-03-01"_s, 90'000);
    tet.subtotalVnd = 100'000;
    tet.discountReason = u" TET "_s;
    tet.paidByName = u" Minh "_s;
    CafeOrder blank = paidOrder(4, u"2025-03-01"_s, 45'000);
    blank.subtotalVnd = 50'000;
    blank.discountReason = u"   "_s;
    in.paid = {full, above, tet, blank};

    // A total above the subtotal gives 0, not -10,000; a negative amount would reduce the discount
    // sums of other orders.
    EXPECT_EQ(discountOf(above), 0);
    const ReportTable reason = discountsByReason(in);
    EXPECT_EQ(rowTexts(reason, 0),
        (QStringList {u"TET"_s, u"1"_s, money(10'000), money(10'000), u"10%"_s}));
    EXPECT_EQ(rowTexts(reason, 1),
        (QStringList {u"(Không ghi voucher)"_s, u"1"_s, money(5'000), money(5'000), u"10%"_s}));
    // The percentage compares the discount with the subtotals of the discounted orders alone:
    // 15,000 / (100,000 + 50,000) = 10%. Orders 1 and 2 do not enter into it.
    EXPECT_EQ(totalTexts(reason),
        (QStringList {u"Tổng"_s, u"2"_s, money(15'000), money(7'500), u"10%"_s}));

    const ReportTable cashier = discountsByCashier(in);
    EXPECT_FALSE(cashier.total);
    // Rows go from the largest discount down: 10,000, 5,000, 0. A cashier without discounts is
    // still listed, and an order without a payer's name goes under the dash.
    EXPECT_EQ(column(cashier, 0), (QStringList {u"Minh"_s, u"—"_s, u"Lan"_s}));
    EXPECT_EQ(rowTexts(cashier, 2),
        (QStringList {u"Lan"_s, u"2"_s, u"0"_s, u"0%"_s, money(0), u"0%"_s}));

    const ReportTable detail = discountOrders(in);
    // The order list shows the name and reason as stored, spaces included, whereas the two grouped
    // tables trim them.
    EXPECT_EQ(rowTexts(detail, 0),
        (QStringList {u"01/03/2025"_s, u"#3"_s, u" Minh "_s, money(100'000), money(10'000),
            u"10%"_s, u" TET "_s}));
    EXPECT_TRUE(detail.notes.isEmpty());
}

TEST(SalesReport, DiscountOrderListStopsAtTwoHundredWithANote)
{
    ReportInput in = inputFor(u"2025-03-01"_s, u"2025-03-01"_s);
    for (qint64 id = 1; id <= 201; ++id) {
        CafeOrder o = paidOrder(id, u"2025-03-01"_s, 1'000);
        // The discount equals the id, so the amounts run from 1 to 201 without ties.
        o.subtotalVnd = 1'000 + id;
        in.paid.append(o);
    }
    const ReportTable t = discountOrders(in);
    EXPECT_EQ(t.rows.size(), 200);
    EXPECT_EQ(rowTexts(t, 0).at(4), money(201));
    // Row 199 is the last one kept. Order 1, with the smallest discount, is the one dropped, so
    // sorting must happen before the cut.
    EXPECT_EQ(rowTexts(t, 199).at(4), money(2));
    EXPECT_EQ(t.notes, QStringList {u"Chỉ hiện 200 đơn giảm nhiều nhất trong 201 đơn."_s});
}
