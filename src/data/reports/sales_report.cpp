/*
 * Turns the loaded paid orders into the tables of the sales tab. The grouping builders walk the
 * orders once, add up counts and amounts per key, sort the groups and write rows from them.
 * Revenue is the order total after discount, and discountOf is the one definition of a discount
 * that the period table and the three discount tables share. Periods go by business date but hours
 * by payment time, so an order can count under one date and an hour of the next. Builders only
 * read the input and share no running state, so their order in salesGroup matters for display
 * alone.
 */
#include "data/reports/sales_report.h"

#include "data/reports/report_texts.h"
#include "data/reports/whole_shifts.h"
#include "domain/date_texts.h"
#include "domain/natural_order.h"
#include "domain/order_labels.h"

#include <QMap>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 maxDiscount = qint64(1) << 52;
// Limits the rows of discountOrders only; the tables by reason and by cashier count every
// discounted order.
constexpr int discountOrderLimit = 200;

ReportColumn col(const QString &title, ColKind kind)
{
    return {title, kind};
}

QString dayMonth(QDate date)
{
    return two(date.day()) + u'/' + two(date.month());
}

// The local hour an order was paid, or created when it has no payment time.
int paymentHour(const CafeOrder &order)
{
    // Falls within 0 to 23, which revenueByHour relies on when it uses the hour as an array index
    // without a check.
    return reports::localParts(order.paidAt.value_or(order.createdAt)).hour;
}

// Keeps the order of input.paid, creation time then id, which discountOrders depends on for equal
// discounts.
QList<CafeOrder> discounted(const ReportInput &input)
{
    QList<CafeOrder> orders;
    for (const CafeOrder &order : input.paid) {
        if (discountOf(order) > 0)
            orders.append(order);
    }
    return orders;
}

QString cashierOf(const CafeOrder &order)
{
    // An absent, empty or blank name becomes the same dash, so such orders share one row in the
    // cashier table.
    const QString name = order.paidByName.value_or(QString()).trimmed();
    return name.isEmpty() ? u"—"_s : name;
}

} // namespace

qint64 discountOf(const CafeOrder &order)
{
    const qint64 d = order.subtotalVnd - order.totalVnd;
    // An order whose total exceeds its subtotal counts as not discounted: 50,000 - 60,000 gives 0,
    // not -10,000, and so cannot lower a sum of discounts.
    return std::clamp<qint64>(d, 0, maxDiscount);
}

// Returns a label to show and a key to sort by. The two differ because labels put the small unit
// first: as text, "01/2026" would come before "03/2025", while the keys "2025-03" and "2026-01"
// sort by time.
PeriodKey periodKeyOf(const QString &businessDate, Granularity granularity)
{
    const QDate date = reports::dateOf(businessDate);
    switch (granularity) {
    case Granularity::day:
        return {dmy(date), businessDate};
    case Granularity::week: {
        // Qt numbers Monday 1 to Sunday 7, so Saturday 2025-03-01 goes back 5 days to Monday
        // 2025-02-24, and its week ends on 2025-03-02.
        const QDate monday = date.addDays(-(date.dayOfWeek() - 1));
        const QDate sunday = monday.addDays(6);
        // The label carries Sunday's year and the key Monday's date: the week from 2024-12-30 to
        // 2025-01-05 is labelled 2025 but sorts by its start in 2024.
        return {u"Tuần "_s + dayMonth(monday) + u" – "_s + dayMonth(sunday) + u'/'
                    + QString::number(sunday.year()),
            ymd(monday)};
    }
    case Granularity::month: {
        const QString year = QString::number(date.year());
        // The month needs its leading zero in the key, or October ("10") would sort before
        // September ("9").
        return {two(date.month()) + u'/' + year, year + u'-' + two(date.month())};
    }
    case Granularity::year: {
        const QString year = QString::number(date.year());
        return {year, year};
    }
    }
    return {};
}

