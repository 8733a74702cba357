/*
 * Supplies the row data and the drawing for three lists of the sales screen: the open orders, the
 * lines in the cart and the grid of products. Each model holds the list last given to setRows and
 * hands it out through roles, with money already formatted as text and ids left as numbers. The
 * delegates read rows only through those roles, and they wrap and measure text with the shared
 * drawLines, so a row's size hint and its painting have to use the same fonts, widths and line
 * limits. CartLineDelegate also turns clicks and keys into controlClicked; it changes no order
 * itself, so whoever receives the signal does the work and later passes new rows to the model.
 */
#include "features/sales/sales_models.h"

#include "domain/money.h"
#include "domain/order_labels.h"
#include "ui/app_icons.h"
#include "ui/row_list.h"
#include "ui/theme.h"
#include "ui/text_fitting.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// Lays `text` out on at most `maxLines` lines of `width`, the last one cut with an ellipsis;
// draws it when `painter` is given (centred when asked). Returns the height used.
int drawLines(QPainter *painter, const QString &text, const QFont &font, const QRect &area,
    int maxLines, bool centred = false)
{
    // With a null painter the same layout runs and only the height comes back, which is how the
    // size hints measure. Only the left, top and width of `area` are read, so callers may pass a
    // height such as 1000 as a placeholder.
    const QFontMetrics metrics(font);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(area.width());
        // The last allowed line takes all the text still left, not just what wrapped onto it;
        // otherwise the words beyond it would vanish without an ellipsis. With maxLines 2 this
        // happens at the second line, and a remainder that fits is kept whole. simplified() turns
        // line breaks in it into spaces, since it is drawn as one line.
        if (lines.size() == maxLines - 1) {
            lines << metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight,
                area.width());
            break;
        }
        // A wrapped line keeps the space it broke at, which would push centred text off the
        // middle.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // The height comes from the font's metrics, not from the layout, so drawing and measuring both
    // step by the same amount per line.
    const int lineHeight = metrics.height();
    if (painter) {
        painter->setFont(font);
        int y = area.top();
        for (const QString &line : lines) {
            painter->drawText(QRect(area.left(), y, area.width(), lineHeight),
                (centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter, line);
            y += lineHeight;
        }
    }
    return int(lines.size()) * lineHeight;
}

// Draws `text` on one line in `area`, making the font smaller until it fits.
void drawShrunk(QPainter *painter, const QString &text, QFont font, const QRect &area,
    Qt::Alignment align)
{
    // The font is a copy, so the caller's stays as it was. The loop relies on a size set in
    // pixels: a 14 pixel font can go down five steps to 9, and text still too wide at 9 is cut
    // with an ellipsis below.
    while (font.pixelSize() > 9 && QFontMetrics(font).horizontalAdvance(text) > area.width())
        font.setPixelSize(font.pixelSize() - 1);
    painter->setFont(font);
    painter->drawText(area, align | Qt::AlignVCenter,
        QFontMetrics(font).elidedText(text, Qt::ElideRight, area.width()));
}

constexpr int kControl = 40; // a control button, square
// The price line of a cart line ("1.500.000 ₫ × 1 = 1.500.000 ₫") takes the lines it needs on
// a narrow cart: an amount is never cut.
constexpr int kSubtitleLines = 4;
// The gap between the minus and plus buttons where the quantity is written. controlRect, the
// painting and the size hint all count it, so a new width reaches all three.
constexpr int kQuantityWidth = 32;
constexpr int kPad = 12;

} // namespace

// ---- Open orders

void OpenOrdersModel::setRows(QList<CafeOrder> rows, QHash<qint64, QString> tableNames)
{
    // Rows count as the same when the ids match in the same order; the fields may differ. The
    // sizes are compared first because std::equal reads as many elements of rows_ as `rows` has.
    const bool sameOrders = rows.size() == rows_.size()
        && std::equal(rows.begin(), rows.end(), rows_.begin(),
            [](const CafeOrder &a, const CafeOrder &b) { return a.id == b.id; });
    if (sameOrders) {
        rows_ = std::move(rows);
        names_ = std::move(tableNames);
        // Announcing a change instead of a reset lets the view keep its selection and scroll
        // position. The whole range is reported because a new table name can alter the title of an
        // order that did not change itself. An empty list has no first or last index to report.
        if (!rows_.isEmpty())
            emit dataChanged(index(0), index(int(rows_.size()) - 1));
        return;
    }
    // An order added, removed or moved resets the model, which drops the view's current row;
    // SalesPage::showOpenOrders looks the selected order up again with rowOf afterwards.
    beginResetModel();
    rows_ = std::move(rows);
    names_ = std::move(tableNames);
    endResetModel();
}

