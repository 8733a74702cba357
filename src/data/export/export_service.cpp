/*
 * Turns a date range into a downloadable file in separate steps. Each prepare method first passes
 * need(), then reads its data into shared objects and leaves a build function that touches only
 * those, so the slow formatting can run away from the database. The PreparedExport carries the
 * starter, the permission and the audit text from there to complete() and recordSaved(), which
 * both check the starter again. run() chains the steps for the one-call forms.
 */
#include "data/export/export_service.h"

#include "data/db/app_database.h"
#include "data/export/report_export.h"
#include "data/export/revenue_book_xlsx.h"
#include "data/export/summary_workbook.h"
#include "data/reports/order_report_reads.h"
#include "data/reports/report_repository.h"
#include "domain/app_exception.h"
#include "domain/date_texts.h"
#include "domain/revenue_ledger.h"

#include <QDate>
#include <QFileInfo>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QStringList &groupIds()
{
    static const QStringList ids
        = {u"sales"_s, u"menu"_s, u"operations"_s, u"money"_s, u"inventory"_s};
    return ids;
}

bool isDate(const QString &text)
{
    // The length test keeps the form at exactly ten characters and isValid() turns down days that
    // do not exist, such as "2024-02-30".
    return text.size() == 10 && QDate::fromString(text, u"yyyy-MM-dd"_s).isValid();
}

ShopProfileData shopProfile(AppDatabase &db)
{
    const auto &shop = db.shopProfile();
    // The profile is the row with id 1; while there is none, an empty profile stands in, so an
    // export still goes through without it.
    return shop.select().where(shop.id.equals(1)).getSingleOrNull().value_or(ShopProfileData {});
}

QString range(const QString &from, const QString &to)
{
    return from + u" → "_s + to;
}

} // namespace

ExportService::ExportService(const StoreContext &ctx)
    : ctx_(ctx)
{ }

QString ExportService::stamp(const QString &from, const QString &to)
{
    return from == to ? from : from + u'_' + to;
}

// The permission comes before the dates, so someone without the right learns nothing about the
// range. Comparing the dates as text works because both have passed isDate(): with the year first
// and a fixed width, "2024-03-31" sorts after "2024-03-01".
CheckedStarter ExportService::need(Permission permission, const QString &from, const QString &to) const
{
    CheckedStarter starter = ctx_.requireStarter(permission);
    // The dates name the file: nothing but two real dates may reach a path.
    if (!isDate(from) || !isDate(to) || from > to)
        throw AppException(u"Khoảng ngày không hợp lệ."_s);
    return starter;
}

PreparedExport ExportService::prepareOrdersCsv(const QString &from, const QString &to) const
{
    const CheckedStarter starter = need(Permission::exportData, from, to);
    auto orders = std::make_shared<OrderSheetData>(readOrderSheet(ctx_.db(), from, to, false));
    PreparedExport prepared;
    prepared.startedBy = starter;
    prepared.fileName = u"korvane_don_hang_"_s + stamp(from, to) + u".csv"_s;
    prepared.detail = u"CSV đơn hàng "_s + range(from, to);
    // The function holds the rows by shared pointer, so copying the PreparedExport does not copy
    // them and they live as long as some copy of it does.
    prepared.build = [orders] { return ordersCsvBytes(*orders); };
    return prepared;
}

PreparedExport ExportService::prepareReportXlsx(const QString &from, const QString &to) const
{
    const CheckedStarter starter = need(Permission::exportData, from, to);
    const ReportRepository reports(ctx_.asInternal());
    auto data = std::make_shared<SummaryData>();
    data->from = from;
    data->to = to;
    data->summary = reports.summary(from, to);
    data->daily = reports.dailyRevenue(from, to);
    // At most the first 100 products go into the workbook, however many were sold.
    data->top = reports.topProducts(from, to, 100);
    data->orders = readOrderSheet(ctx_.db(), from, to, true);
    data->exportedAt = dmy(ctx_.now()) + u' ' + hm(ctx_.now());
    PreparedExport prepared;
    prepared.startedBy = starter;
    prepared.fileName = u"korvane_bao_cao_"_s + stamp(from, to) + u".xlsx"_s;
    prepared.detail = u"Excel báo cáo "_s + range(from, to);
    prepared.build = [data] { return summaryWorkbookBytes(*data); };
    return prepared;
}

