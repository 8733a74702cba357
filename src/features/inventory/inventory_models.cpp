/*
 * Turns stock rows into what the tiles of the stock screens show. Free functions map levels and
 * kinds to words and colours and build the ingredient subtitle; the two list models call them from
 * data(), which answers by role. The models hold copies of the rows handed to them and read no
 * database, so a change shows up after the next setRows or setContent. Both replace their content
 * inside a model reset.
 */
#include "features/inventory/inventory_models.h"

#include "ui/theme.h"
#include "domain/date_texts.h"
#include "domain/money.h"
#include "domain/stock_texts.h"
#include "ui/app_icons.h"
#include "features/inventory/stock_tile_delegate.h"

#include <QDate>
#include <QPixmap>

namespace {

constexpr QRgb kDeepOrange = 0xFFEF6C00;

QString joined(const QStringList &parts)
{
    return parts.join(QStringLiteral(" · "));
}

} // namespace

QString stockLevelWord(StockLevel level)
{
    // There is no default label, so a compiler that checks enum switches can point out a level
    // added later. The ok level leaves the switch and gets the empty text.
    switch (level) {
    case StockLevel::low:
        return QStringLiteral("Sắp hết");
    case StockLevel::empty:
        return QStringLiteral("Hết");
    case StockLevel::negative:
        return QStringLiteral("Âm kho");
    case StockLevel::ok:
        break;
    }
    return {};
}

QColor stockLevelColour(StockLevel level)
{
    // Empty and negative stock share the error colour and are told apart by their word; ok gets
    // the muted text colour.
    switch (level) {
    case StockLevel::low:
        return QColor(kDeepOrange);
    case StockLevel::empty:
    case StockLevel::negative:
        return QColor(scheme::error);
    case StockLevel::ok:
        break;
    }
    return QColor(scheme::onSurfaceVariant);
}

QString stockKindWord(StockKind kind)
{
    switch (kind) {
    case StockKind::opening:
        return QStringLiteral("Tồn đầu");
    case StockKind::receive:
        return QStringLiteral("Nhập kho");
    case StockKind::sale:
        return QStringLiteral("Bán hàng");
    case StockKind::saleReturn:
        return QStringLiteral("Hoàn kho (hủy đơn)");
    case StockKind::waste:
        return QStringLiteral("Hủy kho");
    case StockKind::internalUse:
        return QStringLiteral("Dùng nội bộ");
    case StockKind::countAdjust:
        return QStringLiteral("Kiểm kê");
    case StockKind::reversal:
        return QStringLiteral("Phiếu đảo");
    }
    return {};
}

bool reversibleByHand(StockKind kind)
{
    // This is a list of exclusions: a kind added to the enum counts as reversible until it is
    // named here.
    return kind != StockKind::sale && kind != StockKind::saleReturn
        && kind != StockKind::reversal;
}

QString ingredientSubtitle(const Ingredient &row)
{
    // Quantity and value are present for every row, the other two parts only above zero. With
    // minStock 0 and avgCostMilli 0 the text is just "Tồn …" and "giá trị …".
    QStringList parts {QStringLiteral("Tồn ") + qtyText(row.stockQty, row.unit)};
    if (row.minStock > 0)
        parts << QStringLiteral("ngưỡng ") + qtyText(row.minStock, row.unit);
    parts << QStringLiteral("giá trị ") + money(row.stockValueVnd);
    if (row.avgCostMilli > 0)
        parts << unitCostText(row.avgCostMilli, row.unit);
    return joined(parts);
}

// ---- Ingredients

