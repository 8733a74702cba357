/*
 * Turns the paid orders and money vouchers of one ReportInput into the eight tables of the money
 * group. Sales come from the orders, other income and expenses from the vouchers; daysOf joins the
 * two by business date for the daily book and the ledgers, while profitLoss sets its sums beside
 * previous-period figures already in the input. The tables by category and staff read the vouchers
 * through live, which drops voided ones, and moneyVoids reads just the voided ones. The functions
 * change nothing in the input and do not depend on each other's order.
 */
#include "data/reports/money_report.h"

#include "data/reports/report_texts.h"

#include <QMap>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Keeps the input's order, which profitLoss relies on for the order of expense lines with equal
// sums.
QList<MoneyEntry> live(const ReportInput &input)
{
    QList<MoneyEntry> entries;
    for (const MoneyEntry &e : input.money.entries) {
        if (!e.voidedAt)
            entries.append(e);
    }
    return entries;
}

// Different ids without a name get the same text, so tables that group by name merge them into one
// line.
QString categoryName(const ReportInput &input, qint64 id)
{
    const auto it = input.money.categoryNames.constFind(id);
    return it != input.money.categoryNames.constEnd() ? *it : u"Danh mục đã xóa"_s;
}

QString kindName(MoneyKind kind)
{
    return kind == MoneyKind::income ? u"Thu"_s : u"Chi"_s;
}

// The day sums of one book: sales, other income, expense.
struct Day
{
    qint64 sales = 0;
    qint64 income = 0;
    qint64 expense = 0;
    // Expenses are stored as positive amounts and subtracted here: sales 900, income 100 and
    // expense 300 give 700.
    qint64 net() const { return sales + income - expense; }
};

// Day sums by business date (ascending), of every source or of one.
QMap<QString, Day> daysOf(const ReportInput &input, std::optional<MoneySource> only)
{
    // Collected in a hash first, then copied into a QMap for the order. Dates are compared as
    // text, so the order is right only for year-first dates.
    QHash<QString, Day> days;
    for (const CafeOrder &order : input.paid) {
        // An order whose payment method maps to no source differs from any given source. It is
        // left out of the source ledgers but still counts when only is empty, so the ledgers'
        // sales can add up to less than the daily book's.
        if (only && moneySourceOf(order.paymentMethod) != only)
            continue;
        days[order.businessDate].sales += order.totalVnd;
    }
    for (const MoneyEntry &e : input.money.entries) {
        if (e.voidedAt || (only && e.source != *only))
            continue;
        Day &d = days[e.businessDate];
        (e.kind == MoneyKind::income ? d.income : d.expense) += e.amountVnd;
    }
    QMap<QString, Day> sorted;
    for (auto it = days.constBegin(); it != days.constEnd(); ++it)
        sorted.insert(it.key(), it.value());
    return sorted;
}

} // namespace

// Sums the current period from orders and live vouchers; the previous period's figures arrive
// already summed. Expense lines are matched between the periods by category name, not by id.
ReportTable profitLoss(const ReportInput &input)
{
    const MoneyInput &m = input.money;
    qint64 revenue = 0, income = 0;
    for (const CafeOrder &order : input.paid)
        revenue += order.totalVnd;
    QHash<QString, qint64> expenses;
    // Records the order in which names first appear, since the hash has none to offer the stable
    // sort.
    QStringList names;
    for (const MoneyEntry &e : live(input)) {
        if (e.kind == MoneyKind::income) {
            income += e.amountVnd;
            continue;
        }
        const QString name = categoryName(input, e.categoryId);
        if (!expenses.contains(name))
            names.append(name);
        expenses[name] += e.amountVnd;
    }
    // A category with spending in the previous period alone still needs its line, otherwise the
    // expense lines would not add up to the previous total.
    for (auto it = m.prevExpenseByCategory.constBegin(); it != m.prevExpenseByCategory.constEnd();
        ++it) {
        if (!names.contains(it.key()))
            names.append(it.key());
    }
    // Largest current expense first. A name known just from the previous period counts as 0 here:
    // 500 stands before 300, and 300 before such a name.
    std::stable_sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
        return expenses.value(a) > expenses.value(b);
    });
    qint64 expense = 0, prevExpense = 0;
    for (qint64 v : std::as_const(expenses))
        expense += v;
    for (qint64 v : m.prevExpenseByCategory)
        prevExpense += v;

    ReportTable t;
    t.id = u"profit_loss"_s;
    t.title = u"Lãi lỗ đơn giản"_s;
    t.columns = {{u"Khoản mục"_s, ColKind::text}, {u"Kỳ này"_s, ColKind::money},
        {u"Kỳ trước"_s, ColKind::money}, {u"Chênh lệch"_s, ColKind::money}};
    // The difference is current minus previous: 1200 against 1000 gives 200. On an expense line a
    // positive difference therefore means that spending rose.
    const auto row = [&](const QString &label, qint64 now, qint64 before) {
        t.rows.append({label, now, before, now - before});
    };
    row(u"Doanh thu bán hàng"_s, revenue, m.prevRevenue);
    row(u"Thu khác"_s, income, m.prevIncome);
    row(u"TỔNG THU"_s, revenue + income, m.prevRevenue + m.prevIncome);
    for (const QString &name : names)
        row(u"Chi: "_s + name, expenses.value(name), m.prevExpenseByCategory.value(name));
    row(u"TỔNG CHI"_s, expense, prevExpense);
    row(u"LÃI (LỖ) TẠM TÍNH"_s, revenue + income - expense,
        m.prevRevenue + m.prevIncome - prevExpense);
    // Without a previous period in the input there are no dates to print, and the note is left
    // out.
    if (!m.prevFrom.isEmpty())
        t.notes.append(u"Kỳ trước: từ "_s + reports::dmyOf(m.prevFrom) + u" đến "_s
            + reports::dmyOf(m.prevTo) + u" (cùng số ngày)."_s);
    t.notes.append(u"Lãi tạm tính = doanh thu bán hàng + thu khác − chi. Chưa tính thuế, khấu "
                   u"hao, giá vốn từng "_s
        + input.labels.lc(LabelKey::product)
        + u", công nợ; chi theo ngày phát sinh trên phiếu. Số liệu quản lý nội bộ, không phải "
          u"báo cáo tài chính hay tờ khai thuế."_s);
    return t;
}