PreparedExport ExportService::prepareReportGroups(const QString &from, const QString &to,
    const std::optional<QString> &groupId, bool pdf) const
{
    const CheckedStarter starter = need(Permission::exportData, from, to);
    // An unknown id is refused here, before the reports are read.
    if (groupId && !groupIds().contains(*groupId))
        throw AppException(u"Không có nhóm báo cáo này."_s);
    const QList<ReportGroup> groups = ReportRepository(ctx_.asInternal()).groups(from, to);
    auto tables = std::make_shared<QList<ReportTable>>();
    QString title;
    for (const ReportGroup &group : groups) {
        if (groupId && group.id != *groupId)
            continue;
        // Without a group id this ends as the title of the last group, which is harmless: the
        // header then uses its fixed title.
        title = group.title;
        tables->append(group.tables);
    }
    // A known id can still find no group among those read; it is refused the same way instead of
    // giving a file with no tables.
    if (groupId && title.isEmpty() && tables->isEmpty())
        throw AppException(u"Không có nhóm báo cáo này."_s);
    auto header = std::make_shared<ReportHeader>();
    header->shopName = shopProfile(ctx_.db()).name;
    header->reportTitle = groupId ? u"Báo cáo "_s + title : u"Báo cáo tổng hợp"_s;
    header->from = from;
    header->to = to;
    header->exportedAt = dmy(ctx_.now()) + u' ' + hm(ctx_.now());
    const QString extension = pdf ? u"pdf"_s : u"xlsx"_s;
    PreparedExport prepared;
    prepared.startedBy = starter;
    // The group "money" as a PDF for March 2024 gives a name ending in
    // "money_2024-03-01_2024-03-31.pdf"; for all groups "tong_hop" takes the place of the id.
    prepared.fileName = u"korvane_bao_cao_"_s + groupId.value_or(u"tong_hop"_s) + u'_'
        + stamp(from, to) + u'.' + extension;
    prepared.detail = (pdf ? u"PDF"_s : u"Excel"_s) + u' '
        + groupId.value_or(u"tất cả báo cáo"_s) + u' ' + range(from, to);
    prepared.build = [tables, header, pdf] {
        return pdf ? buildReportsPdf(*tables, *header) : buildReportsXlsx(*tables, *header);
    };
    return prepared;
}

PreparedExport ExportService::prepareRevenueBook(const QString &from, const QString &to) const
{
    const CheckedStarter starter = need(Permission::exportRevenueBook, from, to);
    QList<DailyRecord> records;
    for (const DailyRevenue &day : ReportRepository(ctx_.asInternal()).dailyRevenue(from, to))
        records.append({day.date, day.orderCount, day.revenueVnd});
    auto ledger = std::make_shared<RevenueLedgerS1a>(RevenueLedgerS1a::fromDaily(from, to, records));
    auto header = std::make_shared<RevenueBookHeader>(revenueBookHeader(shopProfile(ctx_.db())));
    // Taken now and copied into the build function, so the book shows the time it was prepared,
    // however late it is built.
    const QDateTime now = ctx_.now();
    PreparedExport prepared;
    prepared.startedBy = starter;
    prepared.fileName = u"korvane_so_doanh_thu_S1a_"_s + stamp(from, to) + u".xlsx"_s;
    // The permission and the action replace the defaults of PreparedExport, which are those of a
    // plain data export. The later checks use this permission, so it repeats the one given to
    // need() above.
    prepared.permission = Permission::exportRevenueBook;
    prepared.action = AuditAction::revenueBookExported;
    prepared.detail = u"S1a "_s + range(from, to);
    prepared.build = [ledger, header, now] { return buildRevenueBookS1a(*ledger, *header, now); };
    return prepared;
}

ExportFile ExportService::complete(const PreparedExport &prepared, QByteArray bytes) const
{
    // Called only for its refusal; the person it returns matters first in recordSaved().
    ctx_.startedBy(prepared.startedBy, prepared.permission);
    return {prepared.fileName, std::move(bytes)};
}

void ExportService::recordSaved(const PreparedExport &prepared, const QString &placedPath) const
{
    const std::optional<Actor> by = ctx_.startedBy(prepared.startedBy, prepared.permission);
    // Only the file name goes into the audit row, not its folder: "/home/a/so.xlsx" is recorded as
    // "so.xlsx".
    const QString detail = prepared.detail + u", tệp "_s + QFileInfo(placedPath).fileName();
    ctx_.db().transaction(
        [&] { ctx_.audit(prepared.action, AuditRecord {.by = by, .detail = detail}); });
}

ExportFile ExportService::run(const PreparedExport &prepared) const
{
    // The bytes are built before complete() checks the starter, and a failure in either leaves
    // before the audit row is written.
    ExportFile file = complete(prepared, prepared.build());
    recordSaved(prepared, file.fileName);
    return file;
}

ExportFile ExportService::ordersCsv(const QString &from, const QString &to) const
{
    return run(prepareOrdersCsv(from, to));
}

ExportFile ExportService::reportXlsx(const QString &from, const QString &to) const
{
    return run(prepareReportXlsx(from, to));
}

ExportFile ExportService::reportGroups(const QString &from, const QString &to,
    const std::optional<QString> &groupId, bool pdf) const
{
    return run(prepareReportGroups(from, to, groupId, pdf));
}

ExportFile ExportService::revenueBookS1a(const QString &from, const QString &to) const
{
    return run(prepareRevenueBook(from, to));
}
