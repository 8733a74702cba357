/*
 * Drives the export service over a temporary database, a fake clock and a switchable session, then
 * reads the files back with outside tools or as plain text. The one-call exports check the right,
 * build the file and leave an audit row. The same work can be done in steps: prepare, build,
 * complete and recordSaved, where the audit row comes with the last step. Other tests hold the
 * figures of the CSV, workbook and PDF against the rows they were made from.
 */
#include "data/export/export_service.h"

#include "data/db/app_database.h"
#include "data/export/report_export.h"
#include "data/export/revenue_book_xlsx.h"
#include "data/reports/report_repository.h"
#include "data/reports/report_table.h"
#include "data/repositories/inventory_repository.h"
#include "domain/label_set.h"
#include "export_readers.h"
#include "support/fake_clock.h"
#include "support/refusal.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace exportfx;

namespace {

// One person per role. Their names are what the audit rows below are compared with.
const Actor owner(1, u"Chủ quán"_s, StaffRole::owner);
const Actor manager(2, u"Quản lý"_s, StaffRole::manager);
const Actor cashier(3, u"Thu ngân"_s, StaffRole::cashier);

// The date must be written as yyyy-MM-dd; any other form gives an invalid QDate and so an invalid
// time.
QDateTime at(const QString &date, int hour, int minute = 0)
{
    return QDateTime(QDate::fromString(date, u"yyyy-MM-dd"_s), QTime(hour, minute));
}

class ExportServiceTest : public ::testing::Test
{
protected:
    // The owner is signed in from the start, so tests that don't deal with rights may run every
    // export. The clock's 09:04 on 5 March comes back as the creation time in the summary sheet.
    ExportServiceTest()
        : clock(at(u"2025-03-05"_s, 9, 4))
    {
        session.signIn(owner);
        table1 = db->diningTables().insert(DiningTablesCompanion::insert({.label = u"Bàn 1"_s}));
    }

    // Built anew for each call over the same database, clock and session. What one step knows of
    // an earlier one must therefore come from those or from the PreparedExport.
    ExportService service() { return ExportService(StoreContext(db.db(), clock.clock(), session.actorFn())); }

    // Codes count up from 1 in the order of the calls, while createdAt comes from the date and
    // hour, so a test can make the two orders differ. Payment is set to half past the hour, and
    // the method is stored for paid orders alone. Discounts stay unset; tests that need them use
    // exec.
    qint64 addOrder(const QString &date, int hour, OrderStatus status, qint64 total,
        std::optional<PaymentMethod> method = PaymentMethod::cash)
    {
        return db->orders().insert(OrdersCompanion::insert({
            .businessDate = date,
            .code = ++code,
            .tableId = table1,
            .status = status,
            .subtotalVnd = total,
            .totalVnd = total,
            .createdAt = at(date, hour),
            .paidAt = status == OrderStatus::paid ? std::optional(at(date, hour, 30)) : std::nullopt,
            .paymentMethod = status == OrderStatus::paid ? method : std::nullopt,
        }));
    }
    // The order's total is not touched, so the caller must give addOrder a total that matches its
    // lines, such as 64,000 for 29,000 and 35,000.
    void addLine(qint64 order, const QString &name, qint64 price, qint64 qty,
        std::optional<QString> option = std::nullopt)
    {
        db->orderItems().insert(OrderItemsCompanion::insert({.orderId = order,
            .productNameSnapshot = name,
            .optionSnapshot = option,
            .unitPriceVnd = price,
            .quantity = qty,
            .lineTotalVnd = price * qty}));
    }
    void exec(const QString &sql, const SqlArgs &args = {}) { db->execute(sql, args); }
    void setProfile(const QString &name, const QString &address, const QString &taxCode,
        const QString &location, const QString &ownerName)
    {
        // The profile is the single row with id 1. Updating it on conflict lets a test call this
        // again for each of its cases.
        exec(u"INSERT INTO shop_profile (id, name, address, tax_code, business_location, owner_name) "
             u"VALUES (1, ?1, ?2, ?3, ?4, ?5) ON CONFLICT(id) DO UPDATE SET name = ?1, address = ?2, "
             u"tax_code = ?3, business_location = ?4, owner_name = ?5"_s,
            {name, address, taxCode, location, ownerName});
    }
    // Rows come in the order they were written, each as action, detail and the person's name. A
    // value that is not text, such as null, reads as an empty string.
    QList<QStringList> auditRows()
    {
        QList<QStringList> rows;
        for (const auto &row :
            db->select(u"SELECT action, detail, actor_name FROM audit_log ORDER BY id"_s).rows) {
            QStringList texts;
            for (const SqlValue &v : row)
                texts.append(std::holds_alternative<QString>(v) ? std::get<QString>(v) : QString());
            rows.append(texts);
        }
        return rows;
    }

    TempDatabase db;
    FakeClock clock;
    TestSession session;
    qint64 table1 = 0;
    qint64 code = 0;
};

} // namespace