// A day gets a row if it has a paid order or a live voucher; days without either are not filled
// in.
ReportTable cashbookDaily(const ReportInput &input)
{
    ReportTable t;
    t.id = u"cashbook"_s;
    t.title = u"Sổ thu chi (mọi nguồn tiền)"_s;
    t.columns = {{u"Ngày"_s, ColKind::text}, {u"Thu bán hàng"_s, ColKind::money},
        {u"Thu khác"_s, ColKind::money}, {u"Chi"_s, ColKind::money},
        {u"Thu − chi"_s, ColKind::money}};
    // Using a Day for the sums lets net() give the total's last column by the same rule as the
    // rows.
    Day sum;
    const QMap<QString, Day> days = daysOf(input, std::nullopt);
    for (auto it = days.constBegin(); it != days.constEnd(); ++it) {
        const Day &d = it.value();
        t.rows.append({reports::dmyOf(it.key()), d.sales, d.income, d.expense, d.net()});
        sum.sales += d.sales;
        sum.income += d.income;
        sum.expense += d.expense;
    }
    if (!t.rows.isEmpty())
        t.total = ReportRow {u"Tổng"_s, sum.sales, sum.income, sum.expense, sum.net()};
    t.notes = {u"Thu bán hàng = doanh thu đơn đã thanh toán (sau giảm giá). Thu khác và Chi lấy "
               u"từ phiếu thu chi còn hiệu lực. Thu chi không liên quan đến ca làm việc."_s};
    return t;
}

