/*
 * Turns one ReportInput into the tables about shifts, dining tables and voided orders, with
 * figures already computed and cells in column order. operationsGroup calls the six builders; each
 * reads the input without changing it and returns its own table, so no builder depends on another
 * having run. The two shift tables pass every stored shift through WholeShifts first. The two
 * dining-table reports go over the paid orders and share the isDineIn filter, while the two void
 * reports start from the voided orders.
 */
#include "data/reports/operations_report.h"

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

// Both shift tables take the name from here, so that a shift reads the same in each: id 12 gives
// "Ca #12".
QString shiftName(const Shift &shift)
{
    return u"Ca #"_s + QString::number(shift.id);
}

// Per dining table of the paid dine-in orders.
struct TableUse
{
    // Stays 0 for an active table without a paid order, which still gets a row.
    qint64 n = 0;
    // Sum of whole minutes, each order rounded down before it is added.
    qint64 mins = 0;
    qint64 rev = 0;
};

// Rounded down, so 119 seconds count as 1 minute. An order without a payment time gives 0, and so
// does one paid before its creation time, which would otherwise lower the table's total.
qint64 seatedMinutes(const CafeOrder &order)
{
    const QDateTime end = order.paidAt.value_or(order.createdAt);
    const qint64 seconds = order.createdAt.secsTo(end);
    return seconds > 0 ? seconds / 60 : 0;
}

// minutes / (slots × 60) with one decimal and a decimal comma, a trailing ",0" kept
// ("1,5"); rounded half up in whole numbers so no binary fraction tips a tie.
QString averageBusyTables(qint64 minutes, qint64 slotCount)
{
    // Needs a slotCount above zero; occupancyByHour skips the hours without slots before calling.
    const qint64 divisor = slotCount * 60;
    // This is minutes × 10 / divisor plus one half, with both parts doubled to stay in integers.
    // 75 minutes in 1 slot: (1500 + 60) / 120 = 13, shown as "1,3" for an exact 1.25.
    const qint64 tenths = (minutes * 20 + divisor) / (2 * divisor);
    return QString::number(tenths / 10) + u',' + QString::number(tenths % 10);
}

} // namespace

bool isDineIn(const CafeOrder &order)
{
    // The table is tested first, so a true result also means that tableId is set; tableUsage
    // dereferences it on that ground. A delivery or other channel excludes the order even when it
    // has a table.
    return order.tableId && (!order.channel || *order.channel == SalesChannel::dineIn);
}

ReportTable shiftClosing(const ReportInput &input)
{
    ReportTable t;
    t.id = u"shift_close"_s;
    t.title = u"Báo cáo chốt ca"_s;
    t.columns = {{u"Ca"_s, ColKind::text}, {u"Mở ca"_s, ColKind::text},
        {u"Chốt ca"_s, ColKind::text}, {u"Người mở"_s, ColKind::text},
        {u"Người chốt"_s, ColKind::text}, {u"Tiền đầu ca"_s, ColKind::money},
        {u"Tiền mặt bán"_s, ColKind::money}, {u"Dự kiến"_s, ColKind::money},
        {u"Đếm thực tế"_s, ColKind::money}, {u"Chênh lệch"_s, ColKind::money},
        {u"Bàn giao"_s, ColKind::money}, {u"Còn lại"_s, ColKind::money},
        {u"Doanh thu"_s, ColKind::money}, {u"Ghi chú"_s, ColKind::text}};
    const WholeShifts whole(input);
    for (const ShiftSummary &stored : input.shifts) {
        // In the compact form a stored summary lacks its orders of the range, so every figure
        // below must come from this result and not from `stored`.
        const ShiftSummary s = whole.of(stored);
        const Shift &shift = s.shift;
        const qint64 cashSales = s.cashSalesVnd();
        // The expected cash frozen at closing wins over today's figure.
        const qint64 expected = shift.expectedCashVnd.value_or(shift.openingCashVnd + cashSales);
        // Cells left untouched stay empty: a shift whose cash was not counted has no difference,
        // which is not the same as a difference of 0.
        ReportCell counted, difference, remaining, handover;
        if (shift.handoverVnd)
            handover = *shift.handoverVnd;
        // With 500,000 at opening, 1,200,000 of cash sales, 1,680,000 counted and 1,500,000 handed
        // over, the expected cash is 1,700,000, the difference -20,000 and the remainder 180,000.
        // Without a handover the whole count remains.
        if (shift.countedCashVnd) {
            counted = *shift.countedCashVnd;
            difference = *shift.countedCashVnd - expected;
            remaining = *shift.countedCashVnd - shift.handoverVnd.value_or(0);
        }
        t.rows.append({shiftName(shift), reports::dateTimeText(shift.openedAt),
            shift.closedAt ? reports::dateTimeText(*shift.closedAt) : u"Đang mở"_s,
            reports::orDash(shift.openedByName), shift.closedByName.value_or(QString()),
            shift.openingCashVnd, cashSales, expected, counted, difference, handover, remaining,
            s.revenueVnd(), shift.note.value_or(QString())});
    }
    t.notes = {u"Tiền dự kiến = tiền đầu ca + tiền mặt bán được. Chênh lệch âm nghĩa là thiếu "
               u"tiền so với sổ."_s};
    t.emptyText = u"Chưa có ca nào trong khoảng này."_s;
    return t;
}