ReportTable revenueByPeriod(const ReportInput &input, Granularity granularity)
{
    // These three arrays are indexed by the numeric value of the granularity, so their entries
    // must follow the order of its enumerators.
    static const std::array<QString, 4> ids {
        u"revenue_day"_s, u"revenue_week"_s, u"revenue_month"_s, u"revenue_year"_s};
    static const std::array<QString, 4> words {u"ngày"_s, u"tuần"_s, u"tháng"_s, u"năm"_s};
    static const std::array<QString, 4> heads {u"Ngày"_s, u"Tuần"_s, u"Tháng"_s, u"Năm"_s};
    const auto g = static_cast<size_t>(granularity);

    struct Period
    {
        QString label;
        qint64 n = 0;
        qint64 revenue = 0;
        qint64 discount = 0;
    };
    // Days first, then their periods: a year holds far fewer dates than orders.
    QHash<QString, Period> days;
    for (const CafeOrder &order : input.paid) {
        // The first order of a date creates its entry with zero sums.
        Period &d = days[order.businessDate];
        d.n += 1;
        d.revenue += order.totalVnd;
        d.discount += discountOf(order);
    }
    QMap<QString, Period> periods; // by sort key, which sorts chronologically as text
    qint64 n = 0, revenue = 0, discount = 0;
    // The hash gives the dates in no fixed order; sums do not mind, and the sorted map puts the
    // periods in order. Only dates of the range arrive here, so a week or month cut by the range
    // holds a part of its days under the full label.
    for (auto it = days.constBegin(); it != days.constEnd(); ++it) {
        const PeriodKey key = periodKeyOf(it.key(), granularity);
        Period &p = periods[key.sortKey];
        // Written again for each day of the period, with the same text each time.
        p.label = key.label;
        p.n += it->n;
        p.revenue += it->revenue;
        p.discount += it->discount;
        n += it->n;
        revenue += it->revenue;
        discount += it->discount;
    }

    ReportTable t;
    t.id = ids[g];
    t.title = u"Doanh thu theo "_s + words[g];
    t.columns = {col(heads[g], ColKind::text), col(u"Số đơn"_s, ColKind::count),
        col(u"Doanh thu"_s, ColKind::money), col(u"Trung bình/đơn"_s, ColKind::money),
        col(u"Đã giảm giá"_s, ColKind::money)};
    for (const Period &p : periods)
        t.rows.append({p.label, p.n, p.revenue, averageOf(p.revenue, p.n), p.discount});
    // The average is taken from the totals, not from the row averages: one order of 100,000 and
    // three worth 60,000 together give 160,000 / 4 = 40,000, while the mean of the rows' 100,000
    // and 20,000 would be 60,000. The total is set even without rows, where averageOf returns 0.
    t.total = ReportRow {u"Tổng"_s, n, revenue, averageOf(revenue, n), discount};
    t.notes = {u"Chỉ tính đơn đã thanh toán, theo ngày tạo đơn, sau giảm giá."_s};
    return t;
}