// Lists one source's days and, when an opening date is set, carries a running balance. The balance
// begins at that date, which may lie before, inside or after the range; started tells whether it
// has begun yet.
ReportTable sourceLedger(
    const ReportInput &input, MoneySource source, const QString &id, const QString &title)
{
    const MoneyInput &m = input.money;
    const std::optional<QString> &start = m.opening.date;
    const qint64 declared = m.opening.of(source);
    const bool hasBalance = start.has_value();
    // Strictly before the range. A book that begins on the first day of the range is not started
    // yet, so the loop shows the declared amount as a row of its own.
    bool started = hasBalance && *start < input.from;
    // The opening date lies within the range, both ends included.
    const bool pending = hasBalance && input.from <= *start && *start <= input.to;
    // A declared 1000 and net movements of 250 before the range open it at 1250. For a book not
    // started yet the balance stays 0 until the declared amount is added.
    qint64 balance = started ? declared + m.netBefore.value(source, 0) : 0;

    ReportTable t;
    t.id = id;
    t.title = title;
    t.columns = {{u"Ngày"_s, ColKind::text}, {u"Bán hàng"_s, ColKind::money},
        {u"Thu khác"_s, ColKind::money}, {u"Chi"_s, ColKind::money},
        {u"Phát sinh"_s, ColKind::money}};
    if (hasBalance)
        t.columns.append({u"Số dư"_s, ColKind::money});
    // Fills six cells, so it may be called only when the balance column exists.
    const auto balanceRow = [&](const QString &label, qint64 value) {
        t.rows.append({label, {}, {}, {}, {}, value});
    };
    const QString declaredLabel
        = hasBalance ? u"Số dư khai báo từ "_s + reports::dmyOf(*start) : QString();

    if (hasBalance)
        balanceRow(started ? u"Số dư đầu kỳ"_s : u"Số dư đầu kỳ (chưa đến ngày bắt đầu sổ)"_s,
            balance);
    Day sum;
    const QMap<QString, Day> days = daysOf(input, source);
    for (auto it = days.constBegin(); it != days.constEnd(); ++it) {
        const Day &d = it.value();
        // First day with movements on or after the opening date. The declared amount goes in
        // before that day's net, because it holds from the start of the opening date. With 500
        // declared from the 5th and a net of 200 on the 6th, the rows show 500 and then 700.
        if (hasBalance && !started && it.key() >= *start) {
            balance += declared;
            balanceRow(declaredLabel, balance);
            started = true;
        }
        if (started)
            balance += d.net();
        ReportRow row {reports::dmyOf(it.key()), d.sales, d.income, d.expense, d.net()};
        // Days before the opening date show their movements but leave the balance empty, and their
        // net never enters it.
        if (hasBalance)
            row.append(started ? ReportCell(balance) : ReportCell());
        t.rows.append(row);
        sum.sales += d.sales;
        sum.income += d.income;
        sum.expense += d.expense;
    }
    // No movement came on or after an opening date inside the range, so the loop never added the
    // declared amount. It is added here so that the closing balance includes it.
    if (hasBalance && !started && pending) {
        balance += declared;
        balanceRow(declaredLabel, balance);
        started = true;
    }
    // If the opening date lies after the range, the book never starts and there is no closing row.
    if (hasBalance && started)
        balanceRow(u"Số dư cuối kỳ"_s, balance);
    if (!days.isEmpty()) {
        ReportRow total {u"Tổng"_s, sum.sales, sum.income, sum.expense, sum.net()};
        // A running balance has no column sum, but the total row needs a sixth cell to match the
        // columns.
        if (hasBalance)
            total.append(u""_s);
        t.total = total;
    }

    if (hasBalance)
        t.notes.append(u"Số dư đầu kỳ khai "_s + formatCell(declared, ColKind::money)
            + u" tính từ đầu ngày "_s + reports::dmyOf(*start)
            + u"; chỉ các ngày từ ngày này trở đi mới có số dư. Số dư = số khai + bán hàng + thu "
              u"khác − chi."_s);
    else
        t.notes.append(u"Chưa khai số dư đầu kỳ (Cài đặt → Danh mục thu chi) nên chưa có cột "
                       u"số dư."_s);
    switch (source) {
    case MoneySource::cash:
        t.notes.append(u"Bán hàng = đơn thanh toán bằng tiền mặt. Phát sinh để đối chiếu với "
                       u"tiền đếm thực tế trong két."_s);
        break;
    case MoneySource::bank:
        t.notes.append(u"Bán hàng = đơn chuyển khoản và thẻ POS (tiền về tài khoản theo kỳ đối "
                       u"soát của ngân hàng)."_s);
        break;
    case MoneySource::ewallet:
        t.notes.append(u"Bán hàng = đơn thanh toán bằng ví điện tử."_s);
        break;
    }
    t.emptyText = u"Chưa có phát sinh trong khoảng này."_s;
    return t;
}

// Groups live vouchers by kind and category name, and gives each group's share within its own
// kind.
ReportTable moneyByCategory(const ReportInput &input)
{
    struct Category
    {
        MoneyKind kind;
        QString name;
        qint64 n = 0;
        qint64 sum = 0;
    };
    QHash<QString, Category> categories;
    // Indexed by the stored index of the kind, so the kinds must keep the indexes 0 and 1.
    qint64 totals[2] = {0, 0};
    for (const MoneyEntry &e : live(input)) {
        const QString name = categoryName(input, e.categoryId);
        // The kind is part of the key, so an income and an expense category with the same name
        // stay apart.
        const QString key = QString::number(storedEnumIndex(e.kind)) + u'|' + name;
        auto it = categories.find(key);
        if (it == categories.end())
            it = categories.insert(key, {e.kind, name});
        it->n += 1;
        it->sum += e.amountVnd;
        totals[storedEnumIndex(e.kind)] += e.amountVnd;
    }
    QList<Category> sorted = categories.values();
    // Keeps the kinds in separate blocks, with the largest sum first in each.
    std::sort(sorted.begin(), sorted.end(), [](const Category &a, const Category &b) {
        return a.kind != b.kind ? a.kind < b.kind : a.sum > b.sum;
    });
    ReportTable t;
    t.id = u"money_category"_s;
    t.title = u"Thu chi theo danh mục"_s;
    t.columns = {{u"Loại"_s, ColKind::text}, {u"Danh mục"_s, ColKind::text},
        {u"Số phiếu"_s, ColKind::count}, {u"Số tiền"_s, ColKind::money},
        {u"Tỷ trọng trong loại"_s, ColKind::percent}};
    // The share is taken of the kind's own total: an expense group of 300 out of 1200 in expenses
    // is 25 percent, whatever the income was.
    for (const Category &c : sorted)
        t.rows.append({kindName(c.kind), c.name, c.n, c.sum,
            shareOf(c.sum, totals[storedEnumIndex(c.kind)])});
    return t;
}

