/*
 * Serves one stored report table to a Qt view, working out each answer from that table on request.
 * The totals row is not among the stored rows: the row count adds it at the end, and cell lookups
 * switch to it there. A new table replaces the old one whole, inside a model reset.
 */
#include "features/reports/report_table_model.h"

#include <QFont>

ReportTableModel::ReportTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

void ReportTableModel::setTable(ReportTable table)
{
    beginResetModel();
    // Swapped between the two reset calls, because indexes and counts a view took from the old
    // table stop holding here.
    table_ = std::move(table);
    endResetModel();
}

bool ReportTableModel::isTotalRow(int row) const
{
    return table_.total && row == table_.rows.size();
}

int ReportTableModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || table_.isEmpty())
        return 0;
    // With 5 rows and a total this gives 6, and row 5 is the total.
    return int(table_.rows.size()) + (table_.total ? 1 : 0);
}

int ReportTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(table_.columns.size());
}

QVariant ReportTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const ColKind kind = table_.columns.at(index.column()).kind;
    switch (role) {
    case Qt::DisplayRole: {
        const ReportRow &row = isTotalRow(index.row()) ? *table_.total : table_.rows.at(index.row());
        return formatCell(ReportTable::cellAt(row, index.column()), kind);
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter
            | (kind == ColKind::text ? Qt::AlignLeft : Qt::AlignRight));
    case Qt::FontRole:
        if (isTotalRow(index.row())) {
            QFont font;
            // Only the weight is set, so the grid's measuring can resolve family and size from its
            // own font.
            font.setWeight(QFont::Bold);
            return font;
        }
        return {};
    default:
        return {};
    }
}

QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const ReportColumn &column = table_.columns.at(section);
    if (role == Qt::DisplayRole)
        return column.title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter
            | (column.kind == ColKind::text ? Qt::AlignLeft : Qt::AlignRight));
    return {};
}