ReportTable revenueByShift(const ReportInput &input)
{
    ReportTable t;
    t.id = u"revenue_shift"_s;
    t.title = u"Doanh thu theo ca làm việc"_s;
    t.columns = {col(u"Ca"_s, ColKind::text), col(u"Mở ca"_s, ColKind::text),
        col(u"Chốt ca"_s, ColKind::text), col(u"Người mở"_s, ColKind::text),
        col(u"Số đơn"_s, ColKind::count), col(u"Doanh thu"_s, ColKind::money),
        col(u"Tiền mặt"_s, ColKind::money), col(u"Không tiền mặt"_s, ColKind::money)};

    qint64 totalN = 0, totalRevenue = 0;
    // Ids of the orders counted under a shift, so that the second pass can tell which paid orders
    // are left.
    QSet<qint64> inShifts;
    const WholeShifts whole(input);
    for (const ShiftSummary &stored : input.shifts) {
        // In the compact form a stored shift lacks its orders of the range, so the orders must be
        // read from the completed copy; counting those of `stored` would fall short.
        const ShiftSummary s = whole.of(stored);
        qint64 revenue = 0, cash = 0;
        // All paid orders of the shift count, even those dated outside the range, so the total
        // here can differ from that of revenueByPeriod.
        for (const CafeOrder &order : s.paidOrders) {
            inShifts.insert(order.id);
            revenue += order.totalVnd;
            // An order without a stored method does not equal cash, so its amount ends up in the
            // non-cash column, which is revenue minus cash.
            if (order.paymentMethod == PaymentMethod::cash)
                cash += order.totalVnd;
        }
        const qint64 n = s.paidOrders.size();
        t.rows.append({u"Ca #"_s + QString::number(s.shift.id),
            reports::dateTimeText(s.shift.openedAt),
            s.shift.closedAt ? reports::dateTimeText(*s.shift.closedAt) : u"Đang mở"_s,
            reports::orDash(s.shift.openedByName), n, revenue, cash, revenue - cash});
        totalN += n;
        totalRevenue += revenue;
    }
    qint64 outN = 0, outRevenue = 0, outCash = 0;
    // Gathers the paid orders that no listed shift holds into one last row, so that none of the
    // range drops out of the total.
    for (const CafeOrder &order : input.paid) {
        if (inShifts.contains(order.id))
            continue;
        outN += 1;
        outRevenue += order.totalVnd;
        if (order.paymentMethod == PaymentMethod::cash)
            outCash += order.totalVnd;
    }
    if (outN > 0) {
        t.rows.append({u"Ngoài ca"_s, u""_s, u""_s, u""_s, outN, outRevenue, outCash,
            outRevenue - outCash});
        totalN += outN;
        totalRevenue += outRevenue;
    }
    // The two cash columns get no total: an empty cell is written as "" and not as 0.
    if (!t.rows.isEmpty())
        t.total = ReportRow {u"Tổng"_s, u""_s, u""_s, u""_s, totalN, totalRevenue, {}, {}};
    t.notes = {u"Đơn được tính vào ca đang mở lúc thanh toán. \"Ngoài ca\" là đơn thanh toán khi "
               u"chưa mở ca."_s};
    t.emptyText = u"Chưa có ca nào trong khoảng này."_s;
    return t;
}

ReportTable revenueByHour(const ReportInput &input)
{
    std::array<qint64, 24> orders {};
    std::array<qint64, 24> revenue {};
    qint64 totalN = 0, total = 0;
    for (const CafeOrder &order : input.paid) {
        const int h = paymentHour(order);
        orders[h] += 1;
        revenue[h] += order.totalVnd;
        totalN += 1;
        total += order.totalVnd;
    }

    ReportTable t;
    t.id = u"revenue_hour"_s;
    t.title = u"Doanh thu theo khung giờ (giờ cao điểm)"_s;
    t.columns = {col(u"Khung giờ"_s, ColKind::text), col(u"Số đơn"_s, ColKind::count),
        col(u"Doanh thu"_s, ColKind::money), col(u"Tỷ trọng"_s, ColKind::percent),
        col(u"Trung bình/đơn"_s, ColKind::money)};
    // Holds only the hours that have a row, so an hour without orders can never be named a peak,
    // even when fewer than three hours had sales.
    QList<int> hours;
    for (int h = 0; h < 24; ++h) {
        if (orders[h] == 0)
            continue;
        hours.append(h);
        t.rows.append({two(h) + u":00 – "_s + two(h) + u":59"_s, orders[h], revenue[h],
            shareOf(revenue[h], total), averageOf(revenue[h], orders[h])});
    }
    // The share is written as 100 and not added up from the rows, whose rounded texts need not
    // reach it: three equal hours show 33,3% each. The average column is left empty.
    if (!t.rows.isEmpty())
        t.total = ReportRow {u"Tổng"_s, totalN, total, 100.0, {}};

    // The busiest hours by revenue; a tie keeps the earlier hour.
    QList<int> peaks = hours;
    std::stable_sort(peaks.begin(), peaks.end(),
        [&](int a, int b) { return revenue[a] > revenue[b]; });
    peaks = peaks.mid(0, 3);
    // Back to clock order for the note. With 500 at 08h, 900 at 12h, 700 at 18h and 300 at 19h,
    // the sort by revenue keeps 12, 18, 8, and the note reads 08h, 12h, 18h.
    std::sort(peaks.begin(), peaks.end());
    if (!peaks.isEmpty()) {
        QStringList words;
        for (int h : peaks)
            words.append(two(h) + u'h');
        t.notes.append(u"Giờ cao điểm (doanh thu cao nhất): "_s + words.join(u", "_s)
            + u". Dùng để bố trí nhân sự."_s);
    }
    t.notes.append(u"Tính theo giờ thanh toán."_s);
    return t;
}