int OpenOrdersModel::rowOf(qint64 id) const
{
    for (int row = 0; row < rows_.size(); ++row)
        if (rows_[row].id == id)
            return row;
    return -1;
}

int OpenOrdersModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows exist only under the invalid root index, and an item has no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant OpenOrdersModel::data(const QModelIndex &index, int role) const
{
    // An index kept from before the list got shorter gives an empty value instead of reading past
    // the end.
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const CafeOrder &order = rows_[index.row()];
    switch (role) {
    case titleRole:
        return titleOf(order, names_);
    case totalRole:
        return money(order.totalVnd);
    case idRole:
        return order.id;
    default:
        return {};
    }
}

QString OpenOrdersModel::titleOf(const CafeOrder &order, const QHash<qint64, QString> &tableNames)
{
    // The number shown is the order's `code`, while selection and lookup go by its `id`; the two
    // are not interchangeable.
    return QStringLiteral("#") + QString::number(order.code) + QStringLiteral(" · ")
        + placeLabel(order.channel, order.tableId, order.deliveryApp, tableNames);
}

// ---- Cart lines

void CartItemsModel::setRows(QList<OrderItem> rows)
{
    // Works as in OpenOrdersModel: a new quantity or note on the same lines refreshes them in
    // place, so the keyboard stays on its line, while a line added or removed resets the list.
    const bool sameLines = rows.size() == rows_.size()
        && std::equal(rows.begin(), rows.end(), rows_.begin(),
            [](const OrderItem &a, const OrderItem &b) { return a.id == b.id; });
    if (sameLines) {
        rows_ = std::move(rows);
        if (!rows_.isEmpty())
            emit dataChanged(index(0), index(int(rows_.size()) - 1));
        return;
    }
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int CartItemsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant CartItemsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const OrderItem &item = rows_[index.row()];
    switch (role) {
    case titleRole:
        return item.productNameSnapshot;
    case subtitleRole:
        return subtitleOf(item);
    case noteRole:
        // A missing note and an empty one both give an empty string. The delegate tests for that
        // to leave out the note's text, its height and the highlight of the note button.
        return item.note && !item.note->isEmpty() ? QStringLiteral("Ghi chú: ") + *item.note
                                                  : QString();
    case quantityRole:
        return item.quantity;
    case idRole:
        return item.id;
    default:
        return {};
    }
}

QString CartItemsModel::subtitleOf(const OrderItem &item)
{
    // The line total is the one stored on the item, not a product worked out here, so the text
    // shows what the order holds.
    const QString price = money(item.unitPriceVnd) + QStringLiteral(" × ")
        + QString::number(item.quantity) + QStringLiteral(" = ") + money(item.lineTotalVnd);
    if (item.optionSnapshot && !item.optionSnapshot->isEmpty())
        return *item.optionSnapshot + QStringLiteral(" · ") + price;
    return price;
}

// ---- Products

void ProductGridModel::setRows(QList<Product> rows)
{
    // Resets even when the products are the same, so the view loses its current card;
    // SalesPage::showProducts remembers the product's id before the call and puts the keyboard
    // back on it afterwards.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int ProductGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ProductGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const Product &product = rows_[index.row()];
    switch (role) {
    case nameRole:
        return product.name;
    case priceRole:
        return money(product.priceVnd);
    case idRole:
        return product.id;
    default:
        return {};
    }
}

// ---- Delegates

void OpenOrderDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The view paints its rows with one painter, so pen, font and render hints are put back at the
    // end or they would leak into the next row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect card = option.rect.adjusted(8, 4, -8, -4);
    const bool selected = option.state & QStyle::State_Selected;
    QPainterPath path;
    path.addRoundedRect(card, 10, 10);
    painter->fillPath(path,
        QColor(selected ? scheme::primaryContainer : scheme::surfaceContainerLow));
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(QColor(scheme::primary), 2));
        painter->drawPath(path);
    }
    const QRect text = card.adjusted(kPad, 8, -kPad, -8);
    painter->setPen(QColor(selected ? scheme::onPrimaryContainer : scheme::onSurface));
    const QFont titleFont = rowFont(option.font, 15, QFont::Bold);
    // The height used places the total 2 below the title, whether the title took one line or two.
    const int used = drawLines(painter, index.data(OpenOrdersModel::titleRole).toString(),
        titleFont, text, 2);
    const QFont totalFont = rowFont(option.font, 14, QFont::Normal);
    painter->setPen(QColor(scheme::onSurfaceVariant));
    drawShrunk(painter, index.data(OpenOrdersModel::totalRole).toString(), totalFont,
        QRect(text.left(), text.top() + used + 2, text.width(), QFontMetrics(totalFont).height()),
        Qt::AlignLeft);
    painter->restore();
}

QSize OpenOrderDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int shown = shownRowWidth(option);
    // Until the view has a width to report, 240 stands in, and 80 is the least. The text width
    // then takes off what paint does: 16 for the card's side margins and 24 for its padding, so a
    // 200 wide row wraps its title at 160. A different width here could count fewer lines than are
    // drawn.
    const int width = std::max(80, shown > 0 ? shown : 240);
    const QFont titleFont = rowFont(option.font, 15, QFont::Bold);
    const int title = drawLines(nullptr, index.data(OpenOrdersModel::titleRole).toString(),
        titleFont, QRect(0, 0, width - 16 - 2 * kPad, 1000), 2);
    // The 8 is the card's margin of 4 above and below; the 18 is its padding of 8 above and below
    // plus the gap of 2 between title and total.
    return {width, title + QFontMetrics(rowFont(option.font, 14, QFont::Normal)).height() + 8 + 18};
}

void ProductCardDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The grid's spacing is part of each cell: half of the 12 on every side.
    const QRect card = option.rect.adjusted(6, 6, -6, -6);
    QPainterPath path;
    path.addRoundedRect(card, 12, 12);
    const bool hovered = option.state & QStyle::State_MouseOver;
    painter->fillPath(path,
        QColor(hovered ? scheme::surfaceContainerHigh : scheme::surfaceContainerLow));
    painter->setPen(QPen(QColor(option.state & QStyle::State_HasFocus ? scheme::primary
                                                                       : scheme::outlineVariant),
        option.state & QStyle::State_HasFocus ? 2 : 1));
    painter->drawPath(path);

    // The card's texts follow the text size, as its height does (SalesPage).
    const int pixels = qRound(15 * textScale(option.font));
    const QFont nameFont = rowFont(option.font, pixels, QFont::Bold);
    const QFont priceFont = rowFont(option.font, pixels, QFont::DemiBold);
    const QRect inner = card.adjusted(kPad, kPad, -kPad, -kPad);
    const QString name = index.data(ProductGridModel::nameRole).toString();
    // Measured before drawing, because the name and the price are centred in the card as one block
    // and its height depends on how the name wraps.
    const int nameHeight = drawLines(nullptr, name, nameFont, inner, 2, true);
    const int priceHeight = QFontMetrics(priceFont).height();
    // In a cell 176 high the card is 164 and its inside 140; a name 40 high and a price 20 high
    // leave 74, so the block starts 37 down. When the texts are taller than the inside, the zero
    // keeps the name's start within the card.
    const int top = inner.top() + std::max(0, (inner.height() - nameHeight - 6 - priceHeight) / 2);
    painter->setPen(QColor(scheme::onSurface));
    drawLines(painter, name, nameFont, QRect(inner.left(), top, inner.width(), nameHeight), 2, true);
    painter->setPen(QColor(scheme::primary));
    drawShrunk(painter, index.data(ProductGridModel::priceRole).toString(), priceFont,
        QRect(inner.left(), top + nameHeight + 6, inner.width(), priceHeight), Qt::AlignHCenter);
    painter->restore();
}

