#pragma once

#include "data/export/export_file.h"
#include "data/reports/report_repository.h"
#include "data/reports/sales_report.h"
#include "domain/date_selection.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class AppServices;
class AsyncBody;
class BusyIndicator;
class ExportService;
class QAbstractButton;
class QLabel;
class QMenu;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QVBoxLayout;
class RangeBar;
class ReportTableView;
class RevenueChart;
class Router;
struct PreparedExport;

// What the overview shows of a range: its summary and its days with paid orders.
struct ReportData
{
    ReportSummary summary;
    QList<DailyRevenue> daily;
};

// "Báo cáo": for a range of business days (the last 7 days first), four key figures and the
// daily revenue as a chart or a table, the 36 report tables in five tabs, and the export menu
// that builds the range's files and offers them for saving. Each range is read once (the
// overview and the groups separately, on the database worker); switching tabs, the daily view
// or the revenue period reads nothing. Exports read on the database worker, build on the
// background lane and are audited before the save dialog opens; one export runs at a time.
class ReportsPage : public QWidget
{
    Q_OBJECT

public:
    enum class DailyMode { chart, table };

    ReportsPage(AppServices &services, Router &router, QWidget *parent = nullptr);
    ~ReportsPage() override;

    const DateSelection &range() const { return range_; }
    void setRange(const DateSelection &range);
    DailyMode dailyMode() const { return mode_; }
    void setDailyMode(DailyMode mode);
    Granularity granularity() const { return granularity_; }
    void setGranularity(Granularity granularity);
    int currentTab() const;
    void setCurrentTab(int index);

    QTabBar *tabBar() const { return tabs_; }
    RangeBar *rangeBar() const { return rangeBar_; }
    QToolButton *exportButton() const { return exportButton_; }
    AsyncBody *overviewBody() const { return overview_; }
    AsyncBody *groupsBody(int tab) const;
    // The chart while the overview shows it, else null.
    RevenueChart *chart() const;
    // The daily table while the overview shows it, else null.
    ReportTableView *dailyTable() const;
    // The table under the period switch, and the other tables of tab `tab`.
    ReportTableView *periodTable() const { return periodTable_; }
    QList<ReportTableView *> tablesOf(int tab) const;
    QAbstractButton *modeButton(DailyMode mode) const;
    QAbstractButton *periodButton(Granularity granularity) const;
    // True once both reads of the current range are shown (or their failure).
    bool isSettled() const;
    // True while an export runs.
    bool isExporting() const { return exporting_; }

    // The export menu as it would open now: values and texts, the divider as an empty value.
    QList<std::pair<QString, QString>> exportItems() const;
    // What the export menu item `value` writes, shown as the item's tooltip: the texts of
    // similar items ("… – Excel (.xlsx)" and "Xuất Excel (.xlsx)") alone do not tell them apart.
    static QString exportHint(const QString &value);
    // Runs one export menu choice ("xlsx_group", "pdf_all", "csv", "book", …).
    void onExport(const QString &value);

    static QStringList groupIds();

private:
    QWidget *buildTabPage(int tab);
    QWidget *buildOverview(const ReportData &data);
    QWidget *buildDaily();
    QWidget *buildSalesTables();
    QWidget *buildGroupTables(int tab);
    void load();
    void showOverview();
    void showGroups();
    void showPeriodTable();
    void updateTabTitles();
    void openExportMenu();
    void exportBook();
    // Saves the export `prepare` reads (see FileSaves): the file goes on to the person's choice
    // of place whatever screen is shown by then.
    void runExport(std::function<PreparedExport(ExportService &)> prepare, const QString &typeLabel,
        const QString &extension);
    void setExporting(bool exporting, const QString &what = {});
    QStringList missingShopData() const;

    AppServices &services_;
    Router &router_;
    DateSelection range_;
    DailyMode mode_ = DailyMode::chart;
    Granularity granularity_ = Granularity::day;
    quint64 generation_ = 0;

    std::optional<ReportData> data_;
    std::optional<QList<ReportGroup>> groups_;
    bool dataSettled_ = false;
    bool groupsSettled_ = false;
    bool exporting_ = false;

    QTabBar *tabs_ = nullptr;
    QStackedWidget *pages_ = nullptr;
    RangeBar *rangeBar_ = nullptr;
    QToolButton *exportButton_ = nullptr;
    QWidget *busyRow_ = nullptr;
    QLabel *busyLabel_ = nullptr;
    AsyncBody *overview_ = nullptr;
    QList<AsyncBody *> groupBodies_;
    QStackedWidget *dailyArea_ = nullptr;
    QList<QAbstractButton *> modeButtons_;
    QList<QAbstractButton *> periodButtons_;
    QVBoxLayout *periodHolder_ = nullptr;
    ReportTableView *periodTable_ = nullptr;
};