ReportTable revenueByPayment(const ReportInput &input)
{
    struct Group
    {
        QString label;
        qint64 method = 0;
        qint64 n = 0;
        qint64 revenue = 0;
    };
    // Keyed by the label and not by the method, so one method takes several rows when the payment
    // detail changes its label.
    QHash<QString, Group> groups;
    // One slot per stored method index, 0 to 4. The index is not checked, so a new payment method
    // needs a larger array as well as a place in the note below.
    std::array<qint64, 5> byStoredMethod {};
    qint64 totalN = 0, total = 0;
    for (const CafeOrder &order : input.paid) {
        // An order without a method is listed as `other` in the table but stays out of
        // byStoredMethod. With 20,000 lacking a method and 30,000 stored as `other`, the table
        // counts 50,000 under `other` and the note says 30,000.
        const PaymentMethod method = order.paymentMethod.value_or(PaymentMethod::other);
        const QString label = paymentLabel(method, order.paymentDetail.value_or(QString()));
        Group &g = groups[label];
        g.label = label;
        g.method = storedEnumIndex(method);
        g.n += 1;
        g.revenue += order.totalVnd;
        totalN += 1;
        total += order.totalVnd;
        // Only a stored method counts in the reconciliation amounts.
        if (order.paymentMethod)
            byStoredMethod[size_t(storedEnumIndex(*order.paymentMethod))] += order.totalVnd;
    }
    QList<Group> sorted = groups.values();
    // The stored index comes first, which keeps the rows of one method together; the label then
    // orders them within it.
    std::sort(sorted.begin(), sorted.end(), [](const Group &a, const Group &b) {
        return a.method != b.method ? a.method < b.method : naturalLess(a.label, b.label);
    });

    ReportTable t;
    t.id = u"payment"_s;
    t.title = u"Doanh thu theo hình thức thanh toán"_s;
    t.columns = {col(u"Hình thức"_s, ColKind::text), col(u"Số đơn"_s, ColKind::count),
        col(u"Doanh thu"_s, ColKind::money), col(u"Tỷ trọng"_s, ColKind::percent)};
    for (const Group &g : sorted)
        t.rows.append({g.label, g.n, g.revenue, shareOf(g.revenue, total)});
    if (!t.rows.isEmpty())
        t.total = ReportRow {u"Tổng"_s, totalN, total, 100.0};
    const auto m = [&](PaymentMethod method) {
        return formatCell(byStoredMethod[size_t(storedEnumIndex(method))], ColKind::money);
    };
    t.notes = {u"Đối soát: tiền mặt bán được "_s + m(PaymentMethod::cash)
        + u" (cộng tiền đầu ca để ra tiền tồn quỹ); chuyển khoản/QR về tài khoản "_s
        + m(PaymentMethod::transfer) + u"; thẻ POS "_s + m(PaymentMethod::card)
        + u"; ví điện tử "_s + m(PaymentMethod::ewallet) + u"; khác "_s
        + m(PaymentMethod::other) + u"."_s};
    return t;
}