// Within a shift the paid orders come first, then the voided, then the open ones, each list in the
// order it was read. The last column follows the state: time of payment, of voiding or of
// creation.
ReportTable shiftOrders(const ReportInput &input)
{
    ReportTable t;
    t.id = u"shift_orders"_s;
    t.title = u"Danh sách hóa đơn trong ca"_s;
    t.columns = {{u"Ca"_s, ColKind::text}, {u"Số phiếu"_s, ColKind::text},
        {u"Trạng thái"_s, ColKind::text}, {u"Hình thức / lý do"_s, ColKind::text},
        {u"Giá trị"_s, ColKind::money}, {u"Giờ"_s, ColKind::text}};
    const auto code = [](const CafeOrder &o) { return u"#"_s + QString::number(o.code); };
    const WholeShifts whole(input);
    for (const ShiftSummary &stored : input.shifts) {
        const ShiftSummary s = whole.of(stored);
        const QString name = shiftName(s.shift);
        for (const CafeOrder &o : s.paidOrders)
            t.rows.append({name, code(o), u"Đã thanh toán"_s,
                paymentLabel(o.paymentMethod, o.paymentDetail.value_or(QString())), o.totalVnd,
                reports::hmText(o.paidAt.value_or(o.createdAt))});
        // A missing void time leaves the cell empty, whereas a paid order falls back to its
        // creation time.
        for (const CafeOrder &o : s.voidedOrders)
            t.rows.append({name, code(o), u"Đã hủy"_s, o.voidReason.value_or(QString()),
                o.totalVnd, o.voidedAt ? reports::hmText(*o.voidedAt) : QString()});
        // Open orders carry no shift id; shiftSummaries assigned them by creation time.
        for (const CafeOrder &o : s.openOrders)
            t.rows.append({name, code(o), u"Chưa thanh toán"_s, u""_s, o.totalVnd,
                reports::hmText(o.createdAt)});
    }
    t.emptyText = u"Chưa có đơn trong ca."_s;
    return t;
}

ReportTable tableUsage(const ReportInput &input)
{
    const QString word = input.labels.of(LabelKey::table);
    const QString lc = input.labels.lc(LabelKey::table);
    QHash<qint64, TableUse> uses;
    // Each table id once. The hash has no usable order, so sorting, summing and output all go
    // through this list.
    QList<qint64> keys;
    for (const CafeOrder &order : input.paid) {
        if (!isDineIn(order))
            continue;
        // Must come before uses[...] below, which inserts the entry and would make the id look
        // already listed.
        if (!uses.contains(*order.tableId))
            keys.append(*order.tableId);
        TableUse &u = uses[*order.tableId];
        u.n += 1;
        u.mins += seatedMinutes(order);
        u.rev += order.totalVnd;
    }
    // Adds the active tables that had no guests as zero rows. An inactive table appears only if it
    // has orders in the period.
    for (qint64 id : input.activeTableIds) {
        if (!uses.contains(id)) {
            uses.insert(id, {});
            keys.append(id);
        }
    }
    // Most visits first, ties by label in natural order. Being stable, the sort keeps tables that
    // also tie on the label in the order they were first met.
    std::stable_sort(keys.begin(), keys.end(), [&](qint64 a, qint64 b) {
        const qint64 na = uses.value(a).n, nb = uses.value(b).n;
        if (na != nb)
            return na > nb;
        return naturalLess(input.tableLabels.value(a), input.tableLabels.value(b));
    });
    // Summed ahead of the rows, because each row's share needs the total number of visits.
    qint64 visits = 0, minutes = 0, revenue = 0;
    for (qint64 id : keys) {
        visits += uses.value(id).n;
        minutes += uses.value(id).mins;
        revenue += uses.value(id).rev;
    }

    ReportTable t;
    t.id = u"table_usage"_s;
    t.title = u"Hiệu suất sử dụng "_s + lc;
    t.columns = {{word, ColKind::text}, {u"Số lượt khách"_s, ColKind::count},
        {u"Thời gian ngồi TB"_s, ColKind::minutes}, {u"Tổng thời gian ngồi"_s, ColKind::minutes},
        {u"Doanh thu"_s, ColKind::money}, {u"Tỷ trọng lượt"_s, ColKind::percent}};
    for (qint64 id : keys) {
        const TableUse u = uses.value(id);
        // Looked up with constFind so that an id without any label can be told from an empty
        // label; only the former is shown as deleted.
        const auto label = input.tableLabels.constFind(id);
        t.rows.append({label != input.tableLabels.constEnd() ? *label : word + u" đã xóa"_s, u.n,
            averageOf(u.mins, u.n), u.mins, u.rev, shareOf(u.n, visits)});
    }
    // The average is taken over all visits, not over the tables' averages: two visits of 30
    // minutes at one table and one of 90 at another give 150 / 3 = 50, not 60.
    if (!t.rows.isEmpty())
        t.total = ReportRow {u"Tổng"_s, visits, averageOf(minutes, visits), minutes, revenue, 100.0};
    t.notes = {u"Thời gian ngồi = từ lúc mở đơn đến lúc thanh toán (đơn tại "_s + lc
        + u" đã thanh toán). Chưa phân khu vực "_s + lc + u" nên báo cáo theo từng "_s + lc
        + u"."_s};
    return t;
}

