/*
 * Filters and sums vouchers, offers them as a list model and paints their rows. setRows replaces
 * the whole content, data() turns a voucher into texts and flags by role, and the delegate draws
 * from those roles without touching the voucher itself. The filter and the totals work on plain
 * lists apart from the model, so totals cover whichever list they are given.
 */
#include "features/money/money_entries_model.h"

#include "ui/theme.h"
#include "ui/amount_row.h"
#include "domain/date_texts.h"
#include "features/money/money_icons.h"
#include "features/money/money_texts.h"
#include "ui/row_list.h"

#include <QDate>
#include <QListView>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kIconSize = 28;
constexpr int kRowHeight = 64;

const QString separator = QStringLiteral(" · ");

} // namespace

// An unset part accepts everything and both parts must agree: with kind set to income and no
// source, income vouchers from any source match.
bool MoneyFilter::matches(const MoneyEntry &entry) const
{
    return (!kind || entry.kind == *kind) && (!source || entry.source == *source);
}

QList<MoneyEntry> MoneyFilter::apply(const QList<MoneyEntry> &entries) const
{
    QList<MoneyEntry> kept;
    for (const MoneyEntry &entry : entries) {
        if (matches(entry))
            kept.append(entry);
    }
    return kept;
}

// The conditional picks which sum to add to. Income of 500000, an expense of 200000 and a voided
// expense of 100000 give 500000 and 200000, so net() is 300000.
MoneyTotals MoneyTotals::of(const QList<MoneyEntry> &entries)
{
    MoneyTotals totals;
    for (const MoneyEntry &entry : entries) {
        if (entry.voidedAt)
            continue;
        (entry.kind == MoneyKind::income ? totals.income : totals.expense) += entry.amountVnd;
    }
    return totals;
}

// Rows and names change inside one reset, so a view never pairs new vouchers with old names. A
// reset also makes attached views drop their selection and current row.
void MoneyEntriesModel::setRows(QList<MoneyEntry> rows, QHash<qint64, QString> categoryNames)
{
    beginResetModel();
    rows_ = std::move(rows);
    names_ = std::move(categoryNames);
    endResetModel();
}

QString MoneyEntriesModel::categoryName(qint64 categoryId) const
{
    return names_.value(categoryId, QStringLiteral("—"));
}

// The list is flat, so a valid parent has no children.
int MoneyEntriesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

// A counterparty that is missing or empty adds no separator, leaving the category name alone.
QString MoneyEntriesModel::titleOf(const MoneyEntry &entry, const QString &categoryName)
{
    QString title = categoryName;
    if (entry.counterparty && !entry.counterparty->isEmpty())
        title += separator + *entry.counterparty;
    return title;
}

// The business date is ISO text and is parsed just for display. An empty note is skipped, and the
// void mark comes last; without a reason its prefix still appears.
QString MoneyEntriesModel::subtitleOf(const MoneyEntry &entry)
{
    QString text = dmy(QDate::fromString(entry.businessDate, Qt::ISODate)) + separator
        + moneySourceLabel(entry.source);
    if (entry.note && !entry.note->isEmpty())
        text += separator + *entry.note;
    if (entry.voidedAt)
        text += separator + QStringLiteral("ĐÃ HỦY: ") + entry.voidReason.value_or(QString());
    return text;
}

QVariant MoneyEntriesModel::data(const QModelIndex &index, int role) const
{
    // An index left over from a longer list gives an empty value instead of reading past the end.
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const MoneyEntry &entry = rows_.at(index.row());
    switch (role) {
    case titleRole:
        return titleOf(entry, categoryName(entry.categoryId));
    case subtitleRole:
    case Qt::ToolTipRole:
        return subtitleOf(entry);
    case amountRole:
        return entryAmountText(entry.kind, entry.amountVnd);
    case voidedRole:
        return entry.voidedAt.has_value();
    case incomeRole:
        return entry.kind == MoneyKind::income;
    case idRole:
        return entry.id;
    default:
        return {};
    }
}

// ---- Delegate

MoneyEntryDelegate::MoneyEntryDelegate(QListView *view)
    : QStyledItemDelegate(view)
{ }

// The height is the same for each row and does not depend on its texts.
QSize MoneyEntryDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {shownRowWidth(option), kRowHeight};
}

void MoneyEntryDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool voided = index.data(MoneyEntriesModel::voidedRole).toBool();
    const bool income = index.data(MoneyEntriesModel::incomeRole).toBool();
    // Drawn first so that the row's texts lie over the tint, which is black at 8 of 255, about 3
    // percent.
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(option.rect, QColor(0, 0, 0, 8));
    AmountRow row;
    row.icon = moneyIconPixmap(income ? MoneyIcon::incomeArrow : MoneyIcon::expenseArrow,
        kIconSize, income ? QColor(scheme::tertiary) : QColor(scheme::primary));
    row.iconSize = kIconSize;
    row.title = index.data(MoneyEntriesModel::titleRole).toString();
    row.subtitle = index.data(MoneyEntriesModel::subtitleRole).toString();
    row.amount = index.data(MoneyEntriesModel::amountRole).toString();
    row.voided = voided;
    row.titleStruck = voided;
    row.dividerUnderText = true;
    // The last argument is true for the final row: among 3 rows, that is row 2. The focus mark
    // follows, so the row's content does not cover it.
    paintAmountRow(painter, option, row, index.row() + 1 >= index.model()->rowCount());
    paintRowFocus(painter, option);
}