ReportTable revenueByChannel(const ReportInput &input)
{
    struct Group
    {
        QString label;
        qint64 channel = 0;
        qint64 n = 0;
        qint64 revenue = 0;
    };
    QHash<QString, Group> groups;
    qint64 totalN = 0, total = 0;
    for (const CafeOrder &order : input.paid) {
        // Without a stored channel, an order with a table counts as dine-in and one without as
        // takeaway; delivery is never inferred.
        const SalesChannel channel = order.channel.value_or(
            order.tableId ? SalesChannel::dineIn : SalesChannel::takeaway);
        QString label;
        switch (channel) {
        case SalesChannel::dineIn:
            label = u"Tại bàn"_s;
            break;
        case SalesChannel::takeaway:
            label = u"Mang đi"_s;
            break;
        case SalesChannel::delivery: {
            // Trimmed so that stray spaces do not split an app into two rows; a missing or blank
            // name goes to "Khác".
            const QString app = order.deliveryApp.value_or(QString()).trimmed();
            label = u"Giao hàng qua app – "_s + (app.isEmpty() ? u"Khác"_s : app);
            break;
        }
        }
        Group &g = groups[label];
        g.label = label;
        g.channel = storedEnumIndex(channel);
        g.n += 1;
        g.revenue += order.totalVnd;
        totalN += 1;
        total += order.totalVnd;
    }
    QList<Group> sorted = groups.values();
    // Delivery rows share one channel index, so they stay together and only the app name in the
    // label orders them.
    std::sort(sorted.begin(), sorted.end(), [](const Group &a, const Group &b) {
        return a.channel != b.channel ? a.channel < b.channel : naturalLess(a.label, b.label);
    });

    ReportTable t;
    t.id = u"channel"_s;
    t.title = u"Doanh thu theo kênh bán hàng"_s;
    t.columns = {col(u"Kênh"_s, ColKind::text), col(u"Số đơn"_s, ColKind::count),
        col(u"Doanh thu"_s, ColKind::money), col(u"Tỷ trọng"_s, ColKind::percent),
        col(u"Trung bình/đơn"_s, ColKind::money)};
    for (const Group &g : sorted)
        t.rows.append(
            {g.label, g.n, g.revenue, shareOf(g.revenue, total), averageOf(g.revenue, g.n)});
    // Only the average over all channels is left empty here; each row has its own.
    if (!t.rows.isEmpty())
        t.total = ReportRow {u"Tổng"_s, totalN, total, 100.0, {}};
    t.notes = {u"Doanh thu là số tiền ghi trên đơn; chưa trừ hoa hồng của app giao hàng."_s};
    return t;
}

ReportTable discountsByReason(const ReportInput &input)
{
    struct Group
    {
        QString key;
        // n counts the orders, d adds up their discounts and s their subtotals before discount;
        // the running totals outside the struct use the same letters.
        qint64 n = 0;
        qint64 d = 0;
        qint64 s = 0;
    };
    QHash<QString, Group> groups;
    qint64 n = 0, d = 0, s = 0;
    for (const CafeOrder &order : discounted(input)) {
        // Trimmed before it becomes the key, so "TET" and "TET " are one voucher; orders without a
        // reason gather in a row of their own.
        QString key = order.discountReason.value_or(QString()).trimmed();
        if (key.isEmpty())
            key = u"(Không ghi voucher)"_s;
        Group &g = groups[key];
        g.key = key;
        g.n += 1;
        g.d += discountOf(order);
        g.s += order.subtotalVnd;
        n += 1;
        d += discountOf(order);
        s += order.subtotalVnd;
    }
    QList<Group> sorted = groups.values();
    // The largest discount sum comes first.
    std::sort(sorted.begin(), sorted.end(), [](const Group &a, const Group &b) { return a.d > b.d; });

    ReportTable t;
    t.id = u"discount_reason"_s;
    t.title = u"Giảm giá theo voucher / chương trình"_s;
    t.columns = {col(u"Voucher / chương trình"_s, ColKind::text),
        col(u"Số đơn"_s, ColKind::count), col(u"Tổng giảm"_s, ColKind::money),
        col(u"Giảm TB/đơn"_s, ColKind::money), col(u"Giảm / giá trị đơn"_s, ColKind::percent)};
    // The share is weighted by order value: 10,000 off 100,000 and 10,000 off 20,000 give 20,000 /
    // 120,000, shown as 16,7%, and not the 30% that averaging 10% and 50% would give.
    for (const Group &g : sorted)
        t.rows.append({g.key, g.n, g.d, averageOf(g.d, g.n), shareOf(g.d, g.s)});
    if (!t.rows.isEmpty())
        t.total = ReportRow {u"Tổng"_s, n, d, averageOf(d, n), shareOf(d, s)};
    t.notes = {u"Tên voucher do thu ngân nhập khi giảm giá (tùy chọn)."_s};
    return t;
}

