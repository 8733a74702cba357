/*
 * Holds the audit rows for a list view and paints them. The model turns each stored row into ready
 * texts and a failed flag, served through roles; the delegate reads only those roles and never the
 * row itself. Measuring and painting both go through layoutFor, so the height reported by sizeHint
 * and the places used by paint come from the same arithmetic. That holds only while both use the
 * same fonts and the same row width.
 */
#include "features/audit/audit_log_model.h"

#include "ui/theme.h"
#include "domain/audit_actions.h"
#include "domain/date_texts.h"
#include "ui/app_icons.h"
#include "ui/text_fitting.h"
#include "ui/row_list.h"

#include <QListView>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPadX = 16;
constexpr int kPadY = 8;
constexpr int kIconSize = 24;
constexpr int kGap = 16;
constexpr int kTrailingWidth = 96;
constexpr int kLineGap = 2;

} // namespace

// ---- Model

void AuditLogModel::setRows(QList<AuditLogData> rows)
{
    // The whole list is replaced between the two reset calls, so attached views drop their old
    // indexes and read everything again.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int AuditLogModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

QString AuditLogModel::titleOf(const AuditLogData &row)
{
    return auditActionLabel(row.action) + QStringLiteral(" — ") + row.actorName;
}

QVariant AuditLogModel::data(const QModelIndex &index, int role) const
{
    // An index past the end gives an empty value instead of reading outside the list.
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const AuditLogData &row = rows_.at(index.row());
    switch (role) {
    case titleRole:
        return titleOf(row);
    case detailRole:
        return row.detail.value_or(QString());
    case dayRole:
        // Day and time are both converted to local time, so they agree around midnight.
        return dmy(row.at.toLocalTime());
    case timeRole:
        return hm(row.at.toLocalTime());
    case failedRole:
        // Only the exact text "ok" counts as success; an empty or unfamiliar outcome shows as
        // failed.
        return row.outcome != QStringLiteral("ok");
    case Qt::ToolTipRole:
        return row.detail.value_or(QString());
    default:
        return {};
    }
}

// ---- Delegate

struct AuditRowDelegate::Layout
{
    // The rectangles are relative to the row's top left corner; paint moves the painter there
    // before using them. `detail` stays a null rectangle when the row has no detail.
    QRect icon;
    QRect title;
    QRect detail;
    QRect trailing;
    int height = 0;
};

AuditRowDelegate::AuditRowDelegate(QListView *view)
    : QStyledItemDelegate(view)
{ }

// Works from the top down: the wrapped title, then the detail if there is one, then the row
// height, and last the icon and the day and time, which are centred in that height.
AuditRowDelegate::Layout AuditRowDelegate::layoutFor(
    const QStyleOptionViewItem &option, const QModelIndex &index, int width) const
{
    const QFont titleFont = rowFont(option.font, 15, QFont::Medium);
    const QFont smallFont = rowFont(option.font, 13);
    const int textLeft = kPadX + kIconSize + kGap;
    // At a width of 400 the text starts at 56 and gets 400 - 56 - 16 - 96 - 16 = 216; the floor of
    // 80 keeps a very narrow view from asking for a tiny or negative width.
    const int textWidth = std::max(80, width - textLeft - kGap - kTrailingWidth - kPadX);
    Layout layout;
    // With no painter the call serves only to get the height the wrapped text needs. The font must
    // match the one paint uses for the title.
    const int titleHeight = layOutWrapped(nullptr, index.data(AuditLogModel::titleRole).toString(),
        titleFont, QRect(0, 0, textWidth, 0));
    layout.title = QRect(textLeft, kPadY, textWidth, titleHeight);
    const QString detail = index.data(AuditLogModel::detailRole).toString();
    // QRect::bottom() is the last row of pixels inside the rectangle, hence the + 1 to reach the
    // first free one.
    int bottom = layout.title.bottom() + 1;
    if (!detail.isEmpty()) {
        const int detailHeight = layOutWrapped(nullptr, detail, smallFont, QRect(0, 0, textWidth, 0));
        layout.detail = QRect(textLeft, bottom + kLineGap, textWidth, detailHeight);
        bottom = layout.detail.bottom() + 1;
    }
    const int trailingHeight = 2 * QFontMetrics(smallFont).height();
    // The tallest of the wrapped texts, the two trailing lines and a minimum of 48 decides: with a
    // small font 16 high, the trailing lines need 32 + 16 = 48.
    layout.height = std::max({bottom + kPadY, trailingHeight + 2 * kPadY, 48});
    layout.icon = QRect(kPadX, (layout.height - kIconSize) / 2, kIconSize, kIconSize);
    layout.trailing = QRect(width - kPadX - kTrailingWidth, (layout.height - trailingHeight) / 2,
        kTrailingWidth, trailingHeight);
    return layout;
}

QSize AuditRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The height is the one the row's texts take at the viewport's width. The width asked for is
    // nothing: a list of one column gives each row the viewport's whole width anyway, and a row
    // measured before the vertical scroll bar appeared must not keep the list wider than its
    // viewport (a stray sideways scroll bar).
    const int width = shownRowWidth(option);
    return {1, layoutFor(option, index, width).height};
}

void AuditRowDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Layout layout = layoutFor(option, index, option.rect.width());
    const bool failed = index.data(AuditLogModel::failedRole).toBool();
    const QColor error(scheme::error);
    const QColor variant(scheme::onSurfaceVariant);

    // The painter is shared with the view, so the translation, pens and font set here are undone
    // by restore() at the end.
    painter->save();
    painter->translate(option.rect.topLeft());
    // The hover tint goes down first so that the icon and texts are drawn over it.
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(QRect(0, 0, option.rect.width(), layout.height), QColor(0, 0, 0, 8));
    painter->drawPixmap(layout.icon,
        appIconPixmap(failed ? AppIcon::errorCircle : AppIcon::checkCircle, kIconSize,
            failed ? error : variant));

    painter->setPen(failed ? error : QColor(scheme::onSurface));
    // Same text, font and width as in layoutFor, so the lines break where they were measured.
    layOutWrapped(painter, index.data(AuditLogModel::titleRole).toString(),
        rowFont(option.font, 15, QFont::Medium), layout.title);
    const QFont smallFont = rowFont(option.font, 13);
    painter->setPen(variant);
    if (!layout.detail.isNull())
        layOutWrapped(
            painter, index.data(AuditLogModel::detailRole).toString(), smallFont, layout.detail);
    painter->setFont(smallFont);
    // The line break puts the time under the day, matching the two line heights reserved in
    // layoutFor.
    painter->drawText(layout.trailing, Qt::AlignRight | Qt::AlignVCenter,
        index.data(AuditLogModel::dayRole).toString() + u'\n'
            + index.data(AuditLogModel::timeRole).toString());

    // The divider lies on the row's own last pixel line, and the last row has none.
    if (index.row() + 1 < index.model()->rowCount()) {
        painter->setPen(QColor(scheme::outlineVariant));
        painter->drawLine(0, layout.height - 1, option.rect.width(), layout.height - 1);
    }
    painter->restore();
}