// Groups by the printed author name, so authors whose names print alike share one row.
ReportTable moneyByStaff(const ReportInput &input)
{
    struct Staff
    {
        QString name;
        // Count and sum of expense vouchers, then count and sum of income vouchers, in the order
        // of the columns.
        qint64 ne = 0, se = 0, ni = 0, si = 0;
    };
    QHash<QString, Staff> staff;
    for (const MoneyEntry &e : live(input)) {
        const QString name = reports::orDash(e.createdByName);
        Staff &s = staff[name];
        s.name = name;
        if (e.kind == MoneyKind::expense) {
            s.ne += 1;
            s.se += e.amountVnd;
        } else {
            s.ni += 1;
            s.si += e.amountVnd;
        }
    }
    QList<Staff> sorted = staff.values();
    // Ordered by money spent; income does not affect the place of a row.
    std::sort(sorted.begin(), sorted.end(), [](const Staff &a, const Staff &b) { return a.se > b.se; });
    ReportTable t;
    t.id = u"money_staff"_s;
    t.title = u"Thu chi theo nhân viên lập phiếu"_s;
    t.columns = {{u"Nhân viên"_s, ColKind::text}, {u"Số phiếu chi"_s, ColKind::count},
        {u"Tổng chi"_s, ColKind::money}, {u"Số phiếu thu"_s, ColKind::count},
        {u"Tổng thu"_s, ColKind::money}};
    for (const Staff &s : sorted)
        t.rows.append({s.name, s.ne, s.se, s.ni, s.si});
    return t;
}

// loadMoney picks vouchers by business date, so a voucher belongs to the range of its own date
// even if it was voided after the range ended.
ReportTable moneyVoids(const ReportInput &input)
{
    QList<MoneyEntry> voided;
    for (const MoneyEntry &e : input.money.entries) {
        if (e.voidedAt)
            voided.append(e);
    }
    // Dereferencing is valid because the loop above kept just entries with a void time. Equal
    // times keep the input's order.
    std::stable_sort(voided.begin(), voided.end(),
        [](const MoneyEntry &a, const MoneyEntry &b) { return *a.voidedAt < *b.voidedAt; });
    ReportTable t;
    t.id = u"money_voids"_s;
    t.title = u"Phiếu thu chi đã hủy"_s;
    t.columns = {{u"Thời điểm hủy"_s, ColKind::text}, {u"Phiếu"_s, ColKind::text},
        {u"Loại"_s, ColKind::text}, {u"Danh mục"_s, ColKind::text},
        {u"Nguồn tiền"_s, ColKind::text}, {u"Số tiền"_s, ColKind::money},
        {u"Lý do hủy"_s, ColKind::text}, {u"Người hủy"_s, ColKind::text},
        {u"Người lập"_s, ColKind::text}};
    for (const MoneyEntry &e : voided)
        t.rows.append({reports::dateTimeText(*e.voidedAt), u"#"_s + QString::number(e.id),
            kindName(e.kind), categoryName(input, e.categoryId), moneySourceLabel(e.source),
            e.amountVnd, e.voidReason.value_or(QString()), reports::orDash(e.voidedByName),
            reports::orDash(e.createdByName)});
    t.notes = {u"Phiếu hủy không được tính vào các sổ và lãi lỗ; mọi lần hủy đều có lý do và tên "
               u"người hủy."_s};
    t.emptyText = u"Không có phiếu thu chi nào bị hủy trong khoảng này."_s;
    return t;
}

ReportGroup moneyGroup(const ReportInput &input)
{
    return {u"money"_s, u"Thu chi"_s,
        {profitLoss(input), cashbookDaily(input),
            sourceLedger(input, MoneySource::cash, u"ledger_cash"_s, u"Sổ quỹ tiền mặt"_s),
            sourceLedger(input, MoneySource::bank, u"ledger_bank"_s, u"Sổ tiền gửi ngân hàng"_s),
            sourceLedger(input, MoneySource::ewallet, u"ledger_ewallet"_s, u"Sổ ví điện tử"_s),
            moneyByCategory(input), moneyByStaff(input), moneyVoids(input)}};
}
