#include "data/repositories/inventory_repository.h"
#include "data/repositories/inventory_detail.h"
#include "data/repositories/inventory_postings.h"

#include "data/db/app_database.h"
#include "data/repositories/app_setting_read.h"
#include "data/db/transaction.h"
#include "domain/stock_costing.h"
#include "domain/app_exception.h"
#include "domain/date_texts.h"
#include "domain/permission.h"

#include <QSet>

using inventory_detail::balanceColumns;
using inventory_detail::balanceOf;
using inventory_detail::quoted;

namespace {

const QString kStartKey = QStringLiteral("inventory_start");

} // namespace

InventoryRepository::InventoryRepository(const StoreContext &ctx)
    : ctx_(ctx)
{ }

// ---- Frame

std::optional<Actor> InventoryRepository::need() const
{
    return ctx_.require(Permission::manageInventory);
}

LabelSet InventoryRepository::labels() const
{
    return ctx_.labels();
}

void InventoryRepository::recordAudit(AuditAction action, const AuditRecord &record) const
{
    ctx_.audit(action, record);
}

QString InventoryRepository::clean(const QString &text, int max, const QString &label)
{
    QString cleaned = text.simplified();
    if (cleaned.size() > max)
        throw AppException(
            label + QStringLiteral(" tối đa ") + QString::number(max) + QStringLiteral(" ký tự."));
    return cleaned;
}

qint64 InventoryRepository::checkQty(qint64 value, const QString &label, bool allowZero)
{
    if (value < (allowZero ? 0 : 1) || value > kMaxQty)
        throw AppException(label + QStringLiteral(" không hợp lệ."));
    return value;
}

// ---- Ledger posting

Ingredient InventoryRepository::ingredientRow(qint64 id) const
{
    const auto &ingredients = ctx_.db().ingredients();
    return ingredients.select().where(ingredients.id.equals(id)).getSingle();
}

StockMovementsCompanion InventoryRepository::movementRow(
    const MovementInfo &info, qint64 qtyChange, qint64 valueChange) const
{
    auto movement = StockMovementsCompanion::insert({
        .ingredientId = info.ingredientId,
        .kind = info.kind,
        .qty = qtyChange,
        .valueVnd = valueChange,
        .businessDate = info.businessDate,
        .createdAt = ctx_.now(),
    });
    movement.createdBy = info.actor ? std::optional(info.actor->id()) : std::nullopt;
    movement.createdByName = info.actor ? std::optional(info.actor->name()) : std::nullopt;
    movement.supplier = info.supplier;
    movement.packName = info.packName;
    movement.note = info.note;
    movement.orderId = info.orderId;
    movement.productId = info.productId;
    movement.reversesId = info.reversesId;
    movement.countId = info.countId;
    return movement;
}

qint64 InventoryRepository::post(
    const Transaction &, const MovementInfo &info, qint64 qtyChange, qint64 valueChange) const
{
    return postOn(ingredientRow(info.ingredientId), info, qtyChange, valueChange);
}

qint64 InventoryRepository::postOn(
    const Ingredient &row, const MovementInfo &info, qint64 qtyChange, qint64 valueChange) const
{
    const StockBalance after = balanceAfter(balanceOf(row), qtyChange, valueChange);
    const auto &ingredients = ctx_.db().ingredients();
    // Its failure shows at the insert below, in the same transaction.
    ingredients.updateUnanswered(balanceColumns(after), ingredients.id.equals(row.id));
    return ctx_.db().stockMovements().insert(movementRow(info, qtyChange, valueChange));
}

qint64 InventoryRepository::postOut(
    const Transaction & /*inside*/, const MovementInfo &info, qint64 qty) const
{
    const Ingredient row = ingredientRow(info.ingredientId);
    const qint64 value = outValue(balanceOf(row), qty);
    postOn(row, info, checkedNegate(qty), checkedNegate(value));
    return value;
}

// ---- Tracking start