QSize ProductCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The delegate has to be created with its list view as parent for this to find the grid.
    // SalesPage::fitGrid sets the grid size, and returning exactly that makes a card fill its
    // cell. Before a grid size is set, the default hint applies.
    if (const auto *view = qobject_cast<const QListView *>(parent()); view && view->gridSize().isValid())
        return view->gridSize();
    return QStyledItemDelegate::sizeHint(option, index);
}

QRect CartLineDelegate::controlRect(const QRect &rect, Control control)
{
    // From the end: Xóa dòng, Tăng, the quantity, Giảm, the note button.
    const int y = rect.top() + (rect.height() - kControl) / 2;
    int right = rect.right() - 4;
    const auto take = [&](int width) {
        // QRect's right edge is inclusive, hence the 1 added to find the left one.
        const QRect place(right - width + 1, y, width, kControl);
        right -= width;
        return place;
    };
    const QRect remove = take(kControl);
    const QRect increase = take(kControl);
    // The result is dropped on purpose: the call only moves past the quantity, which is not a
    // control.
    take(kQuantityWidth);
    const QRect decrease = take(kControl);
    const QRect note = take(kControl);
    switch (control) {
    case Control::note:
        return note;
    case Control::decrease:
        return decrease;
    case Control::increase:
        return increase;
    case Control::remove:
        return remove;
    }
    return {};
}

void CartLineDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect rect = option.rect;
    if (option.state & QStyle::State_HasFocus)
        painter->fillRect(rect, QColor(scheme::surfaceContainerLow));
    painter->setPen(QColor(scheme::outlineVariant));
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());

    const QRect noteButton = controlRect(rect, Control::note);
    const QRect text(rect.left() + kPad, rect.top() + 8,
        noteButton.left() - rect.left() - kPad - 4, rect.height() - 16);
    const QFont titleFont = rowFont(option.font, 14, QFont::Bold);
    const QFont smallFont = rowFont(option.font, 12, QFont::Normal);
    const QFont noteFont = rowFont(option.font, 12, QFont::Normal, FontLook::italic);
    painter->setPen(QColor(scheme::onSurface));
    int y = text.top();
    y += drawLines(painter, index.data(CartItemsModel::titleRole).toString(), titleFont,
        QRect(text.left(), y, text.width(), 1000), 2);
    painter->setPen(QColor(scheme::onSurfaceVariant));
    y += drawLines(painter, index.data(CartItemsModel::subtitleRole).toString(), smallFont,
        QRect(text.left(), y, text.width(), 1000), kSubtitleLines);
    const QString note = index.data(CartItemsModel::noteRole).toString();
    if (!note.isEmpty()) {
        painter->setPen(QColor(scheme::tertiary));
        drawLines(painter, note, noteFont, QRect(text.left(), y, text.width(), 1000), 2);
    }

    const QColor iconColour(scheme::onSurfaceVariant);
    const int icon = 22;
    const auto iconAt = [&](const QRect &place, AppIcon which, const QColor &colour) {
        // center() rounds down in a button of even size, so 1 is added: a 22 pixel icon then has 9
        // on either side in a 40 pixel button.
        painter->drawPixmap(QRect(place.center().x() - icon / 2 + 1,
                                place.center().y() - icon / 2 + 1, icon, icon),
            appIconPixmap(which, icon, colour));
    };
    const bool hasNote = !note.isEmpty();
    iconAt(noteButton, AppIcon::document, hasNote ? QColor(scheme::primary) : iconColour);
    painter->setPen(QColor(scheme::onSurface));
    painter->setFont(rowFont(option.font, 20, QFont::Medium));
    painter->drawText(controlRect(rect, Control::decrease), Qt::AlignCenter, QStringLiteral("−"));
    painter->drawText(controlRect(rect, Control::increase), Qt::AlignCenter, QStringLiteral("+"));
    const QRect decrease = controlRect(rect, Control::decrease);
    painter->setFont(rowFont(option.font, 15, QFont::Bold));
    // Fills the gap controlRect leaves after the minus button, so the number sits centred between
    // the two signs.
    painter->drawText(QRect(decrease.right() + 1, decrease.top(), kQuantityWidth, kControl),
        Qt::AlignCenter, QString::number(index.data(CartItemsModel::quantityRole).toLongLong()));
    iconAt(controlRect(rect, Control::remove), AppIcon::trash, QColor(scheme::error));
    // One focusedControl_ serves the whole list, so the ring is drawn only on the line with the
    // focus. The 1 pixel inset keeps the 2 pixel pen inside the button, and half of the remaining
    // 38 as radius makes it a circle.
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(QColor(scheme::primary), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(controlRect(rect, focusedControl_)).adjusted(1, 1, -1, -1),
            kControl / 2.0 - 1, kControl / 2.0 - 1);
    }
    // The line the keyboard is on is ringed as every list's row is, beside its control's ring:
    // the faint fill alone does not show on every screen.
    paintRowFocus(painter, option);
    painter->restore();
}