TEST_F(ExportServiceTest, everyExportChecksItsRightBeforeReading)
{
    // One person, or nobody, tried on one kind of export. An empty refusal means that the calls
    // must go through.
    struct Case
    {
        std::optional<Actor> who;
        bool book;
        QString refusal;
    };
    const QString login = u"Vui lòng đăng nhập."_s;
    const QString denied = u"Bạn không có quyền thực hiện thao tác này."_s;
    const QList<Case> cases = {
        {std::nullopt, false, login}, {std::nullopt, true, login}, {cashier, false, denied},
        {cashier, true, denied}, {manager, false, {}}, {manager, true, denied}, {owner, false, {}},
        {owner, true, {}}};
    // Reading orders fails loudly if a refused export ever reaches the database.
    for (const Case &c : cases) {
        if (c.who)
            session.signIn(*c.who);
        else
            session.signOut();
        const QString from = u"2025-03-01"_s, to = u"2025-03-05"_s;
        // The revenue book has a right of its own, which the manager lacks. The other three
        // exports share their outcome, so a case without the book makes three calls.
        if (c.book) {
            EXPECT_EQ(refusalOf([&] { service().revenueBookS1a(from, to); }), c.refusal);
        } else {
            EXPECT_EQ(refusalOf([&] { service().ordersCsv(from, to); }), c.refusal);
            EXPECT_EQ(refusalOf([&] { service().reportXlsx(from, to); }), c.refusal);
            EXPECT_EQ(refusalOf([&] { service().reportGroups(from, to, u"money"_s, false); }), c.refusal);
        }
    }
    // Only the exports that went through left a row: 3 by the manager, 4 by the owner.
    const auto rows = auditRows();
    // An assertion and not an expectation, because the at() calls below would run past the end of
    // a shorter list.
    ASSERT_EQ(rows.size(), 7);
    EXPECT_EQ(rows.at(0), QStringList({u"data_exported"_s,
        u"CSV đơn hàng 2025-03-01 → 2025-03-05, tệp korvane_don_hang_2025-03-01_2025-03-05.csv"_s, u"Quản lý"_s}));
    EXPECT_EQ(rows.at(1).at(1), u"Excel báo cáo 2025-03-01 → 2025-03-05, tệp korvane_bao_cao_2025-03-01_2025-03-05.xlsx"_s);
    EXPECT_EQ(rows.at(2).at(1),
        u"Excel money 2025-03-01 → 2025-03-05, tệp korvane_bao_cao_money_2025-03-01_2025-03-05.xlsx"_s);
    // Rows 0 to 2 are the manager's, 3 to 5 the owner's same three exports, and 6 the owner's
    // book, which is logged under its own action.
    EXPECT_EQ(rows.at(6), QStringList({u"revenue_book_exported"_s,
        u"S1a 2025-03-01 → 2025-03-05, tệp korvane_so_doanh_thu_S1a_2025-03-01_2025-03-05.xlsx"_s, u"Chủ quán"_s}));
}

TEST_F(ExportServiceTest, refusesUnknownGroupsAndBadDatesWithoutAnAuditRow)
{
    // The owner is signed in, so these refusals come from the arguments and not from a missing
    // right.
    EXPECT_EQ(refusalOf([&] { service().reportGroups(u"2025-03-01"_s, u"2025-03-01"_s, u"taxes"_s, true); }),
        u"Không có nhóm báo cáo này."_s);
    // In turn: an end before its start, a day that is not in the calendar, text that is no date,
    // and a date without its padding zeros. The last one matters as dates are stored as padded
    // text.
    for (const auto &[from, to] : QList<std::pair<QString, QString>> {{u"2025-03-02"_s, u"2025-03-01"_s},
             {u"2025-02-30"_s, u"2025-03-01"_s}, {u"../../x"_s, u"2025-03-01"_s}, {u"2025-03-01"_s, u"2025-3-1"_s}})
        EXPECT_EQ(refusalOf([&] { service().ordersCsv(from, to); }), u"Khoảng ngày không hợp lệ."_s);
    EXPECT_TRUE(auditRows().isEmpty());
}

TEST_F(ExportServiceTest, aDatabaseFailurePassesOnWithoutAnAuditRow)
{
    // Dropping a table the report needs makes the export fail once its right has been granted, so
    // the missing audit row is due to the failure alone.
    exec(u"DROP TABLE order_items"_s);
    EXPECT_ANY_THROW(service().reportXlsx(u"2025-03-01"_s, u"2025-03-01"_s));
    EXPECT_TRUE(auditRows().isEmpty());
}