std::optional<QString> InventoryRepository::storedStart() const
{
    return readAppSetting(ctx_.db(), kStartKey);
}

std::optional<QString> InventoryRepository::startDate() const
{
    need();
    return storedStart();
}

void InventoryRepository::setStartDate(const QDateTime &date) const
{
    const std::optional<Actor> actor = need();
    const QString start = businessDateOf(date);
    if (start > businessDateOf(ctx_.now()))
        throw AppException(QStringLiteral("Ngày bắt đầu theo dõi kho không được ở tương lai."));
    ctx_.db().transaction([&] {
        ctx_.db().appSettings().insertOnConflictUpdate(
            AppSettingsCompanion::insert({.key = kStartKey, .value = start}));
        recordAudit(AuditAction::stockSettingChanged,
            {.by = actor, .detail = QStringLiteral("Bật theo dõi kho từ ngày ") + start});
    });
}

// ---- Sale deduction and return

IngredientQuantities InventoryRepository::recipeQty(
    const QList<RecipeLine> &recipe, const QList<OptionRecipeLine> &optionLines)
{
    IngredientQuantities perUnit;
    for (const RecipeLine &line : recipe)
        perUnit.add(line.ingredientId, line.qty);
    for (const OptionRecipeLine &line : optionLines)
        perUnit.add(line.ingredientId, line.qtyDelta);
    perUnit.removeIf([](qint64 qty) { return qty < 1; });
    return perUnit;
}

namespace {

template<class T> void appendOnce(QList<T> &list, const T &value)
{
    if (!list.contains(value))
        list.append(value);
}

} // namespace

QList<InventoryRepository::LineRecipe> InventoryRepository::lineRecipes(
    const QList<OrderItem> &items) const
{
    QList<qint64> products;
    QList<qint64> productsWithOption;
    QList<QString> optionNames;
    for (const OrderItem &item : items) {
        if (!item.productId)
            continue;
        appendOnce(products, *item.productId);
        if (item.optionSnapshot) {
            appendOnce(productsWithOption, *item.productId);
            appendOnce(optionNames, *item.optionSnapshot);
        }
    }
    if (products.isEmpty())
        return {};

    QHash<qint64, QList<RecipeLine>> recipes;
    const auto &recipe = ctx_.db().recipeLines();
    for (const RecipeLine &line : recipe.select()
                                      .where(recipe.productId.isIn(products))
                                      .orderBy({recipe.id.asc()})
                                      .get())
        recipes[line.productId].append(line);

    // The first option by id of each product and exact name; the IN lists only narrow the
    // read, the pair is matched here.
    QHash<std::pair<qint64, QString>, qint64> optionNamed;
    if (!productsWithOption.isEmpty()) {
        const auto &options = ctx_.db().productOptions();
        for (const ProductOption &option :
            options.select()
                .where(options.productId.isIn(productsWithOption) && options.name.isIn(optionNames))
                .orderBy({options.id.asc()})
                .get()) {
            const std::pair<qint64, QString> key {option.productId, option.name};
            if (!optionNamed.contains(key))
                optionNamed.insert(key, option.id);
        }
    }
    QHash<qint64, QList<OptionRecipeLine>> optionLines;
    if (!optionNamed.isEmpty()) {
        QList<qint64> optionIds;
        for (const qint64 id : std::as_const(optionNamed))
            appendOnce(optionIds, id);
        const auto &deltas = ctx_.db().optionRecipeLines();
        for (const OptionRecipeLine &line : deltas.select()
                                                .where(deltas.optionId.isIn(optionIds))
                                                .orderBy({deltas.id.asc()})
                                                .get())
            optionLines[line.optionId].append(line);
    }

    QList<LineRecipe> lines;
    for (const OrderItem &item : items) {
        if (!item.productId)
            continue;
        const qint64 productId = *item.productId;
        const auto option = item.optionSnapshot
            ? optionNamed.constFind({productId, *item.optionSnapshot})
            : optionNamed.cend();
        lines.append({item,
            recipeQty(recipes.value(productId),
                option == optionNamed.cend() ? QList<OptionRecipeLine>()
                                             : optionLines.value(*option))});
    }
    return lines;
}

