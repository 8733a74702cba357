#pragma once

#include "data/reports/report_table.h"

#include <QWidget>

class QLabel;
class QTableView;
class ReportTableModel;

// One report table on screen, top to bottom: its title (when asked for), then either the
// table with its header and bold totals row, or its empty text; then its notes. The table
// is one item view over a model, so a year of rows scrolls smoothly; it scrolls
// horizontally when its columns are wider than the screen.
class ReportTableView : public QWidget
{
    Q_OBJECT

public:
    explicit ReportTableView(ReportTable table, bool showTitle = true, QWidget *parent = nullptr);

    const ReportTable &table() const;
    // The item view ("report-" + the table's id), or nullptr while the table is empty.
    QTableView *tableView() const { return view_; }
    QLabel *emptyLabel() const { return empty_; }
    QList<QLabel *> noteLabels() const { return notes_; }

    // Rows shown before the view scrolls inside itself.
    static constexpr int maxVisibleRows = 20;

private:
    ReportTableModel *model_;
    QTableView *view_ = nullptr;
    QLabel *empty_ = nullptr;
    QList<QLabel *> notes_;
};
