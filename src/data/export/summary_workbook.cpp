/*
 * Reads the orders of a date range once into an OrderSheetData and turns that into either a CSV or
 * a five-sheet Excel workbook. Both outputs take their order columns from orderHeaderRow and
 * orderRow, so a change there reaches the two together. The CSV is built in memory as one text,
 * while the workbook is written row by row through PlainSheet into a streaming XlsxBook. The
 * workbook's detail sheet needs the order lines, which are read only when asked for; the CSV does
 * without them.
 */
#include "data/export/summary_workbook.h"

#include "data/db/app_database.h"
#include "data/export/export_file.h"
#include "data/export/report_export.h"
#include "data/export/xlsx_book.h"
#include "data/reports/order_report_reads.h"
#include "data/reports/report_texts.h"
#include "data/reports/row_values.h"
#include "domain/date_texts.h"
#include "domain/order_labels.h"

#include <xlsxwriter.h>

using namespace Qt::StringLiterals;

using reports::integerAt;
using reports::optionalEnumAt;
using reports::optionalIntegerAt;
using reports::orderStatusAt;
using reports::optionalTextAt;
using reports::textAt;

namespace {

ReportCell textCell(const QString &text)
{
    return safeText(text);
}

} // namespace

// Both ends of the range are included, and orders of any status are returned. Without `withLines`
// the lines hash stays empty, which leaves a detail sheet made from this data with its header
// alone.
OrderSheetData readOrderSheet(AppDatabase &db, const QString &from, const QString &to, bool withLines)
{
    OrderSheetData data;
    // Only the columns the sheets show: a year holds some 150,000 orders.
    static const QString ordersSql
        = u"SELECT id, code, business_date, created_at, table_id, status, payment_method, "
          u"payment_detail, subtotal_vnd, discount_percent, discount_vnd, total_vnd, void_reason, "
          u"channel, delivery_app FROM orders WHERE business_date BETWEEN ?1 AND ?2 "
          u"ORDER BY created_at, id"_s;
    {
        // The block ends the life of the raw result once its rows are copied, so a long range does
        // not hold it in memory while the lines are read.
        const SqlResult result = db.select(ordersSql, {from, to});
        data.orders.reserve(result.rows.size());
        for (const auto &row : result.rows) {
            SheetOrder o;
            // The indexes follow the column order of the SELECT above: a column added in the
            // middle shifts every index after it.
            o.id = integerAt(row, 0);
            o.code = integerAt(row, 1);
            o.businessDate = textAt(row, 2);
            o.createdAt = integerAt(row, 3);
            o.tableId = optionalIntegerAt(row, 4);
            o.status = orderStatusAt(row, 5);
            o.paymentMethod = optionalEnumAt<PaymentMethod>(row, 6);
            o.paymentDetail = optionalTextAt(row, 7);
            o.subtotalVnd = integerAt(row, 8);
            o.discountPercent = integerAt(row, 9);
            o.discountVnd = integerAt(row, 10);
            o.totalVnd = integerAt(row, 11);
            o.voidReason = optionalTextAt(row, 12);
            o.channel = optionalEnumAt<SalesChannel>(row, 13);
            o.deliveryApp = optionalTextAt(row, 14);
            data.orders.append(std::move(o));
        }
    }
    QList<qint64> activeIds;
    reports::readTables(db, data.tableNames, activeIds);
    const QHash<QString, QString> settings = reports::settingsOf(db, {u"labels_json"_s});
    const auto labels = settings.constFind(u"labels_json"_s);
    // A shop without stored labels passes nullopt, and the end test has to come before the
    // iterator is dereferenced.
    data.labels = LabelSet::fromJson(
        labels == settings.constEnd() ? std::nullopt : std::optional<QString>(*labels));
    if (withLines) {
        // All the range's lines in one statement rather than one per order.
        static const QString linesSql
            = u"SELECT i.order_id, i.product_name_snapshot, i.option_snapshot, i.unit_price_vnd, "
              u"i.quantity, i.line_total_vnd FROM order_items i JOIN orders o ON o.id = i.order_id "
              u"WHERE o.business_date BETWEEN ?1 AND ?2 ORDER BY i.order_id, i.id"_s;
        for (const auto &row : db.select(linesSql, {from, to}).rows) {
            // The first line of an order creates its list, so an order without lines has no entry
            // at all. Appending keeps the lines by id because the statement sorts them so.
            data.lines[integerAt(row, 0)].append({textAt(row, 1), textAt(row, 2),
                integerAt(row, 3), integerAt(row, 4), integerAt(row, 5)});
        }
    }
    return data;
}