int InventoryRepository::deductForOrder(qint64 orderId, const std::optional<Actor> &actor) const
{
    // Only a payment deducts, through the program's own context: a person's call could
    // otherwise take the stock of an order twice.
    if (!ctx_.isInternal())
        throw permissionDenied();
    if (hasOpenSaleMovements(orderId))
        return 0;
    const QString today = businessDateOf(ctx_.now());
    const std::optional<QString> start = storedStart();
    if (!start || today < *start)
        return 0;
    Transaction tx(ctx_.db());
    const auto &items = ctx_.db().orderItems();
    const QList<LineRecipe> lines = lineRecipes(
        items.select().where(items.orderId.equals(orderId)).orderBy({items.id.asc()}).get());
    QList<qint64> ingredientIds;
    for (const LineRecipe &line : lines) {
        for (const IngredientQuantities::Entry &entry : line.perUnit.entries())
            appendOnce(ingredientIds, entry.ingredientId);
    }
    Postings postings(*this, ingredientIds);
    int posted = 0;
    for (const LineRecipe &line : lines) {
        for (const IngredientQuantities::Entry &entry : line.perUnit.entries()) {
            postings.postOut({.ingredientId = entry.ingredientId,
                                 .kind = StockKind::sale,
                                 .businessDate = today,
                                 .actor = actor,
                                 .orderId = orderId,
                                 .productId = line.item.productId},
                checkedMul(entry.qty, line.item.quantity));
            ++posted;
        }
    }
    postings.write();
    tx.commit();
    return posted;
}

QList<StockMovement> InventoryRepository::openSaleMovements(qint64 orderId) const
{
    const auto &movements = ctx_.db().stockMovements();
    const auto ofOrder = [&](StockKind kind) {
        return movements.select()
            .where(movements.orderId.equals(orderId) && movements.kind.equals(kind))
            .orderBy({movements.id.asc()})
            .get();
    };
    QList<StockMovement> open = ofOrder(StockKind::sale);
    if (open.isEmpty())
        return open;
    QSet<qint64> returned;
    for (const StockMovement &giveBack : ofOrder(StockKind::saleReturn)) {
        if (giveBack.reversesId)
            returned.insert(*giveBack.reversesId);
    }
    open.removeIf([&](const StockMovement &sale) { return returned.contains(sale.id); });
    return open;
}

void InventoryRepository::returnForOrder(
    qint64 orderId, bool writeOff, const std::optional<Actor> &actor, const QString &reason) const
{
    // Only a void gives stock back, through the program's own context: a person's call could
    // otherwise return (and write off) the stock of an order that stays paid.
    if (!ctx_.isInternal())
        throw permissionDenied();
    const QString today = businessDateOf(ctx_.now());
    Transaction tx(ctx_.db());
    const QList<StockMovement> sales = openSaleMovements(orderId);
    QList<qint64> ingredientIds;
    for (const StockMovement &sale : sales)
        appendOnce(ingredientIds, sale.ingredientId);
    Postings postings(*this, ingredientIds);
    for (const StockMovement &sale : sales) {
        postings.post({.ingredientId = sale.ingredientId,
                          .kind = StockKind::saleReturn,
                          .businessDate = today,
                          .actor = actor,
                          .orderId = orderId,
                          .productId = sale.productId,
                          .reversesId = sale.id},
            checkedNegate(sale.qty), checkedNegate(sale.valueVnd));
        // The goods were made: the same quantity leaves again at the value it was sold at,
        // not at today's average.
        if (writeOff)
            postings.post({.ingredientId = sale.ingredientId,
                              .kind = StockKind::waste,
                              .businessDate = today,
                              .actor = actor,
                              .note = QStringLiteral("Hủy đơn đã pha: ") + reason,
                              .orderId = orderId,
                              .productId = sale.productId},
                sale.qty, sale.valueVnd);
    }
    postings.write();
    tx.commit();
}