ReportTable occupancyByHour(const ReportInput &input)
{
    const QString lc = input.labels.lc(LabelKey::table);
    // Occupied minutes per local hour slot (one day's hour), keyed day × 24 + hour.
    QHash<qint64, qint64> slotMinutes;
    for (const CafeOrder &order : input.paid) {
        if (!isDineIn(order))
            continue;
        const qint64 start = order.createdAt.toSecsSinceEpoch();
        qint64 end = order.paidAt ? order.paidAt->toSecsSinceEpoch() : start;
        // Every counted order occupies its table for at least one minute.
        if (end <= start)
            end = start + 60;
        qint64 cursor = start;
        // Cuts the stay at each local hour: 10:40 to 12:10 adds 20 minutes to hour 10, 60 to hour
        // 11 and 10 to hour 12. The boundary lies at least a second after the cursor, so every
        // pass advances and the loop ends.
        while (cursor < end) {
            const reports::LocalParts local = reports::localParts(cursor);
            // The start of the next local hour.
            const qint64 boundary = cursor - local.minute * 60 - local.second + 3600;
            const qint64 segmentEnd = std::min(boundary, end);
            const qint64 minutes = std::clamp<qint64>((segmentEnd - cursor) / 60, 0, 60);
            // Tables occupied in the same hour of the same day add up here, so a slot can hold
            // more than 60 minutes.
            slotMinutes[local.date.toJulianDay() * 24 + local.hour] += minutes;
            cursor = segmentEnd;
        }
    }
    std::array<qint64, 24> minutes {};
    std::array<qint64, 24> slotCount {};
    for (auto it = slotMinutes.constBegin(); it != slotMinutes.constEnd(); ++it) {
        // Undoes the key: the remainder is the hour, and the day drops out.
        const int h = int(it.key() % 24);
        minutes[size_t(h)] += it.value();
        // Counts the days on which this hour had guests; days without any do not dilute the
        // average.
        slotCount[size_t(h)] += 1;
    }
    const qint64 active = input.activeTableIds.size();

    ReportTable t;
    t.id = u"occupancy"_s;
    t.title = u"Tỷ lệ lấp đầy "_s + lc + u" theo khung giờ"_s;
    t.columns = {{u"Khung giờ"_s, ColKind::text}, {u"Số "_s + lc + u" có khách TB"_s, ColKind::text},
        {u"Tỷ lệ lấp đầy"_s, ColKind::percent}};
    qint64 allMinutes = 0, allSlots = 0;
    for (int h = 0; h < 24; ++h) {
        if (slotCount[size_t(h)] == 0)
            continue;
        // 90 minutes over 2 slots are 90 / 120 = 0.75 busy tables, or 15% of 5 active ones. The
        // rate uses this unrounded value, while the text column shows "0,8".
        const double busy = double(minutes[size_t(h)]) / double(slotCount[size_t(h)] * 60);
        t.rows.append({two(h) + u":00 – "_s + two(h) + u":59"_s, averageBusyTables(minutes[size_t(h)], slotCount[size_t(h)]),
            active == 0 ? 0.0 : busy * 100.0 / double(active)});
        allMinutes += minutes[size_t(h)];
        allSlots += slotCount[size_t(h)];
    }
    // Weighted by slots, so an hour busy on many days counts for more than one busy on a single
    // day. The tests avoid a division by zero when there are no active tables or no orders.
    const double overall = active == 0 || allSlots == 0
        ? 0.0
        : double(allMinutes) * 100.0 / (double(allSlots) * 60.0 * double(active));
    t.notes = {u"Tỷ lệ lấp đầy chung trong các giờ có khách: "_s + formatPercent(overall)
        + u" (trên "_s + QString::number(active) + u' ' + lc + u" đang dùng). Chỉ tính đơn tại "_s
        + lc + u" đã thanh toán; \"số "_s + lc
        + u" có khách TB\" là trung bình trong các giờ có khách của kỳ."_s};
    return t;
}

