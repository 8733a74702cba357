#pragma once

#include "data/export/export_file.h"
#include "data/repositories/store_context.h"
#include "domain/audit_actions.h"
#include "domain/permission.h"

#include <QString>

#include <functional>
#include <optional>

// An export whose data has been read and whose file is not built yet: the name to offer,
// the audit row to write and the step that builds the bytes. `build` holds no database
// connection, so a screen runs it on the background lane.
struct PreparedExport
{
    QString fileName;
    Permission permission = Permission::exportData;
    AuditAction action = AuditAction::dataExported;
    QString detail;
    std::function<QByteArray()> build;
    // Who asked for it, as its `prepare…` checked them: the audit row names that person.
    CheckedStarter startedBy {};
};

// The files the reports screen offers to save: the orders CSV, the summary workbook, report
// groups as a workbook or a PDF, and the revenue book S1a-HKD. Ranges are inclusive business
// dates "yyyy-MM-dd".
//
// Each export checks its permission before it reads anything (exportData; exportRevenueBook
// for the book): nobody signed in is refused with "Vui lòng đăng nhập.", a role without the
// right with "Bạn không có quyền thực hiện thao tác này.". A range that is not two real dates,
// first not after last, is refused with "Khoảng ngày không hợp lệ.". A database failure passes
// on unchanged. One audit row is written once the file was placed, naming it as placed (the
// person's choice in the save dialog, not the suggested name) and naming the person who asked
// for it, whoever is signed in by then; a cancelled save or a failed export writes none.
//
// An export runs in four steps: prepare (database worker: check and read), build (any
// thread), complete (hands the file over), then, once the screen has placed the file,
// recordSaved (database worker: the audit row). The one-call forms run the first three and
// record the file under its suggested name, on the calling thread.
class ExportService
{
public:
    explicit ExportService(const StoreContext &ctx);

    PreparedExport prepareOrdersCsv(const QString &from, const QString &to) const;
    PreparedExport prepareReportXlsx(const QString &from, const QString &to) const;
    // `groupId` "sales", "menu", "operations", "money" or "inventory"; none for all five.
    // Refuses an unknown id with "Không có nhóm báo cáo này.".
    PreparedExport prepareReportGroups(const QString &from, const QString &to,
        const std::optional<QString> &groupId, bool pdf) const;
    PreparedExport prepareRevenueBook(const QString &from, const QString &to) const;

    // The file of a prepared export; writes nothing. Refuses an export its `prepare…` did not
    // check (see StoreContext::startedBy).
    ExportFile complete(const PreparedExport &prepared, QByteArray bytes) const;
    // The export's audit row for the file placed at `placedPath`: the detail, then ", tệp " and
    // the file's name, by the person who prepared it. Refuses as complete does.
    void recordSaved(const PreparedExport &prepared, const QString &placedPath) const;

    ExportFile ordersCsv(const QString &from, const QString &to) const;
    ExportFile reportXlsx(const QString &from, const QString &to) const;
    ExportFile reportGroups(const QString &from, const QString &to,
        const std::optional<QString> &groupId, bool pdf) const;
    ExportFile revenueBookS1a(const QString &from, const QString &to) const;

    // "from" for one day, else "from_to".
    static QString stamp(const QString &from, const QString &to);

private:
    // The permission's check and the range's, with the proof the export carries.
    CheckedStarter need(Permission permission, const QString &from, const QString &to) const;
    ExportFile run(const PreparedExport &prepared) const;

    StoreContext ctx_;
};