// The titles match the cells of orderRow by position, so the two lists must change together. The
// fourth title is the shop's own word for a table.
ReportRow orderHeaderRow(const OrderSheetData &data)
{
    ReportRow header;
    for (const QString &title : {u"Số phiếu"_s, u"Ngày"_s, u"Giờ"_s, data.labels.table(),
             u"Trạng thái"_s, u"Phương thức"_s, u"Tạm tính"_s, u"Giảm %"_s, u"Giảm thêm"_s,
             u"Tổng cộng"_s, u"Lý do hủy"_s})
        header.append(textCell(title));
    return header;
}

ReportRow orderRow(const SheetOrder &o, const OrderSheetData &data)
{
    // The clock time where the shop is, as every other time of the program is shown.
    const reports::LocalParts created = reports::localParts(o.createdAt);
    // Amounts, the percentage and the order number stay integers so that the workbook stores them
    // as numbers. An absent payment detail or void reason becomes an empty text, which keeps the
    // later columns in place.
    return {
        o.code,
        textCell(o.businessDate),
        textCell(hm(QTime(created.hour, created.minute))),
        textCell(placeLabel(o.channel, o.tableId, o.deliveryApp, data.tableNames)),
        textCell(orderStatusText(o.status)),
        textCell(paymentLabel(o.paymentMethod, o.paymentDetail.value_or(QString()))),
        o.subtotalVnd,
        o.discountPercent,
        o.discountVnd,
        o.totalVnd,
        textCell(o.voidReason.value_or(QString())),
    };
}

QString csvField(const ReportCell &cell)
{
    if (const auto *n = std::get_if<qint64>(&cell))
        return QString::number(*n);
    // Seventeen significant digits are enough to read the same double back.
    if (const auto *d = std::get_if<double>(&cell))
        return QString::number(*d, 'g', 17);
    const auto *text = std::get_if<QString>(&cell);
    if (!text)
        return {};
    // For example, the text Bàn 1, "VIP" has a comma and quotes, so it is written as "Bàn 1,
    // ""VIP""".
    const bool quote = text->contains(u',') || text->contains(u'\n') || text->contains(u'\r')
        || text->contains(u'"') || text->startsWith(u' ') || text->endsWith(u' ');
    if (!quote)
        return *text;
    return u'"' + QString(*text).replace(u"\""_s, u"\"\""_s) + u'"';
}

QByteArray ordersCsvBytes(const OrderSheetData &data)
{
    QString text;
    // Only a capacity estimate of 96 characters a row, header included: 1,000 orders reserve
    // 96,096. Longer text still fits by growing.
    text.reserve((data.orders.size() + 1) * 96);
    const auto put = [&text](const ReportRow &row) {
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c > 0)
                text += u',';
            text += csvField(row.at(c));
        }
    };
    put(orderHeaderRow(data));
    for (const SheetOrder &o : data.orders) {
        // The break goes before each order rather than after it, so the file does not end in one
        // and an empty range gives just the header.
        text += u"\r\n"_s;
        put(orderRow(o, data));
    }
    // The mark lets Excel recognise UTF-8, without which the Vietnamese letters may be garbled.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

namespace {

// Appends rows from the top of an unstyled sheet: whole numbers as numbers, texts guarded.
class PlainSheet
{
public:
    PlainSheet(XlsxBook &book, const QString &name, qint64 rows)
    {
        // Checked before the sheet is added or a row written. `rows` counts the header too:
        // 1,048,575 orders and their header just fit, and one more order throws.
        XlsxBook::requireRows(name, rows);
        sheet_ = book.addSheet(name);
    }

