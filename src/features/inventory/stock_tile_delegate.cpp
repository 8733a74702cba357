/*
 * Measures, paints and hit-tests the rows of the stock lists. layoutFor() is the single source of
 * geometry: sizeHint() takes the row height from it and paint() draws into its rectangles, both
 * reading the tile_roles values from the model. actionRect() is likewise shared by paint() and
 * editorEvent(), so the button is clicked where it is drawn. setUpTileList() gives a list this
 * delegate together with the view settings that rows of differing heights need.
 */
#include "features/inventory/stock_tile_delegate.h"

#include "ui/theme.h"
#include "ui/style_roles.h"
#include "ui/text_fitting.h"
#include "ui/row_list.h"

#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPadX = 16;
constexpr int kPadY = 8;
constexpr int kIconSize = 24;
constexpr int kGap = 16;
constexpr int kActionSize = 44;
constexpr int kLineGap = 2;

} // namespace

// Rectangles are relative to the row's top left corner, so paint() moves the painter there before
// using them.
struct StockTileDelegate::Layout
{
    QRect icon;
    QRect title;
    QRect subtitle;
    QRect trailing;
    // The full row height, padding included, never under 56.
    int height = 0;
};

StockTileDelegate::StockTileDelegate(QListView *view)
    : QStyledItemDelegate(view)
{ }

QRect StockTileDelegate::actionRect(const QRect &rowRect)
{
    // QRect::right() is the last pixel inside the rectangle, hence the + 1. A row 400 wide and 56
    // high at the origin gives x = 399 - 8 - 44 + 1 = 348 and y = 6, leaving 8 pixels free at the
    // right.
    return QRect(rowRect.right() - kPadX / 2 - kActionSize + 1,
        rowRect.top() + (rowRect.height() - kActionSize) / 2, kActionSize, kActionSize);
}

StockTileDelegate::Layout StockTileDelegate::layoutFor(
    const QStyleOptionViewItem &option, const QModelIndex &index, int width) const
{
    const bool struck = index.data(tile_roles::struck).toBool();
    // These three fonts must stay the same as those in paint(); a differing size or weight there
    // would no longer fit the widths and heights measured here.
    const QFont titleFont = rowFont(option.font, 15, QFont::Medium, struckWhen(struck));
    const QFont smallFont = rowFont(option.font, 13, QFont::Normal);
    const QFont trailingFont
        = rowFont(option.font, 14,
            index.data(tile_roles::trailingBold).toBool() ? QFont::Bold : QFont::Normal,
            struckWhen(struck));
    const bool hasIcon = !index.data(tile_roles::icon).isNull();
    const bool hasAction = !index.data(tile_roles::action).isNull();
    const QString trailing = index.data(tile_roles::trailing).toString();

    QFontMetrics trailingMetrics(trailingFont);
    int trailingWidth = 0;
    // Trailing text may hold line breaks, so each line is measured alone and the widest one sets
    // the column.
    for (const QString &line : trailing.split(u'\n'))
        trailingWidth = std::max(trailingWidth, trailingMetrics.horizontalAdvance(line));
    const int trailingLines = trailing.isEmpty() ? 0 : int(trailing.count(u'\n')) + 1;

    const int textLeft = kPadX + (hasIcon ? kIconSize + kGap : 0);
    // Without an action the text ends 16 pixels from the edge; with one it ends where the button
    // begins.
    const int right = width - kPadX / 2 - (hasAction ? kActionSize : kPadX / 2);
    const int trailingLeft = right - trailingWidth - (trailingWidth > 0 ? 8 : 0);
    // For a row 400 wide with icon, action and trailing text 60 wide, textLeft is 56, right is
    // 348, trailingLeft is 280 and the text gets 280 - 16 - 56 = 208. The floor of 80 keeps a
    // usable wrapping width when the trailing text takes most of the row.
    const int textWidth = std::max(80, trailingLeft - kGap - textLeft);

    Layout layout;
    // With no painter this only measures: the rectangle supplies the width, and the result is the
    // wrapped height.
    const int titleHeight = layOutWrapped(nullptr, index.data(tile_roles::title).toString(),
        titleFont, QRect(0, 0, textWidth, 0));
    layout.title = QRect(textLeft, kPadY, textWidth, titleHeight);
    int bottom = layout.title.bottom() + 1;
    const QString subtitle = index.data(tile_roles::subtitle).toString();
    // Without a subtitle its rectangle stays null, which is how paint() knows to skip it.
    if (!subtitle.isEmpty()) {
        const int h = layOutWrapped(nullptr, subtitle, smallFont, QRect(0, 0, textWidth, 0));
        layout.subtitle = QRect(textLeft, bottom + kLineGap, textWidth, h);
        bottom = layout.subtitle.bottom() + 1;
    }
    const int trailingHeight = trailingLines * trailingMetrics.height();
    // The taller of the two text columns decides, with 56 as the least. A title 20 high and a
    // subtitle 17 high end at 8 + 20 + 2 + 17 = 47, plus 8 is 55, so the row is 56.
    layout.height = std::max({bottom + kPadY, trailingHeight + 2 * kPadY, 56});
    layout.icon = QRect(kPadX, (layout.height - kIconSize) / 2, kIconSize, kIconSize);
    layout.trailing = QRect(trailingLeft, (layout.height - trailingHeight) / 2,
        right - trailingLeft, trailingHeight);
    return layout;
}