void IngredientListModel::setRows(QList<Ingredient> rows)
{
    // The swap has to happen between the begin and end calls, so that views drop their old
    // indexes. A reset also clears a view's selection and current row.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int IngredientListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant IngredientListModel::data(const QModelIndex &index, int role) const
{
    // The upper bound guards the at() below, which requires a row inside the list.
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const Ingredient &row = rows_.at(index.row());
    // The level is worked out anew for each request, and icon, word, colour and levelRole all come
    // from it, so they cannot disagree within a tile.
    const StockLevel level = stockLevelOf(row.stockQty, row.minStock);
    switch (role) {
    case tile_roles::title:
        return row.name;
    case tile_roles::icon:
        return level == StockLevel::ok
            ? appIconPixmap(AppIcon::checkCircle, 24, QColor(scheme::onSurfaceVariant))
            : appIconPixmap(AppIcon::warning, 24, stockLevelColour(level));
    case tile_roles::subtitle:
        return ingredientSubtitle(row);
    case tile_roles::struck:
        // Hidden ingredients can be in the list too; the struck title marks them.
        return !row.isActive;
    case tile_roles::trailing:
        return stockLevelWord(level);
    case tile_roles::trailingColour:
        return stockLevelColour(level);
    case tile_roles::trailingBold:
        return true;
    case tile_roles::action:
        return appIconPixmap(AppIcon::moreVertical, 24, QColor(scheme::onSurfaceVariant));
    case Qt::ToolTipRole:
        return QStringLiteral("Thao tác");
    case idRole:
        return row.id;
    case levelRole:
        // Sent as a plain int, so a reader of this role has to cast it back to StockLevel.
        return int(level);
    default:
        return {};
    }
}

// ---- Movements

void MovementListModel::setContent(QList<StockMovement> movements,
    QHash<qint64, Ingredient> ingredients, QSet<qint64> reversed, LabelSet labels)
{
    // The four parts change in one reset because the text of a row draws on all of them. Replacing
    // them one by one could pair new movements with old names or reversal marks.
    beginResetModel();
    movements_ = std::move(movements);
    ingredients_ = std::move(ingredients);
    reversed_ = std::move(reversed);
    labels_ = std::move(labels);
    endResetModel();
}

int MovementListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(movements_.size());
}

QString MovementListModel::titleOf(const StockMovement &m) const
{
    // A movement may name an ingredient that is not in the hash. Its title then shows the
    // ingredient label and the id, for example " #42" after the label for id 42.
    const auto ingredient = ingredients_.constFind(m.ingredientId);
    const QString name = ingredient != ingredients_.cend()
        ? ingredient->name
        : labels_.of(LabelKey::ingredient) + QStringLiteral(" #") + QString::number(m.ingredientId);
    return stockKindWord(m.kind) + QStringLiteral(" · ") + name;
}

QString MovementListModel::subtitleOf(const StockMovement &m) const
{
    // The business date is stored as ISO text and parsed for display. The parts that follow are
    // optional and leave no gap when absent, because joined() puts separators only between the
    // parts present.
    QStringList parts {dmy(QDate::fromString(m.businessDate, Qt::ISODate))};
    if (m.createdByName)
        parts << *m.createdByName;
    if (m.supplier)
        parts << QStringLiteral("NCC ") + *m.supplier;
    if (m.orderId)
        parts << QStringLiteral("đơn #") + QString::number(*m.orderId);
    if (m.note)
        parts << *m.note;
    if (isReversed(m))
        parts << QStringLiteral("ĐÃ ĐẢO");
    return joined(parts);
}

QString MovementListModel::quantityOf(const StockMovement &m) const
{
    const auto ingredient = ingredients_.constFind(m.ingredientId);
    // For an unknown ingredient the unit is empty, and the quantity is still shown.
    const QString unit = ingredient != ingredients_.cend() ? ingredient->unit : QString();
    // The plus sign is added for incoming stock only; zero and negative quantities get just what
    // qtyText writes.
    return (m.qty > 0 ? QStringLiteral("+") : QString()) + qtyText(m.qty, unit);
}

QString MovementListModel::sentenceOf(const StockMovement &m) const
{
    return titleOf(m) + QStringLiteral(": ") + quantityOf(m) + QStringLiteral(", ngày ")
        + dmy(QDate::fromString(m.businessDate, Qt::ISODate)) + u'.';
}

bool MovementListModel::offersReverse(const StockMovement &m) const
{
    // Both tests must pass: a movement that is already reversed is not offered again, and its kind
    // must allow reversal by hand.
    return !isReversed(m) && reversibleByHand(m.kind);
}

QVariant MovementListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= movements_.size())
        return {};
    const StockMovement &m = movements_.at(index.row());
    switch (role) {
    case tile_roles::title:
        return titleOf(m);
    case tile_roles::subtitle:
        return subtitleOf(m);
    case tile_roles::struck:
        return isReversed(m);
    case tile_roles::trailing:
        // The line break puts the quantity above the money value in the trailing column.
        return quantityOf(m) + u'\n' + money(m.valueVnd);
    case tile_roles::trailingBold:
        return true;
    case tile_roles::action:
        // The icon, the tooltip and reversibleRole all ask offersReverse, so a row without the
        // button has no tooltip for it either.
        if (offersReverse(m))
            return appIconPixmap(AppIcon::undo, 24, QColor(scheme::onSurfaceVariant));
        return {};
    case Qt::ToolTipRole:
        return offersReverse(m) ? QStringLiteral("Đảo phiếu") : QVariant();
    case idRole:
        return m.id;
    case reversibleRole:
        return offersReverse(m);
    default:
        return {};
    }
}
