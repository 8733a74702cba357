#pragma once

#include "data/db/tables/table_classes.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QStyledItemDelegate>

#include <optional>

class QListView;

// Which vouchers the money screen shows: one kind or all, one source or all.
struct MoneyFilter
{
    std::optional<MoneyKind> kind;
    std::optional<MoneySource> source;

    bool matches(const MoneyEntry &entry) const;
    QList<MoneyEntry> apply(const QList<MoneyEntry> &entries) const;
};

// The sums of the live (not voided) vouchers of a list.
struct MoneyTotals
{
    qint64 income = 0;
    qint64 expense = 0;

    qint64 net() const { return income - expense; }
    static MoneyTotals of(const QList<MoneyEntry> &entries);
};

// The vouchers the money screen lists, in the order given (newest business date first), with
// the names of their categories.
class MoneyEntriesModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        titleRole = Qt::DisplayRole, // category name ("—" when unknown), " · " counterparty
        subtitleRole = Qt::UserRole, // dmy · source · note · "ĐÃ HỦY: " reason
        amountRole, // "+" or "-" and the money text
        voidedRole,
        incomeRole,
        idRole,
    };

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<MoneyEntry> rows, QHash<qint64, QString> categoryNames);
    const QList<MoneyEntry> &rows() const { return rows_; }
    // The category's name, "—" when it is not known.
    QString categoryName(qint64 categoryId) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    static QString titleOf(const MoneyEntry &entry, const QString &categoryName);
    static QString subtitleOf(const MoneyEntry &entry);

private:
    QList<MoneyEntry> rows_;
    QHash<qint64, QString> names_;
};

// Paints one voucher row: an arrow in a circle (down for income, up for expense), the title over
// the subtitle, the signed amount in bold at the end; a voided voucher has its title and amount
// struck through.
class MoneyEntryDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit MoneyEntryDelegate(QListView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