bool InventoryRepository::hasOpenSaleMovements(qint64 orderId) const
{
    return !openSaleMovements(orderId).isEmpty();
}

// ---- Recipes

IngredientQuantities InventoryRepository::merge(const QList<RecipeInput> &lines, bool isSigned)
{
    IngredientQuantities merged;
    for (const RecipeInput &line : lines) {
        const bool valid = isSigned ? line.qty != 0 && line.qty >= -kMaxQty && line.qty <= kMaxQty
                                    : line.qty >= 1 && line.qty <= kMaxQty;
        if (!valid)
            throw AppException(QStringLiteral("Định lượng không hợp lệ."));
        merged.add(line.ingredientId, line.qty);
    }
    if (isSigned)
        merged.removeIf([](qint64 qty) { return qty == 0; });
    return merged;
}

QList<RecipeLine> InventoryRepository::recipeOf(qint64 productId) const
{
    need();
    const auto &recipe = ctx_.db().recipeLines();
    return recipe.select()
        .where(recipe.productId.equals(productId))
        .orderBy({recipe.id.asc()})
        .get();
}

QList<OptionRecipeLine> InventoryRepository::optionRecipeOf(qint64 optionId) const
{
    need();
    const auto &deltas = ctx_.db().optionRecipeLines();
    return deltas.select().where(deltas.optionId.equals(optionId)).orderBy({deltas.id.asc()}).get();
}

void InventoryRepository::setRecipe(qint64 productId, const QList<RecipeInput> &lines) const
{
    const std::optional<Actor> actor = need();
    const IngredientQuantities merged = merge(lines, false);
    ctx_.db().transaction([&] {
        const auto &products = ctx_.db().products();
        const Product product = products.select().where(products.id.equals(productId)).getSingle();
        const auto &recipe = ctx_.db().recipeLines();
        recipe.deleteWhere(recipe.productId.equals(productId));
        for (const IngredientQuantities::Entry &entry : merged.entries())
            recipe.insert(RecipeLinesCompanion::insert(
                {.productId = productId, .ingredientId = entry.ingredientId, .qty = entry.qty}));
        recordAudit(AuditAction::recipeChanged,
            {.by = actor,
                .detail = QStringLiteral("Công thức ") + quoted(product.name) + QStringLiteral(": ")
                    + QString::number(merged.size()) + QStringLiteral(" nguyên liệu"),
                .targetId = QString::number(productId),
                .targetType = QStringLiteral("product")});
    });
}

void InventoryRepository::setOptionRecipe(qint64 optionId, const QList<RecipeInput> &lines) const
{
    const std::optional<Actor> actor = need();
    const IngredientQuantities merged = merge(lines, true);
    ctx_.db().transaction([&] {
        const auto &options = ctx_.db().productOptions();
        const ProductOption option
            = options.select().where(options.id.equals(optionId)).getSingle();
        const auto &deltas = ctx_.db().optionRecipeLines();
        deltas.deleteWhere(deltas.optionId.equals(optionId));
        for (const IngredientQuantities::Entry &entry : merged.entries())
            deltas.insert(OptionRecipeLinesCompanion::insert(
                {.optionId = optionId, .ingredientId = entry.ingredientId, .qtyDelta = entry.qty}));
        recordAudit(AuditAction::recipeChanged,
            {.by = actor,
                .detail = QStringLiteral("Công thức tùy chọn ") + quoted(option.name)
                    + QStringLiteral(": ") + QString::number(merged.size())
                    + QStringLiteral(" nguyên liệu"),
                .targetId = QString::number(optionId),
                .targetType = QStringLiteral("product_option")});
    });
}