    void row(const ReportRow &cells)
    {
        // The column is the cell's position in the row, so a cell that holds neither a number nor
        // a text is left unwritten without moving its neighbours.
        for (qsizetype c = 0; c < cells.size(); ++c) {
            const ReportCell &cell = cells.at(c);
            if (const auto *n = std::get_if<qint64>(&cell))
                xlsx::number(sheet_, r_, int(c), double(*n));
            else if (const auto *d = std::get_if<double>(&cell))
                xlsx::text(sheet_, r_, int(c), safeText(QString::number(*d)));
            else if (const auto *t = std::get_if<QString>(&cell))
                xlsx::text(sheet_, r_, int(c), safeText(*t));
        }
        ++r_;
    }

private:
    // Owned by the workbook and freed when that closes, so it must not be used after bytes().
    lxw_worksheet *sheet_ = nullptr;
    // The next row, 0-based. It only moves forward, as a streaming book requires.
    qint64 r_ = 0;
};

// Sizes the detail sheet before it is written: orders with 2, 0 and 3 lines give 5, and the caller
// adds 1 for the header.
qint64 lineCount(const OrderSheetData &data)
{
    qint64 n = 0;
    for (const auto &lines : data.lines)
        n += lines.size();
    return n;
}

} // namespace

QByteArray summaryWorkbookBytes(const SummaryData &data)
{
    XlsxBook book(true);
    // Shared by all five sheetName calls because addSheet refuses an illegal or repeated name, and
    // two of the names contain the shop's own words.
    QSet<QString> used;
    const LabelSet &labels = data.orders.labels;
    {
        PlainSheet sheet(book, sheetName(u"Tổng hợp"_s, used), 11);
        sheet.row({u"Báo cáo Korvane"_s});
        sheet.row({u"Từ ngày"_s, data.from});
        sheet.row({u"Đến ngày"_s, data.to});
        sheet.row({u"Doanh thu (VND)"_s, data.summary.revenueVnd});
        sheet.row({u"Số đơn đã thanh toán"_s, data.summary.paidCount});
        sheet.row({u"Trung bình mỗi đơn (VND)"_s, data.summary.averageVnd()});
        sheet.row({u"Số đơn đã hủy"_s, data.summary.voidedCount});
        sheet.row({u"Xuất lúc"_s, data.exportedAt});
        // Writes no cell but still advances the row, leaving a gap above the note.
        sheet.row({});
        sheet.row({u"Chỉ tính đơn đã thanh toán, theo ngày tạo đơn. Số liệu quản lý nội bộ, "
                   u"không phải hóa đơn hay báo cáo thuế."_s});
    }
    {
        PlainSheet sheet(book, sheetName(u"Theo ngày"_s, used), data.daily.size() + 1);
        sheet.row({u"Ngày"_s, u"Số đơn"_s, u"Doanh thu (VND)"_s});
        for (const DailyRevenue &day : data.daily)
            sheet.row({day.date, day.orderCount, day.revenueVnd});
    }
    {
        PlainSheet sheet(book, sheetName(labels.product() + u" bán chạy"_s, used),
            data.top.size() + 1);
        sheet.row({labels.product(), u"Số lượng"_s, u"Doanh thu (VND)"_s});
        for (const TopProduct &p : data.top)
            sheet.row({p.name, p.qty, p.revenueVnd});
    }
    {
        PlainSheet sheet(book, sheetName(u"Đơn hàng"_s, used), data.orders.orders.size() + 1);
        sheet.row(orderHeaderRow(data.orders));
        for (const SheetOrder &o : data.orders.orders)
            sheet.row(orderRow(o, data.orders));
    }
    {
        PlainSheet sheet(book, sheetName(u"Chi tiết "_s + labels.lc(LabelKey::product), used),
            lineCount(data.orders) + 1);
        sheet.row({u"Số phiếu"_s, u"Ngày"_s, labels.product(), labels.option(), u"Đơn giá"_s,
            u"Số lượng"_s, u"Thành tiền"_s});
        // Walks the orders rather than the hash, which has no fixed order, so the lines follow the
        // sequence of the orders sheet.
        for (const SheetOrder &o : data.orders.orders) {
            const auto lines = data.orders.lines.constFind(o.id);
            if (lines == data.orders.lines.constEnd())
                continue;
            for (const ExportLine &line : *lines)
                sheet.row({o.code, o.businessDate, line.product, line.option, line.unitPriceVnd,
                    line.quantity, line.lineTotalVnd});
        }
    }
    // Must come last: it closes the book, and a failure to write the file throws here.
    return book.bytes();
}