ReportTable voidsReport(const ReportInput &input)
{
    // A copy, since the input is const and the sort works in place.
    QList<CafeOrder> orders = input.voided;
    std::stable_sort(orders.begin(), orders.end(), [](const CafeOrder &a, const CafeOrder &b) {
        return a.voidedAt.value_or(a.createdAt) < b.voidedAt.value_or(b.createdAt);
    });
    ReportTable t;
    t.id = u"voids"_s;
    t.title = u"Lịch sử hủy đơn / hoàn tiền"_s;
    t.columns = {{u"Thời điểm hủy"_s, ColKind::text}, {u"Số phiếu"_s, ColKind::text},
        {u"Nơi phục vụ"_s, ColKind::text}, {u"Tình trạng lúc hủy"_s, ColKind::text},
        {u"Giá trị"_s, ColKind::money}, {u"Lý do hủy"_s, ColKind::text},
        {u"Nhân viên hủy"_s, ColKind::text}, {u"Người tạo đơn"_s, ColKind::text}};
    qint64 total = 0, refundedN = 0, refunded = 0;
    for (const CafeOrder &o : orders) {
        // Without a void time the business date is shown, although the sort above placed the order
        // by its creation time.
        t.rows.append(
            {o.voidedAt ? reports::dateTimeText(*o.voidedAt) : reports::dmyOf(o.businessDate),
                u"#"_s + QString::number(o.code),
                placeLabel(o.channel, o.tableId, o.deliveryApp, input.tableLabels),
                o.paidAt ? u"Đã thanh toán – hoàn tiền"_s : u"Chưa thanh toán"_s, o.totalVnd,
                o.voidReason.value_or(QString()), reports::orDash(o.voidedByName),
                reports::orDash(o.createdByName)});
        total += o.totalVnd;
        // A payment time on a voided order marks it as refunded. Its value counts in both sums:
        // voids of 50,000 unpaid and 80,000 paid give a total of 130,000, of which 80,000
        // refunded.
        if (o.paidAt) {
            refundedN += 1;
            refunded += o.totalVnd;
        }
    }
    if (!t.rows.isEmpty())
        t.total = ReportRow {u"Tổng "_s + QString::number(t.rows.size()) + u" đơn"_s, u""_s, u""_s,
            u""_s, total, u""_s, u""_s, u""_s};
    t.notes = {u"Số đơn hủy sau khi đã thanh toán (hoàn tiền): "_s + QString::number(refundedN)
            + u" đơn, "_s + formatCell(refunded, ColKind::money)
            + u". Mọi lần hủy đều bắt buộc có lý do và được ghi tên nhân viên thực hiện."_s,
        u"Ứng dụng chưa ghi riêng việc hủy từng "_s + input.labels.lc(LabelKey::product)
            + u" lẻ trong đơn đang mở."_s};
    t.emptyText = u"Không có đơn nào bị hủy trong khoảng này."_s;
    return t;
}

ReportTable voidsByStaff(const ReportInput &input)
{
    struct Staff
    {
        // Repeats the hash key, because values() below returns the entries without their keys.
        QString name;
        qint64 n = 0;
        qint64 sum = 0;
    };
    QHash<QString, Staff> staff;
    for (const CafeOrder &o : input.voided) {
        // Grouped by the same text that voidsReport shows for the person, so the counts here match
        // the lines there.
        const QString name = reports::orDash(o.voidedByName);
        Staff &s = staff[name];
        s.name = name;
        s.n += 1;
        s.sum += o.totalVnd;
    }
    QList<Staff> sorted = staff.values();
    std::sort(sorted.begin(), sorted.end(), [](const Staff &a, const Staff &b) { return a.n > b.n; });
    ReportTable t;
    t.id = u"voids_staff"_s;
    t.title = u"Hủy đơn theo nhân viên"_s;
    t.columns = {{u"Nhân viên"_s, ColKind::text}, {u"Số đơn hủy"_s, ColKind::count},
        {u"Giá trị"_s, ColKind::money}};
    for (const Staff &s : sorted)
        t.rows.append({s.name, s.n, s.sum});
    return t;
}

ReportGroup operationsGroup(const ReportInput &input)
{
    // The order of the calls is the order of the tables in the group.
    return {u"operations"_s, input.labels.of(LabelKey::reportTablesTab),
        {shiftClosing(input), shiftOrders(input), tableUsage(input), occupancyByHour(input),
            voidsReport(input), voidsByStaff(input)}};
}