ReportTable discountsByCashier(const ReportInput &input)
{
    struct Cashier
    {
        QString name;
        qint64 sold = 0;
        qint64 n = 0;
        qint64 d = 0;
        qint64 s = 0;
    };
    QHash<QString, Cashier> cashiers;
    // Walks all paid orders, not just the discounted ones, because the rate needs every sale of
    // the cashier as its base. A cashier who gave no discount still gets a row, with zeros.
    for (const CafeOrder &order : input.paid) {
        Cashier &c = cashiers[cashierOf(order)];
        c.name = cashierOf(order);
        c.sold += 1;
        const qint64 discount = discountOf(order);
        // The subtotal is added for discounted orders only, so the last column compares discounts
        // with the orders they were given on. The rate column is separate: 4 discounted orders out
        // of 40 sold give 10%.
        if (discount > 0) {
            c.n += 1;
            c.d += discount;
            c.s += order.subtotalVnd;
        }
    }
    QList<Cashier> sorted = cashiers.values();
    std::sort(
        sorted.begin(), sorted.end(), [](const Cashier &a, const Cashier &b) { return a.d > b.d; });

    ReportTable t;
    t.id = u"discount_cashier"_s;
    t.title = u"Giảm giá theo nhân viên thanh toán"_s;
    t.columns = {col(u"Nhân viên"_s, ColKind::text), col(u"Số đơn bán"_s, ColKind::count),
        col(u"Số đơn có giảm"_s, ColKind::count), col(u"Tỷ lệ đơn có giảm"_s, ColKind::percent),
        col(u"Tổng giảm"_s, ColKind::money), col(u"Giảm / giá trị đơn"_s, ColKind::percent)};
    for (const Cashier &c : sorted)
        t.rows.append({c.name, c.sold, c.n, shareOf(c.n, c.sold), c.d, shareOf(c.d, c.s)});
    t.notes = {u"Dùng để kiểm soát việc giảm giá của từng thu ngân."_s};
    return t;
}

ReportTable discountOrders(const ReportInput &input)
{
    QList<CafeOrder> orders = discounted(input);
    // Stable, so orders with the same discount stay in order of creation and the cut below picks
    // the same ones on every run.
    std::stable_sort(orders.begin(), orders.end(), [](const CafeOrder &a, const CafeOrder &b) {
        return discountOf(a) > discountOf(b);
    });

    ReportTable t;
    t.id = u"discount_orders"_s;
    t.title = u"Chi tiết các đơn có giảm giá"_s;
    t.columns = {col(u"Ngày"_s, ColKind::text), col(u"Số phiếu"_s, ColKind::text),
        col(u"Nhân viên"_s, ColKind::text), col(u"Tạm tính"_s, ColKind::money),
        col(u"Giảm"_s, ColKind::money), col(u"Giảm %"_s, ColKind::percent),
        col(u"Voucher / chương trình"_s, ColKind::text)};
    // Sorting comes before this cut, so the orders kept are those with the largest discounts; a
    // shorter list passes whole.
    for (const CafeOrder &order : orders.mid(0, discountOrderLimit)) {
        const qint64 discount = discountOf(order);
        // The share is of the order's own subtotal: 15,000 off 60,000 shows 25%.
        t.rows.append({reports::dmyOf(order.businessDate), u"#"_s + QString::number(order.code),
            reports::orDash(order.paidByName), order.subtotalVnd, discount,
            shareOf(discount, order.subtotalVnd), order.discountReason.value_or(QString())});
    }
    // Appears only when rows were cut: 250 orders give a note of 200 out of 250, exactly 200 give
    // none.
    if (orders.size() > discountOrderLimit)
        t.notes = {u"Chỉ hiện "_s + QString::number(discountOrderLimit)
            + u" đơn giảm nhiều nhất trong "_s + QString::number(orders.size()) + u" đơn."_s};
    return t;
}

ReportGroup salesGroup(const ReportInput &input)
{
    // The list order is the display order. Each call goes over the input by itself, so a table can
    // be moved or removed without touching the others, but a new one needs an id not used in any
    // group.
    return {u"sales"_s, u"Bán hàng & Doanh thu"_s,
        {revenueByPeriod(input, Granularity::day), revenueByPeriod(input, Granularity::week),
            revenueByPeriod(input, Granularity::month), revenueByPeriod(input, Granularity::year),
            revenueByShift(input), revenueByHour(input), revenueByPayment(input),
            revenueByChannel(input), discountsByReason(input), discountsByCashier(input),
            discountOrders(input)}};
}