TEST_F(ExportServiceTest, ordersCsvQuotesGuardsAndEndsWithoutALineEnd)
{
    // Gets code 1 but is created at 9, an hour after the order with code 2. The file lists orders
    // by creation, so code 2 comes first.
    const qint64 paid = addOrder(u"2025-03-01"_s, 9, OrderStatus::paid, 50'000, PaymentMethod::card);
    exec(u"UPDATE orders SET payment_detail = 'Visa', discount_percent = 10, discount_vnd = 2000 WHERE id = ?1"_s, {paid});
    const qint64 voided = addOrder(u"2025-03-01"_s, 8, OrderStatus::voided, 30'000);
    // A text that starts with an equals sign would run as a formula in a spreadsheet, so an
    // apostrophe is put before it. Its comma and quotes also force the field into quotes, with the
    // inner quotes doubled.
    exec(u"UPDATE orders SET void_reason = ?1 WHERE id = ?2"_s, {u"=1+1, \"nhầm\""_s, voided});
    const qint64 open = addOrder(u"2025-03-02"_s, 10, OrderStatus::open, 20'000);
    // The leading space alone is enough for the field to be quoted.
    exec(u"UPDATE orders SET void_reason = ' khoảng trắng' WHERE id = ?1"_s, {open});
    const qint64 delivery = addOrder(u"2025-03-02"_s, 11, OrderStatus::paid, 70'000);
    // A delivery order has no table, and its table column shows the delivery app instead.
    exec(u"UPDATE orders SET channel = ?1, delivery_app = 'Grab', table_id = NULL WHERE id = ?2"_s,
        {storedEnumIndex(SalesChannel::delivery), delivery});
    addOrder(u"2025-03-03"_s, 10, OrderStatus::paid, 1); // outside the range

    const ExportFile file = service().ordersCsv(u"2025-03-01"_s, u"2025-03-02"_s);
    EXPECT_EQ(file.fileName, u"korvane_don_hang_2025-03-01_2025-03-02.csv"_s);
    // The three bytes are the UTF-8 byte order mark, by which spreadsheets recognise the encoding.
    // mid(3) skips them before the text is compared.
    ASSERT_TRUE(file.bytes.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(file.bytes.mid(3));
    const QStringList expected = {
        u"Số phiếu,Ngày,Giờ,Bàn,Trạng thái,Phương thức,Tạm tính,Giảm %,Giảm thêm,Tổng cộng,Lý do hủy"_s,
        u"2,2025-03-01,08:00,Bàn 1,Đã hủy,,30000,0,0,30000,\"'=1+1, \"\"nhầm\"\"\""_s,
        u"1,2025-03-01,09:00,Bàn 1,Đã thanh toán,Thẻ (POS) (Visa),50000,10,2000,50000,"_s,
        u"3,2025-03-02,10:00,Bàn 1,Đang mở,,20000,0,0,20000,\" khoảng trắng\""_s,
        u"4,2025-03-02,11:00,Giao: Grab,Đã thanh toán,Tiền mặt,70000,0,0,70000,"_s,
    };
    // join puts CRLF between the lines and none after the last one, so a closing line end would
    // fail here.
    EXPECT_EQ(text, expected.join(u"\r\n"_s));

    // Python's csv module reads the same eleven fields back.
    QTemporaryDir dir;
    const QString path = writeTemp(dir, u"f.csv"_s, file.bytes);
    // utf-8-sig drops the byte order mark, which would otherwise stick to the first heading. The
    // empty newline setting leaves the line ends for the csv module to handle.
    const ToolRun run = runTool(u"/usr/bin/python3"_s, {u"-c"_s,
        u"import csv,sys,json; print(json.dumps(list(csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline='')))))"_s, path});
    const QJsonArray rows = QJsonDocument::fromJson(run.out).array();
    ASSERT_EQ(rows.size(), 5);
    // Reading removes the CSV quotes, but the apostrophe is part of the value and stays.
    EXPECT_EQ(rows.at(1).toArray().at(10).toString(), u"'=1+1, \"nhầm\""_s);
    for (const auto &row : rows)
        EXPECT_EQ(row.toArray().size(), 11);

    // A range without orders still gives the heading line, and a range of one day names that day
    // once in the file name.
    const ExportFile empty = service().ordersCsv(u"2025-04-01"_s, u"2025-04-01"_s);
    EXPECT_EQ(empty.fileName, u"korvane_don_hang_2025-04-01.csv"_s);
    EXPECT_EQ(QString::fromUtf8(empty.bytes.mid(3)), expected.first());
}

TEST_F(ExportServiceTest, summaryWorkbookHasFiveSheetsOfPlainCells)
{
    // Of the three orders the two paid ones make the turnover. The voided one was created first
    // that morning, so it leads the lists further down although its code is 2.
    const qint64 a = addOrder(u"2025-03-01"_s, 9, OrderStatus::paid, 64'000);
    addLine(a, u"Cà phê sữa"_s, 29'000, 1, u"Ít đá"_s);
    addLine(a, u"Trà đào"_s, 35'000, 1);
    const qint64 b = addOrder(u"2025-03-01"_s, 8, OrderStatus::voided, 29'000);
    addLine(b, u"=Cà phê"_s, 29'000, 1);
    const qint64 c = addOrder(u"2025-03-02"_s, 10, OrderStatus::paid, 58'000);
    addLine(c, u"Cà phê sữa"_s, 29'000, 2);
    // The owner's words may hold characters a sheet name cannot.
    exec(u"INSERT INTO app_settings (key, value) VALUES ('labels_json', ?1)"_s,
        {LabelSet::fromTemplate(LabelSet::cafe().templateId(), {{LabelKey::product, u"Hàng/hóa"_s}}).toJson()});

    const ExportFile file = service().reportXlsx(u"2025-03-01"_s, u"2025-03-02"_s);
    EXPECT_EQ(file.fileName, u"korvane_bao_cao_2025-03-01_2025-03-02.xlsx"_s);
    const QJsonArray book = xlsxDump(file.bytes);
    // The sheet names keep their standard wording, since a slash is not allowed there, while the
    // column headings use the owner's "Hàng/hóa".
    EXPECT_EQ(sheetNames(book), QStringList({u"Tổng hợp"_s, u"Theo ngày"_s, u"Hàng hóa bán chạy"_s,
                                    u"Đơn hàng"_s, u"Chi tiết hàng hóa"_s}));
    const QJsonObject summary = sheetOf(book, 0);
    EXPECT_EQ(value(summary, u"A1"_s).toString(), u"Báo cáo Korvane"_s);
    EXPECT_EQ(value(summary, u"B2"_s).toString(), u"2025-03-01"_s);
    // 64,000 and 58,000 make 122,000 over 2 paid orders, 61,000 on average. The voided order adds
    // nothing to them and is counted by itself in B7.
    EXPECT_EQ(value(summary, u"B4"_s).toDouble(), 122'000);
    EXPECT_EQ(value(summary, u"B5"_s).toDouble(), 2);
    EXPECT_EQ(value(summary, u"B6"_s).toDouble(), 61'000);
    EXPECT_EQ(value(summary, u"B7"_s).toDouble(), 1);
    // The fake clock's time, written as text.
    EXPECT_EQ(value(summary, u"B8"_s).toString(), u"05/03/2025 09:04"_s);
    EXPECT_TRUE(blankAt(summary, u"A9"_s));
    EXPECT_TRUE(value(summary, u"A10"_s).toString().startsWith(u"Chỉ tính đơn đã thanh toán"_s));
    EXPECT_FALSE(cell(summary, u"A1"_s)[u"bold"_s].toBool());

    const QJsonObject top = sheetOf(book, 2);
    EXPECT_EQ(value(top, u"A1"_s).toString(), u"Hàng/hóa"_s);
    EXPECT_EQ(value(top, u"A2"_s).toString(), u"Cà phê sữa"_s);
    // One from the first order and two from the third.
    EXPECT_EQ(value(top, u"B2"_s).toDouble(), 3);

    const QJsonObject orders = sheetOf(book, 3);
    EXPECT_EQ(value(orders, u"A2"_s).toDouble(), 2); // created first
    EXPECT_EQ(value(orders, u"E2"_s).toString(), u"Đã hủy"_s);
    // One heading row and three orders, the voided one included.
    EXPECT_EQ(orders[u"maxRow"_s].toInt(), 4);

    const QJsonObject lines = sheetOf(book, 4);
    EXPECT_EQ(value(lines, u"C1"_s).toString(), u"Hàng/hóa"_s);
    EXPECT_EQ(value(lines, u"D1"_s).toString(), LabelSet::cafe().option());
    // Orders in creation order, each order's lines by id; voided orders' lines too.
    EXPECT_EQ(value(lines, u"C2"_s).toString(), u"'=Cà phê"_s);
    EXPECT_EQ(value(lines, u"C3"_s).toString(), u"Cà phê sữa"_s);
    EXPECT_EQ(value(lines, u"D3"_s).toString(), u"Ít đá"_s);
    EXPECT_EQ(value(lines, u"C4"_s).toString(), u"Trà đào"_s);
    // Row 5 is the line of the last order: 2 pieces at 29,000.
    EXPECT_EQ(value(lines, u"F5"_s).toDouble(), 2);
    EXPECT_EQ(value(lines, u"G5"_s).toDouble(), 58'000);
    EXPECT_EQ(lines[u"maxRow"_s].toInt(), 5);
}

TEST_F(ExportServiceTest, anEmptyRangeGivesHeadersAndZeros)
{
    const QJsonArray book = xlsxDump(service().reportXlsx(u"2025-04-01"_s, u"2025-04-01"_s).bytes);
    // With no paid order the average must come out as 0 and not as a division by zero. The list
    // sheets shrink to their heading row.
    EXPECT_EQ(value(sheetOf(book, 0), u"B4"_s).toDouble(), 0);
    EXPECT_EQ(value(sheetOf(book, 0), u"B6"_s).toDouble(), 0);
    EXPECT_EQ(sheetOf(book, 3)[u"maxRow"_s].toInt(), 1);
    EXPECT_EQ(sheetOf(book, 4)[u"maxRow"_s].toInt(), 1);
}

TEST_F(ExportServiceTest, groupsExportOneGroupOrAllThirtySix)
{
    addOrder(u"2025-03-01"_s, 9, OrderStatus::paid, 64'000);
    setProfile(u"Quán Mơ"_s, {}, {}, {}, {});
    // Reads the same groups directly from the repository, to serve as the expected content. The
    // internal context needs nobody signed in.
    const auto groups = ReportRepository(StoreContext::internal(db.db(), clock.clock()))
                            .groups(u"2025-03-01"_s, u"2025-03-01"_s);
    ASSERT_EQ(groups.size(), 5);

    const ExportFile money = service().reportGroups(u"2025-03-01"_s, u"2025-03-01"_s, u"money"_s, false);
    EXPECT_EQ(money.fileName, u"korvane_bao_cao_money_2025-03-01.xlsx"_s);
    const QJsonArray moneyBook = xlsxDump(money.bytes);
    // One sheet per table of the group. Index 3 is the "money" group throughout this test.
    ASSERT_EQ(moneyBook.size(), groups.at(3).tables.size());
    EXPECT_EQ(value(sheetOf(moneyBook, 0), u"A1"_s).toString(), u"Quán Mơ"_s);

    // No group key means all groups in one workbook, and the file name then says "tong_hop" in
    // place of a key.
    const ExportFile all = service().reportGroups(u"2025-03-01"_s, u"2025-03-02"_s, std::nullopt, false);
    EXPECT_EQ(all.fileName, u"korvane_bao_cao_tong_hop_2025-03-01_2025-03-02.xlsx"_s);
    const QJsonArray allBook = xlsxDump(all.bytes);
    EXPECT_EQ(allBook.size(), 36);
    // The same set goes through all the calls so that names already taken are known. The titles
    // must therefore be run in the order in which the workbook lists them.
    QSet<QString> used;
    QStringList expected;
    for (const ReportGroup &g : groups)
        for (const ReportTable &t : g.tables)
            expected.append(sheetName(t.title, used));
    EXPECT_EQ(sheetNames(allBook), expected);

    const ExportFile pdf = service().reportGroups(u"2025-03-01"_s, u"2025-03-01"_s, u"money"_s, true);
    EXPECT_EQ(pdf.fileName, u"korvane_bao_cao_money_2025-03-01.pdf"_s);
    // The title is read from the document's properties and not from its pages, so it is checked
    // apart from the text below.
    EXPECT_EQ(pdfInfo(pdf.bytes).value(u"Title"_s), u"Báo cáo "_s + groups.at(3).title + u" – Quán Mơ"_s);
    const QString text = pdfPages(pdf.bytes).join(u'\n');
    for (const ReportTable &t : groups.at(3).tables)
        EXPECT_TRUE(text.contains(t.title)) << t.title.toStdString();
    // A table of the first group must not slip into a file made for one group.
    EXPECT_FALSE(text.contains(groups.at(0).tables.at(0).title));

    const auto rows = auditRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(1).at(1),
        u"Excel tất cả báo cáo 2025-03-01 → 2025-03-02, tệp korvane_bao_cao_tong_hop_2025-03-01_2025-03-02.xlsx"_s);
    // The audit detail writes both ends of the range even for a single day, unlike the file name.
    EXPECT_EQ(rows.at(2).at(1), u"PDF money 2025-03-01 → 2025-03-01, tệp korvane_bao_cao_money_2025-03-01.pdf"_s);
}

TEST_F(ExportServiceTest, revenueBookReadsPaidDaysAndTheShopProfile)
{
    addOrder(u"2025-03-01"_s, 9, OrderStatus::paid, 64'000);
    addOrder(u"2025-03-01"_s, 10, OrderStatus::paid, 36'000);
    addOrder(u"2025-03-02"_s, 10, OrderStatus::voided, 99'000);
    addOrder(u"2025-03-03"_s, 10, OrderStatus::paid, 20'000);
    // The tax code is nothing but blanks and the business location is left empty, so the book
    // falls back on the shop's address for the location.
    setProfile(u"Quán Mơ"_s, u"12 Lê Lợi"_s, u"  "_s, {}, u"Nguyễn Văn A"_s);
    const ExportFile file = service().revenueBookS1a(u"2025-03-01"_s, u"2025-03-03"_s);
    EXPECT_EQ(file.fileName, u"korvane_so_doanh_thu_S1a_2025-03-01_2025-03-03.xlsx"_s);
    const QJsonObject s = sheetOf(xlsxDump(file.bytes), 0);
    EXPECT_EQ(value(s, u"A1"_s).toString(), u"HỘ, CÁ NHÂN KINH DOANH: Quán Mơ"_s);
    EXPECT_EQ(value(s, u"A8"_s).toString(), u"Địa điểm kinh doanh: 12 Lê Lợi"_s);
    EXPECT_EQ(value(s, u"A14"_s).toString(), u"01/03/2025"_s);
    // The day's two paid orders together, 64,000 and 36,000.
    EXPECT_EQ(value(s, u"H14"_s).toDouble(), 100'000);
    EXPECT_EQ(value(s, u"B14"_s).toString(), u"Bán hàng cho: Bán cho người tiêu dùng"_s);
    // The 2nd has just a voided order and gets no row, so the 3rd follows directly. The total of
    // 120,000 stands in the row after it.
    EXPECT_EQ(value(s, u"A15"_s).toString(), u"03/03/2025"_s);
    EXPECT_EQ(value(s, u"H16"_s).toDouble(), 120'000);
    EXPECT_EQ(value(s, u"C25"_s).toString(), u"Nguyễn Văn A"_s);
}

// A shop field of blanks is not filled in: the book prints its dots, and the list the
// confirmation dialog shows (the same rule over the same profile) names it.
TEST_F(ExportServiceTest, blankShopFieldsPrintDotsAndAreNamedMissing)
{
    struct Case
    {
        QString address, taxCode, location, owner;
        QStringList printed; // A2, A3, A8 and the owner's line under the signature
        QStringList missing;
    };
    const QString dots = u".........."_s;
    // The shop's own address is printed as dots when blank but is not named as missing. In the
    // second case address and location are both blank, and the list names the location alone. In
    // the third the location is filled, so nothing is missing although A2 shows dots. Given values
    // are trimmed before they are printed.
    const QList<Case> cases {
        {u"12 Lê Lợi"_s, u"  "_s, u" \t "_s, u"\t"_s,
            {u"Địa chỉ: 12 Lê Lợi"_s, u"Mã số thuế: "_s + dots,
                u"Địa điểm kinh doanh: 12 Lê Lợi"_s, dots},
            {u"Mã số thuế"_s, u"Họ tên người đại diện"_s}},
        {u"   "_s, u"0312"_s, u""_s, u" Chị Mơ "_s,
            {u"Địa chỉ: "_s + dots, u"Mã số thuế: 0312"_s, u"Địa điểm kinh doanh: "_s + dots,
                u"Chị Mơ"_s},
            {u"Địa điểm kinh doanh"_s}},
        {u""_s, u"0312"_s, u" Chợ Bến Thành "_s, u"Chị Mơ"_s,
            {u"Địa chỉ: "_s + dots, u"Mã số thuế: 0312"_s,
                u"Địa điểm kinh doanh: Chợ Bến Thành"_s, u"Chị Mơ"_s},
            {}},
    };
    for (const Case &c : cases) {
        setProfile(u"Quán Mơ"_s, c.address, c.taxCode, c.location, c.owner);
        const QJsonObject s
            = sheetOf(xlsxDump(service().revenueBookS1a(u"2025-03-07"_s, u"2025-03-07"_s).bytes), 0);
        // The chosen day has no paid order, so the owner's name stands in C23, two rows higher
        // than C25 in the book with two days above.
        EXPECT_EQ((QStringList {value(s, u"A2"_s).toString(), value(s, u"A3"_s).toString(),
                      value(s, u"A8"_s).toString(), value(s, u"C23"_s).toString()}),
            c.printed)
            << c.address.toStdString();
        const auto &shop = db->shopProfile();
        // setProfile has just written the row with id 1, which is why the result can be
        // dereferenced.
        const ShopProfileData profile = *shop.select().where(shop.id.equals(1)).getSingleOrNull();
        EXPECT_EQ(missingRevenueBookData(revenueBookHeader(profile)), c.missing)
            << c.address.toStdString();
    }
}

TEST_F(ExportServiceTest, preparedStepsAuditOnlyTheFileAsPlacedByThePersonWhoAskedForIt)
{
    // Whoever is signed in once the file is built and placed (a lock, a cashier at the till),
    // the row names the manager who asked for it, as they were checked then.
    struct Later
    {
        const char *name;
        std::optional<Actor> signedIn;
    };
    const Later cases[] = {{"locked", std::nullopt}, {"a cashier", cashier}, {"the owner", owner}};
    for (const Later &later : cases) {
        SCOPED_TRACE(later.name);
        // Clears the rows of the case before, so that each case can expect exactly one.
        exec(u"DELETE FROM audit_log"_s);
        // Must come before the preparation, because that is the moment when the person and their
        // right are taken down.
        session.signIn(manager);
        const PreparedExport prepared
            = service().prepareReportGroups(u"2025-03-01"_s, u"2025-03-01"_s, u"sales"_s, true);
        EXPECT_TRUE(auditRows().isEmpty());
        if (later.signedIn)
            session.signIn(*later.signedIn);
        else
            session.signOut();
        // Building needs no service and no session, so it works while the till is locked.
        const QByteArray bytes = prepared.build();
        EXPECT_TRUE(bytes.startsWith("%PDF"));
        // Neither a missing sign-in nor the cashier's lack of rights stops this step: what counts
        // is the check made at preparation.
        const ExportFile file = service().complete(prepared, bytes);
        EXPECT_EQ(file.fileName, u"korvane_bao_cao_sales_2025-03-01.pdf"_s);
        // Built and handed over, not yet placed: a save the person cancels leaves no row.
        EXPECT_TRUE(auditRows().isEmpty());
        // The audit row takes the name under which the file was saved, without its folder, and not
        // the name that was proposed.
        service().recordSaved(prepared, u"/media/usb/báo cáo tháng 3.pdf"_s);
        EXPECT_EQ(auditRows(), QList<QStringList>({{u"data_exported"_s,
                                   u"PDF sales 2025-03-01 → 2025-03-01, tệp báo cáo tháng 3.pdf"_s,
                                   u"Quản lý"_s}}));
    }
}

TEST_F(ExportServiceTest, anExportItsPreparationDidNotCheckIsNeitherHandedOverNorRecorded)
{
    session.signIn(manager);
    // Made by hand and not by a prepare call, so it carries no checked person.
    PreparedExport unchecked;
    unchecked.fileName = u"korvane_don_hang_2025-03-01.csv"_s;
    // Properly checked for the orders list, then changed to claim the revenue book, a right the
    // manager does not have. The check made at preparation must not cover the new right.
    PreparedExport otherRight = service().prepareOrdersCsv(u"2025-03-01"_s, u"2025-03-01"_s);
    otherRight.permission = Permission::exportRevenueBook;
    otherRight.action = AuditAction::revenueBookExported;
    for (const PreparedExport &prepared : {unchecked, otherRight}) {
        // Tried with nobody signed in and with the owner. The owner holds both rights and is
        // refused all the same, so the rights of whoever is signed in now cannot stand in for the
        // missing check.
        for (const std::optional<Actor> &now : {std::optional<Actor>(), std::optional(owner)}) {
            if (now)
                session.signIn(*now);
            else
                session.signOut();
            const QString refusal = now ? u"Bạn không có quyền thực hiện thao tác này."_s
                                        : u"Vui lòng đăng nhập."_s;
            // Both later steps make the check themselves. Guarding complete alone would still let
            // a false audit row be written through recordSaved.
            EXPECT_EQ(refusalOf([&] { service().complete(prepared, QByteArray("x")); }), refusal);
            EXPECT_EQ(refusalOf([&] { service().recordSaved(prepared, u"/tmp/x.csv"_s); }), refusal);
        }
    }
    EXPECT_TRUE(auditRows().isEmpty());
}

// A grocer's month: a mistyped receipt reversed, a receipt dated back, names with numbers and
// a quantity in thousands. Screen, workbook and PDF show the same stock figures: the reversed
// receipt nets to nothing in "Nhập", names sort as the stock screen sorts them (the
// Vietnamese alphabet's order, "Đ" after "D" and before "G", numbers as numbers), receipts stand in date order and quantities are grouped.
TEST_F(ExportServiceTest, stockReportsAgreeOnAReversedReceiptOrderAndNumbers)
{
    const InventoryRepository stock(StoreContext(db.db(), clock.clock(), session.actorFn()));
    // Has to be set before the receipts: those entered without a time are dated by this clock, 16
    // March.
    clock.set(at(u"2025-03-16"_s, 10));
    // Added in an order that differs from the sorted one, so a list in order of entry would fail.
    const qint64 rice27 = stock.addIngredient(u"Gạo số 27"_s, u"kg"_s, 0);
    const qint64 rice3 = stock.addIngredient(u"Gạo số 3"_s, u"kg"_s, 0);
    const qint64 rice10 = stock.addIngredient(u"Gạo số 10"_s, u"kg"_s, 0);
    const qint64 sugar = stock.addIngredient(u"Đường"_s, u"g"_s, 0);
    stock.receive(rice3, 50, 1'000'000, std::nullopt, {}, std::nullopt, u"Chợ"_s);
    // The mistyped receipt and its reversal cancel out: 50 + 500 - 500 leaves 50 in stock. Adding
    // up receipts alone would show 550.
    const qint64 wrong = stock.receive(rice3, 500, 10'000'000, std::nullopt, {}, std::nullopt, {});
    stock.reverse(wrong, u"Gõ nhầm"_s);
    stock.receive(rice10, 30, 600'000, std::nullopt, {}, std::nullopt, {});
    stock.receive(sugar, 12'000, 300'000, std::nullopt, {}, std::nullopt, {});
    // Entered last, dated back to the 2nd.
    stock.receive(rice27, 20, 400'000, at(u"2025-03-02"_s, 8), {}, std::nullopt, {});
    const QString from = u"2025-03-01"_s, to = u"2025-03-16"_s;
    // Sorted as plain text, 10 and 27 would come before 3, and "Đ" would fall after "G".
    const QStringList order = {u"Đường"_s, u"Gạo số 3"_s, u"Gạo số 10"_s, u"Gạo số 27"_s};

    // The screen's tables.
    const ReportGroup group = ReportRepository(StoreContext::internal(db.db(), clock.clock()))
                                  .groups(from, to)
                                  .at(4);
    // Formats one column the way the screen shows it, so the grouping of 12.000 is tested along
    // with the number.
    const auto texts = [](const ReportTable &t, int column) {
        QStringList out;
        for (const ReportRow &row : t.rows)
            out.append(formatCell(row.value(column), t.columns.at(column).kind));
        return out;
    };
    const ReportTable &onHand = group.tables.at(0);
    const ReportTable &flow = group.tables.at(1);
    const ReportTable &receipts = group.tables.at(6);
    EXPECT_EQ(texts(onHand, 0), order);
    EXPECT_EQ(texts(flow, 0), order);
    // Column 3 holds the quantities received, with 50 for "Gạo số 3". Column 7 must be zero
    // throughout, so the reversal does not turn up there as a separate -500.
    EXPECT_EQ(texts(flow, 3), (QStringList {u"12.000"_s, u"50"_s, u"30"_s, u"20"_s}));
    EXPECT_EQ(texts(flow, 7), (QStringList {u"0"_s, u"0"_s, u"0"_s, u"0"_s}));
    EXPECT_EQ(texts(onHand, 2), (QStringList {u"12.000"_s, u"50"_s, u"30"_s, u"20"_s}));
    // The receipt entered last comes first, because its own date counts and not the moment of
    // entry.
    EXPECT_EQ(texts(receipts, 0).first(), u"02/03/2025"_s);
    EXPECT_EQ(texts(receipts, 2).first(), u"Gạo số 27"_s);

    // The workbook: one sheet per table, rows from the sixth.
    const QJsonArray book = xlsxDump(service().reportGroups(from, to, u"inventory"_s, false).bytes);
    const QJsonObject onHandSheet = sheetOf(book, 0);
    const QJsonObject flowSheet = sheetOf(book, 1);
    const QJsonObject receiptSheet = sheetOf(book, 6);
    // Row 6 + i holds the i-th name, which puts "Gạo số 3" in row 7. Columns D and H are the
    // table's columns 3 and 7.
    for (int i = 0; i < order.size(); ++i) {
        const QString row = QString::number(6 + i);
        EXPECT_EQ(value(onHandSheet, u"A"_s + row).toString(), order.at(i));
        EXPECT_EQ(value(flowSheet, u"A"_s + row).toString(), order.at(i));
        // The cell keeps a plain number and gets its grouping from the format, so it can still be
        // used in sums.
        EXPECT_EQ(cell(flowSheet, u"D"_s + row).value(u"fmt"_s).toString(), u"#,##0"_s);
    }
    EXPECT_EQ(value(flowSheet, u"D7"_s).toDouble(), 50);
    EXPECT_EQ(value(flowSheet, u"H7"_s).toDouble(), 0);
    EXPECT_EQ(value(receiptSheet, u"A6"_s).toString(), u"02/03/2025"_s);
    EXPECT_EQ(value(receiptSheet, u"C6"_s).toString(), u"Gạo số 27"_s);

    // The PDF: the same order, the same figures, grouped.
    const QString pdf = pdfPages(service().reportGroups(from, to, u"inventory"_s, true).bytes).join(u'\n');
    // The search starts at the title of the flow table, since the table before it lists the same
    // names.
    const qsizetype flowAt = pdf.indexOf(flow.title);
    ASSERT_GE(flowAt, 0);
    qsizetype last = flowAt;
    for (const QString &name : order) {
        const qsizetype found = pdf.indexOf(name, flowAt);
        // Each name must stand further on than the one before it. A name that is not found gives
        // -1 and fails as well.
        EXPECT_GT(found, last) << name.toStdString();
        last = found;
    }
    for (const QString &line : pdf.split(u'\n')) {
        // A line for this rice may show neither the gross 550 nor a separate -500.
        if (line.contains(u"Gạo số 3 "_s)) {
            EXPECT_FALSE(line.contains(u"550"_s)) << line.toStdString();
            EXPECT_FALSE(line.contains(u"-500"_s)) << line.toStdString();
        }
    }
    EXPECT_TRUE(pdf.contains(u"12.000"_s));
    const qsizetype receiptsAt = pdf.indexOf(receipts.title);
    ASSERT_GE(receiptsAt, 0);
    // Searched from the title of the receipts table, where the receipt dated back to the 2nd must
    // come before those of the 16th.
    EXPECT_LT(pdf.indexOf(u"02/03/2025"_s, receiptsAt), pdf.indexOf(u"16/03/2025"_s, receiptsAt));
}