QSize CartLineDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int shown = shownRowWidth(option);
    const int width = shown > 0 ? shown : 360;
    // Mirrors the text width in paint: the left padding, the gap before the buttons, then four
    // buttons, the quantity and the 4 at the right edge, 196 together. A width of 360 leaves 148;
    // 60 is the least measured with.
    const int textWidth
        = std::max(60, width - kPad - 4 - (4 * kControl + kQuantityWidth + 4));
    const QRect area(0, 0, textWidth, 1000);
    // Fonts and line limits here must stay those of paint; with a smaller font or fewer lines in
    // the hint, the texts would run into the next line of the cart.
    int height = drawLines(nullptr, index.data(CartItemsModel::titleRole).toString(),
        rowFont(option.font, 14, QFont::Bold), area, 2);
    height += drawLines(nullptr, index.data(CartItemsModel::subtitleRole).toString(),
        rowFont(option.font, 12, QFont::Normal), area, kSubtitleLines);
    const QString note = index.data(CartItemsModel::noteRole).toString();
    if (!note.isEmpty())
        height += drawLines(nullptr, note, rowFont(option.font, 12, QFont::Normal, FontLook::italic), area, 2);
    // The 16 is the 8 above and below the texts. A short line still gets 52, which leaves 6 above
    // and below its 40 pixel buttons.
    return {width, std::max(height + 16, kControl + 12)};
}

bool CartLineDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
    const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const qint64 id = index.data(CartItemsModel::idRole).toLongLong();
    // A control acts on its release; the second press of a quick double tap arrives as a
    // double click, whose release the view keeps to itself, so that press acts at once.
    if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Other buttons do nothing on a line, not even on a control.
        if (mouse->button() != Qt::LeftButton)
            return false;
        for (Control control :
            {Control::note, Control::decrease, Control::increase, Control::remove}) {
            if (controlRect(option.rect, control).contains(mouse->position().toPoint())) {
                emit controlClicked(id, control);
                return true;
            }
        }
        // A click on the texts or the quantity is reported as not handled, which leaves it to the
        // view.
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keys send the same signal as a click, so the receiver needs no separate path for
        // them. Any other key goes on to the base class.
        switch (key->key()) {
        case Qt::Key_Plus:
            emit controlClicked(id, Control::increase);
            return true;
        case Qt::Key_Minus:
            emit controlClicked(id, Control::decrease);
            return true;
        case Qt::Key_N:
            emit controlClicked(id, Control::note);
            return true;
        default:
            break;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool CartLineDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
    const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const QList<std::pair<Control, QString>> tips = {
        {Control::note, QStringLiteral("Ghi chú")},
        {Control::decrease, QStringLiteral("Giảm")},
        {Control::increase, QStringLiteral("Tăng")},
        {Control::remove, QStringLiteral("Xóa dòng")},
    };
    for (const auto &[control, tip] : tips) {
        // Uses the same rectangles as the clicks, so each tip names the control a press at that
        // point would reach; elsewhere on the line the base class answers.
        if (controlRect(option.rect, control).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), tip, view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
