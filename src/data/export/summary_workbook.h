#pragma once

#include "domain/stored_enums.h"
#include "data/reports/report_repository.h"
#include "data/reports/report_table.h"
#include "domain/label_set.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class AppDatabase;

// One order line as the summary workbook lists it.
struct ExportLine
{
    QString product;
    QString option;
    qint64 unitPriceVnd = 0;
    qint64 quantity = 0;
    qint64 lineTotalVnd = 0;
};

// What the order sheets show of one order.
struct SheetOrder
{
    qint64 id = 0;
    qint64 code = 0;
    QString businessDate;
    qint64 createdAt = 0; // seconds since 1970
    std::optional<qint64> tableId;
    OrderStatus status = OrderStatus::open;
    std::optional<PaymentMethod> paymentMethod;
    std::optional<QString> paymentDetail;
    qint64 subtotalVnd = 0;
    qint64 discountPercent = 0;
    qint64 discountVnd = 0;
    qint64 totalVnd = 0;
    std::optional<QString> voidReason;
    std::optional<SalesChannel> channel;
    std::optional<QString> deliveryApp;
};

// The orders of a range (any status) by creation time then id, with what their rows need:
// the dining tables' names, the shop's words, and, when asked for, each order's lines.
struct OrderSheetData
{
    QList<SheetOrder> orders;
    QHash<qint64, QString> tableNames;
    LabelSet labels;
    QHash<qint64, QList<ExportLine>> lines; // by order id, lines by id
};

// Reads the orders, table names and words; the lines of all those orders in one statement.
OrderSheetData readOrderSheet(AppDatabase &db, const QString &from, const QString &to, bool withLines);

// The header of the 11-column order rows, and the row of one order; texts already pass the
// formula guard.
ReportRow orderHeaderRow(const OrderSheetData &data);
ReportRow orderRow(const SheetOrder &order, const OrderSheetData &data);

// The orders CSV: UTF-8 with a byte-order mark, "," between fields, CR LF between rows and
// none after the last; a field holding a comma, CR, LF or double quote, or beginning or
// ending with a space, is quoted with its quotes doubled.
QByteArray ordersCsvBytes(const OrderSheetData &data);

// One CSV field as written.
QString csvField(const ReportCell &cell);

struct SummaryData
{
    QString from;
    QString to;
    ReportSummary summary;
    QList<DailyRevenue> daily;
    QList<TopProduct> top;
    OrderSheetData orders;
    QString exportedAt; // dd/MM/yyyy HH:mm
};

// The five-sheet summary workbook, unstyled: "Tổng hợp", "Theo ngày", the best sellers, the
// orders and their lines. Throws when a sheet would pass the workbook's row limit.
QByteArray summaryWorkbookBytes(const SummaryData &data);