QSize StockTileDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // paint() lays the row out again at its real width, so this width has to match it; otherwise
    // the text wraps differently and no longer fits the height.
    const int width = shownRowWidth(option);
    return {width, layoutFor(option, index, width).height};
}

void StockTileDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Layout layout = layoutFor(option, index, option.rect.width());
    const bool struck = index.data(tile_roles::struck).toBool();

    painter->save();
    painter->translate(option.rect.topLeft());
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(QRect(0, 0, option.rect.width(), layout.height), QColor(0, 0, 0, 8));
    const QVariant icon = index.data(tile_roles::icon);
    if (!icon.isNull())
        painter->drawPixmap(layout.icon, icon.value<QPixmap>());

    painter->setPen(QColor(struck ? scheme::outline : scheme::onSurface));
    layOutWrapped(painter, index.data(tile_roles::title).toString(),
        rowFont(option.font, 15, QFont::Medium, struckWhen(struck)), layout.title);
    if (!layout.subtitle.isNull()) {
        painter->setPen(QColor(scheme::onSurfaceVariant));
        layOutWrapped(painter, index.data(tile_roles::subtitle).toString(),
            rowFont(option.font, 13, QFont::Normal), layout.subtitle);
    }
    const QString trailing = index.data(tile_roles::trailing).toString();
    if (!trailing.isEmpty()) {
        const QVariant colour = index.data(tile_roles::trailingColour);
        painter->setPen(colour.isNull() ? QColor(scheme::onSurface) : colour.value<QColor>());
        painter->setFont(rowFont(option.font, 14,
            index.data(tile_roles::trailingBold).toBool() ? QFont::Bold : QFont::Normal, struckWhen(struck)));
        painter->drawText(layout.trailing, Qt::AlignRight | Qt::AlignVCenter, trailing);
    }
    const QVariant action = index.data(tile_roles::action);
    if (!action.isNull()) {
        const QRect button = actionRect(QRect(0, 0, option.rect.width(), layout.height));
        const QPixmap pixmap = action.value<QPixmap>();
        // The size in logical pixels keeps a high-resolution pixmap at its intended size: 48
        // pixels at a ratio of 2 are drawn 24 wide.
        const QSize size = pixmap.deviceIndependentSize().toSize();
        painter->drawPixmap(QRect(button.center() - QPoint(size.width() / 2, size.height() / 2), size),
            pixmap);
    }
    // The last row gets no divider.
    if (index.row() + 1 < index.model()->rowCount()) {
        painter->setPen(QColor(scheme::outlineVariant));
        painter->drawLine(0, layout.height - 1, option.rect.width(), layout.height - 1);
    }
    painter->restore();
    // Comes after restore() because option.rect is in the view's coordinates, not the row's.
    paintRowFocus(painter, option);
}

bool StockTileDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
    const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            const bool hasAction = !index.data(tile_roles::action).isNull();
            // Both the mouse position and option.rect are in the view's coordinates, so no shift
            // is needed. On a row without an action, a click in the button's place counts as a row
            // click.
            if (hasAction && actionRect(option.rect).contains(mouse->position().toPoint()))
                emit actionClicked(index);
            else
                emit rowClicked(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

QListView *makeTileList(const QString &objectName)
{
    auto *list = new QListView;
    setUpTileList(list, objectName);
    return list;
}

void setUpTileList(QListView *list, const QString &objectName)
{
    list->setObjectName(objectName);
    // The view does not take ownership of a delegate; the list as parent is what deletes it.
    list->setItemDelegate(new StockTileDelegate(list));
    list->setFrameShape(QFrame::NoFrame);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setResizeMode(QListView::Adjust);
    list->setMouseTracking(true);
    // Titles and subtitles wrap, so row heights differ and each row must be measured by itself.
    list->setUniformItemSizes(false);
    measureRowsAtViewportWidth(list);
    setSurfaceRole(list, SurfaceRole::bareList);
}
