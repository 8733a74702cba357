#pragma once

#include "data/reports/report_table.h"

#include <QAbstractTableModel>

// One report table as a Qt table model: its rows, then its totals row (bold) when it has
// one. Every cell's text is formatCell of the cell and its column's kind; numeric columns
// are right-aligned.
class ReportTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit ReportTableModel(QObject *parent = nullptr);

    void setTable(ReportTable table);
    const ReportTable &table() const { return table_; }

    // True for the totals row.
    bool isTotalRow(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    ReportTable table_;
};
