#pragma once

#include "data/db/tables/table_classes.h"

#include <QAbstractListModel>
#include <QList>
#include <QStyledItemDelegate>

class QListView;

// The rows of the audit log as the screen lists them, newest first: the action's label and
// who acted, the detail, the day and time, and whether the attempt failed.
class AuditLogModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        titleRole = Qt::DisplayRole, // the action's label, " — ", the actor's name
        detailRole = Qt::UserRole, // the detail, empty when the row has none
        dayRole, // dmy of the time, local
        timeRole, // hm of the time, local
        failedRole, // true when the outcome is not "ok"
    };

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<AuditLogData> rows);
    const QList<AuditLogData> &rows() const { return rows_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // The title of `row`: auditActionLabel(action) + " — " + actor name.
    static QString titleOf(const AuditLogData &row);

private:
    QList<AuditLogData> rows_;
};

// Paints one compact audit row: a check mark in a circle for an attempt that went through or
// an error mark in the error colour for a failed one, the title (in the error colour when
// failed) with the detail under it, and the day over the time at the right; a thin divider
// separates the rows.
class AuditRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit AuditRowDelegate(QListView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    struct Layout;
    Layout layoutFor(const QStyleOptionViewItem &option, const QModelIndex &index, int width) const;
};
