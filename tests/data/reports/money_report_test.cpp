/*
 * Checks the money reports: profit and loss, the daily cashbook, the ledger of each money source,
 * voided vouchers, and the sums by category and by staff. Most tests start from one shared book of
 * orders and vouchers for 8 to 10 March, which includes a voided voucher, an unknown category and
 * an order without a payment method. bookInput returns a new copy on each call, so a test can set
 * opening balances without affecting another. Figures are compared as formatted text, and row and
 * column positions are part of what is pinned.
 */
#include "data/reports/money_report.h"

#include "report_fixture.h"

using namespace Qt::StringLiterals;
using namespace reportfx;

namespace {

// Builds a live voucher, created at nine on its business date; voiding and the creator's name are
// set by the caller.
MoneyEntry voucher(qint64 id, MoneyKind kind, qint64 amount, qint64 category, MoneySource source,
    const QString &date)
{
    MoneyEntry e;
    e.id = id;
    e.kind = kind;
    e.amountVnd = amount;
    e.categoryId = category;
    e.source = source;
    e.businessDate = date;
    e.createdAt = at(date + u" 09:00:00"_s);
    return e;
}

// An empty method makes an order that is paid but cannot be assigned to a money source.
CafeOrder paidBy(qint64 id, const QString &date, qint64 total, std::optional<PaymentMethod> m)
{
    CafeOrder o = paidOrder(id, date, total);
    o.paymentMethod = m;
    return o;
}

// A range of 3 days with sales of every method and vouchers of every source.
ReportInput bookInput()
{
    ReportInput in = inputFor(u"2025-03-08"_s, u"2025-03-10"_s);
    // The three days just before the range. The previous figures are given ready-made below rather
    // than computed from orders.
    in.money.prevFrom = u"2025-03-05"_s;
    in.money.prevTo = u"2025-03-07"_s;
    // Categories 1 and 4 share a name and must merge in the reports. Category 77, used by a
    // voucher below, is left out to test the label for a deleted one, and Lương has expenses only
    // in the previous period.
    in.money.categoryNames = {{1, u"Nguyên liệu"_s}, {2, u"Điện nước"_s}, {3, u"Thu khác"_s},
        {4, u"Nguyên liệu"_s}, {5, u"Lương"_s}};
    in.paid = {paidBy(1, u"2025-03-08"_s, 100'000, PaymentMethod::cash),
        paidBy(2, u"2025-03-08"_s, 50'000, PaymentMethod::card),
        paidBy(3, u"2025-03-09"_s, 20'000, std::nullopt),
        paidBy(4, u"2025-03-10"_s, 30'000, PaymentMethod::ewallet)};
    // The amount is far larger than the others, so a report that failed to skip voided vouchers
    // would be off by an obvious 999,000.
    MoneyEntry voided = voucher(14, MoneyKind::expense, 999'000, 2, MoneySource::cash,
        u"2025-03-09"_s);
    voided.voidedAt = at(u"2025-03-09 18:30:00"_s);
    voided.voidedByName = u"Minh"_s;
    voided.voidReason = u"Ghi nhầm"_s;
    in.money.entries = {
        voucher(10, MoneyKind::expense, 40'000, 1, MoneySource::cash, u"2025-03-08"_s),
        voucher(11, MoneyKind::expense, 15'000, 4, MoneySource::bank, u"2025-03-09"_s),
        voucher(12, MoneyKind::income, 25'000, 3, MoneySource::cash, u"2025-03-09"_s),
        voucher(13, MoneyKind::expense, 8'000, 77, MoneySource::ewallet, u"2025-03-09"_s),
        voided,
    };
    // These go by position in the list above, to vouchers 10 and 12; reordering the entries would
    // give the names to others.
    in.money.entries[0].createdByName = u"Lan"_s;
    in.money.entries[2].createdByName = u"Lan"_s;
    in.money.prevRevenue = 150'000;
    in.money.prevIncome = 5'000;
    in.money.prevExpenseByCategory = {{u"Nguyên liệu"_s, 20'000}, {u"Lương"_s, 100'000}};
    return in;
}

} // namespace

TEST(MoneyReport, ProfitLossComparesWithThePreviousPeriodByCategoryName)
{
    const ReportTable t = profitLoss(bookInput());
    // Expense rows are the union of both periods' categories, ordered by the current amount:
    // 55,000, 8,000, then 0 for the one found only in the previous period.
    EXPECT_EQ(column(t, 0),
        (QStringList {u"Doanh thu bán hàng"_s, u"Thu khác"_s, u"TỔNG THU"_s, u"Chi: Nguyên liệu"_s,
            u"Chi: Danh mục đã xóa"_s, u"Chi: Lương"_s, u"TỔNG CHI"_s, u"LÃI (LỖ) TẠM TÍNH"_s}));
    // Vouchers 10 and 11 merge by category name, 40,000 + 15,000, and are compared with the
    // previous 20,000.
    EXPECT_EQ(rowTexts(t, 3),
        (QStringList {u"Chi: Nguyên liệu"_s, money(55'000), money(20'000), money(35'000)}));
    EXPECT_EQ(rowTexts(t, 5), (QStringList {u"Chi: Lương"_s, money(0), money(100'000),
                                  money(-100'000)}));
    // Now 200,000 + 25,000 - 63,000 = 162,000; before, 150,000 + 5,000 - 120,000 = 35,000.
    EXPECT_EQ(rowTexts(t, 7),
        (QStringList {u"LÃI (LỖ) TẠM TÍNH"_s, money(162'000), money(35'000), money(127'000)}));
    EXPECT_EQ(t.notes.first(), u"Kỳ trước: từ 05/03/2025 đến 07/03/2025 (cùng số ngày)."_s);
}

TEST(MoneyReport, EmptyRangeKeepsTheFiveFixedProfitLossRows)
{
    const ReportGroup g = moneyGroup(inputFor(u"2025-03-01"_s, u"2025-03-01"_s));
    ASSERT_EQ(g.tables.size(), 8);
    EXPECT_EQ(g.title, u"Thu chi"_s);
    const ReportTable &pl = g.tables.first();
    EXPECT_EQ(column(pl, 0),
        (QStringList {u"Doanh thu bán hàng"_s, u"Thu khác"_s, u"TỔNG THU"_s, u"TỔNG CHI"_s,
            u"LÃI (LỖ) TẠM TÍNH"_s}));
    // Starts at 1 because the profit and loss table keeps its fixed rows even without data. The
    // table id is printed on failure to show which one was not empty.
    for (qsizetype i = 1; i < g.tables.size(); ++i)
        EXPECT_TRUE(g.tables.at(i).isEmpty()) << g.tables.at(i).id.toStdString();
    const ReportTable &cash = *g.table(u"ledger_cash"_s);
    // Without a declared opening date the ledger has no balance column, leaving five instead of
    // six.
    EXPECT_EQ(cash.columns.size(), 5);
    EXPECT_EQ(cash.notes.first(),
        u"Chưa khai số dư đầu kỳ (Cài đặt → Danh mục thu chi) nên chưa có cột số dư."_s);
    EXPECT_EQ(cash.emptyText, u"Chưa có phát sinh trong khoảng này."_s);
}

TEST(MoneyReport, CashbookAndLedgersIgnoreVoidedVouchersAndSourcelessOrders)
{
    const ReportInput in = bookInput();
    const ReportTable book = cashbookDaily(in);
    // The order without a payment method counts here as 20,000 of sales. Expenses are 15,000 +
    // 8,000 without the voided voucher, so the day nets 20,000 + 25,000 - 23,000 = 22,000.
    EXPECT_EQ(rowTexts(book, 1),
        (QStringList {u"09/03/2025"_s, money(20'000), money(25'000), money(23'000),
            money(22'000)}));
    EXPECT_EQ(totalTexts(book),
        (QStringList {u"Tổng"_s, money(200'000), money(25'000), money(63'000), money(162'000)}));

    const ReportTable bank
        = sourceLedger(in, MoneySource::bank, u"ledger_bank"_s, u"Sổ tiền gửi ngân hàng"_s);
    // Only days with activity in this source get a row: the card order on the 8th and the bank
    // expense on the 9th, but nothing for the 10th.
    EXPECT_EQ(column(bank, 0), (QStringList {u"08/03/2025"_s, u"09/03/2025"_s}));
    EXPECT_EQ(rowTexts(bank, 0).at(1), money(50'000)); // the card order
    EXPECT_EQ(bank.notes.last(),
        u"Bán hàng = đơn chuyển khoản và thẻ POS (tiền về tài khoản theo kỳ đối soát của ngân "
        u"hàng)."_s);

    const ReportTable voids = moneyVoids(in);
    // The time shown is when the voucher was voided, 18:30, not when it was created at nine.
    EXPECT_EQ(rowTexts(voids, 0),
        (QStringList {u"09/03/2025 18:30"_s, u"#14"_s, u"Chi"_s, u"Điện nước"_s, u"Tiền mặt"_s,
            money(999'000), u"Ghi nhầm"_s, u"Minh"_s, u"—"_s}));
}

TEST(MoneyReport, LedgerStatesByTheBookStartDate)
{
    struct Case
    {
        const char *name;
        std::optional<QString> start;
        QStringList labels; // first column
        QStringList balances; // last column
    };
    // Cash activity on 08/03 (+100,000 − 40,000) and 09/03 (+25,000); declared 1,000,000.
    const QList<Case> cases {
        {"started before the range", u"2025-01-01"_s,
            {u"Số dư đầu kỳ"_s, u"08/03/2025"_s, u"09/03/2025"_s, u"Số dư cuối kỳ"_s},
            {money(1'200'000), money(1'260'000), money(1'285'000), money(1'285'000)}},
        {"starts between two activity dates", u"2025-03-09"_s,
            {u"Số dư đầu kỳ (chưa đến ngày bắt đầu sổ)"_s, u"08/03/2025"_s,
                u"Số dư khai báo từ 09/03/2025"_s, u"09/03/2025"_s, u"Số dư cuối kỳ"_s},
            {money(0), u""_s, money(1'000'000), money(1'025'000), money(1'025'000)}},
        {"starts after the last activity date", u"2025-03-10"_s,
            {u"Số dư đầu kỳ (chưa đến ngày bắt đầu sổ)"_s, u"08/03/2025"_s, u"09/03/2025"_s,
                u"Số dư khai báo từ 10/03/2025"_s, u"Số dư cuối kỳ"_s},
            {money(0), u""_s, u""_s, money(1'000'000), money(1'000'000)}},
        {"starts after the range", u"2025-04-01"_s,
            {u"Số dư đầu kỳ (chưa đến ngày bắt đầu sổ)"_s, u"08/03/2025"_s, u"09/03/2025"_s},
            {money(0), u""_s, u""_s}},
        {"never started", std::nullopt, {u"08/03/2025"_s, u"09/03/2025"_s},
            {money(60'000), money(25'000)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ReportInput in = bookInput();
        // The small bank and e-wallet amounts are there to show up if the cash ledger read the
        // wrong source.
        in.money.opening = {.cash = 1'000'000, .bank = 7, .ewallet = 9, .date = c.start};
        // Earlier activity matters only when the book was already open before the range: 1,000,000
        // + 200,000 opens at 1,200,000. ISO dates compare correctly as plain text.
        if (c.start && *c.start < in.from)
            in.money.netBefore = {{MoneySource::cash, 200'000}};
        const ReportTable t
            = sourceLedger(in, MoneySource::cash, u"ledger_cash"_s, u"Sổ quỹ tiền mặt"_s);
        EXPECT_EQ(column(t, 0), c.labels);
        EXPECT_EQ(column(t, t.columns.size() - 1), c.balances);
        // Opening, declared and closing rows stay out of the totals.
        EXPECT_EQ(totalTexts(t).mid(0, 5),
            (QStringList {u"Tổng"_s, money(100'000), money(25'000), money(40'000),
                money(85'000)}));
        // A start date adds the balance column even when it falls after the range, which is why
        // the totals above are compared only over the first five columns.
        EXPECT_EQ(t.columns.size(), c.start ? 6 : 5);
    }
}

TEST(MoneyReport, LedgerNoteNamesTheDeclaredAmountAndStartDate)
{
    ReportInput in = bookInput();
    in.money.opening = {.cash = 0, .bank = 0, .ewallet = 1'500'000, .date = u"2025-03-01"_s};
    const ReportTable t
        = sourceLedger(in, MoneySource::ewallet, u"ledger_ewallet"_s, u"Sổ ví điện tử"_s);
    // The declared amount must be the one for this source, 1,500,000, and not the zeros given for
    // cash and bank.
    EXPECT_EQ(t.notes,
        (QStringList {u"Số dư đầu kỳ khai "_s + money(1'500'000)
                + u" tính từ đầu ngày 01/03/2025; chỉ các ngày từ ngày này trở đi mới có số dư. "
                  u"Số dư = số khai + bán hàng + thu khác − chi."_s,
            u"Bán hàng = đơn thanh toán bằng ví điện tử."_s}));
    // A balance is not a sum of days, so its cell in the total row stays blank.
    EXPECT_EQ(totalTexts(t).last(), u""_s);
}

TEST(MoneyReport, CategoriesAndStaffCountLiveVouchersOnly)
{
    const ReportInput in = bookInput();
    const ReportTable cat = moneyByCategory(in);
    EXPECT_EQ(rowTexts(cat, 0),
        (QStringList {u"Thu"_s, u"Thu khác"_s, u"1"_s, money(25'000), u"100%"_s}));
    // Two categories named alike share one row.
    EXPECT_EQ(rowTexts(cat, 1),
        (QStringList {u"Chi"_s, u"Nguyên liệu"_s, u"2"_s, money(55'000), u"87,3%"_s}));
    EXPECT_EQ(rowTexts(cat, 2).at(1), u"Danh mục đã xóa"_s);
    // Điện nước has only the voided voucher, so it gets no row.
    EXPECT_EQ(cat.rows.size(), 3);

    const ReportTable staff = moneyByStaff(in);
    EXPECT_EQ(rowTexts(staff, 0),
        (QStringList {u"Lan"_s, u"1"_s, money(40'000), u"1"_s, money(25'000)}));
    // Vouchers without a creator share one dash row: 15,000 + 8,000 = 23,000. The voided one has
    // no creator either and would have raised the count to 3.
    EXPECT_EQ(rowTexts(staff, 1),
        (QStringList {u"—"_s, u"2"_s, money(23'000), u"0"_s, money(0)}));
}
