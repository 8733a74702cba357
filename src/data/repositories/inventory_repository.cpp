/*
 * Keeps the stock ledger and each ingredient's running balance in step, and turns paid and voided
 * orders into stock movements through product recipes. The shared checks and postOn() serve the
 * movements entered by hand, which run inside their callers' transactions. For orders, a prepare
 * method builds an OrderStockWrites without touching the stock, and writeStock() or
 * writeStockOrNone() carries it out. Whether an order is already deducted is not stored as a flag:
 * it follows from sale movements that no sale return points to. Recipes are replaced as a whole
 * and affect only later deductions.
 */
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

using inventory_detail::balanceColumns;
using inventory_detail::balanceOf;
using inventory_detail::quoted;

namespace {

// One settings key for both ways of reading the start date: storedStart() and the deduction's own
// query, where it is bound as ?4.
const QString kStartKey = QStringLiteral("inventory_start");

} // namespace

InventoryRepository::InventoryRepository(const StoreContext &ctx)
    : ctx_(ctx)
{ }

// ---- Frame

std::optional<Actor> InventoryRepository::need() const
{
    // The writing methods keep the actor this returns for the audit record and the movement; the
    // reading ones call it for the check alone.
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

// Trims the text and turns each run of white space into one space, so "  Sữa   tươi " becomes "Sữa
// tươi". The length is measured after that, in UTF-16 units. Empty text passes; callers that need
// a value test for it themselves.
QString InventoryRepository::clean(const QString &text, int max, const QString &label)
{
    QString cleaned = text.simplified();
    if (cleaned.size() > max)
        throw AppException(
            label + QStringLiteral(" tối đa ") + QString::number(max) + QStringLiteral(" ký tự."));
    return cleaned;
}

// Accepts 1 to kMaxQty, or 0 to kMaxQty with allowZero; negative values are refused either way.
// Callers apply the sign of an outgoing movement after this check.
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

// Builds the row without writing it, so that postOn() and both batch classes record a movement in
// the same form.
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
    // The name is stored beside the id, so the row can show who made it without looking the person
    // up. Both stay null when there is no actor.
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

// Writes a movement and the balance it leaves, and returns the movement's id. The balance comes
// from the row passed in, not from the database, so the row must be read in the same open
// transaction and used for one posting only: a second call with the same copy would overwrite the
// first one's balance.
qint64 InventoryRepository::postOn(
    const Ingredient &row, const MovementInfo &info, qint64 qtyChange, qint64 valueChange) const
{
    const StockBalance after = balanceAfter(balanceOf(row), qtyChange, valueChange);
    const auto &ingredients = ctx_.db().ingredients();
    ingredients.update(balanceColumns(after), ingredients.id.equals(row.id));
    return ctx_.db().stockMovements().insert(movementRow(info, qtyChange, valueChange));
}

// ---- Tracking start

std::optional<QString> InventoryRepository::storedStart() const
{
    return readAppSetting(ctx_.db(), kStartKey);
}

// An empty result means that no start was set, in which case payments deduct nothing.
std::optional<QString> InventoryRepository::startDate() const
{
    need();
    return storedStart();
}

// Sets or replaces the first business day on which payments deduct stock. A past day is accepted,
// but orders paid before the call are not deducted afterwards by it.
void InventoryRepository::setStartDate(const QDateTime &date) const
{
    const std::optional<Actor> actor = need();
    const QString start = businessDateOf(date);
    if (start > businessDateOf(ctx_.now()))
        throw AppException(QStringLiteral("Ngày bắt đầu theo dõi kho không được ở tương lai."));
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        ctx_.db().appSettings().insertOnConflictUpdate(
            AppSettingsCompanion::insert({.key = kStartKey, .value = start}));
        recordAudit(AuditAction::stockSettingChanged,
            {.by = actor, .detail = QStringLiteral("Bật theo dõi kho từ ngày ") + start});
    });
}

// ---- Sale deduction and return

namespace {

// A sale movement `s` of the order ?1 that no sale return of the order gives back; ?2 and ?3
// are the kinds sale and saleReturn (openSaleArgs).
const QString kOpenSaleOfOrder = QStringLiteral(
    "s.order_id = ?1 AND s.kind = ?2 AND NOT EXISTS (SELECT 1 FROM stock_movements r"
    " WHERE r.order_id = ?1 AND r.kind = ?3 AND r.reverses_id = s.id)");

// The order of these values is fixed by ?1 to ?3 in kOpenSaleOfOrder. A query that needs more
// arguments has to append them.
SqlArgs openSaleArgs(qint64 orderId)
{
    return {orderId, qint64(StockKind::sale), qint64(StockKind::saleReturn)};
}

// What a payment's deduction needs, in one statement: every recipe part of the order's lines
// that have a product, in line order, the product's recipe lines by id before those of the
// line's option; the option is the product's first by id named exactly as the line's
// snapshot, hidden ones included. Each part comes with its line's product and quantity, and
// every row with the tracking start and whether the order has a sale movement not given back.
// No balance: the postings value what they take out where they write it, so another till's
// sale of the same ingredient changes nothing this read gave.
QString saleDeductionSql()
{
    // A line without an option, or whose option name no longer matches, has a null option_id and
    // joins no option parts, so only the product's recipe counts. An order with no parts at all
    // gives no rows, and then neither the start date nor the deducted flag comes back.
    return QStringLiteral(
               "WITH line AS ("
               " SELECT id, product_id, quantity, CASE WHEN option_snapshot IS NOT NULL THEN"
               " (SELECT o.id FROM product_options o WHERE o.product_id = order_items.product_id"
               " AND o.name = order_items.option_snapshot ORDER BY o.id LIMIT 1) END AS option_id"
               " FROM order_items WHERE order_id = ?1 AND product_id IS NOT NULL),"
               " part AS ("
               " SELECT line.id AS line_id, line.product_id, line.quantity, 0 AS source,"
               " r.id AS part_id, r.ingredient_id, r.qty"
               " FROM line JOIN recipe_lines r ON r.product_id = line.product_id"
               " UNION ALL"
               " SELECT line.id, line.product_id, line.quantity, 1, d.id, d.ingredient_id,"
               " d.qty_delta FROM line JOIN option_recipe_lines d ON d.option_id = line.option_id)"
               " SELECT (SELECT value FROM app_settings WHERE key = ?4),"
               " EXISTS (SELECT 1 FROM stock_movements s WHERE ")
        + kOpenSaleOfOrder
        + QStringLiteral("), part.line_id, part.product_id, part.quantity, part.ingredient_id,"
                         " part.qty FROM part ORDER BY part.line_id, part.source, part.part_id");
}

// Positions in the outer SELECT of saleDeductionSql(). The two must change together, as values are
// read by position and not by name.
enum SaleDeductionColumn {
    startColumn,
    deductedColumn,
    lineColumn,
    productColumn,
    quantityColumn,
    ingredientColumn,
    qtyColumn,
};

// Throws on a null or a text instead of taking it as 0, which would silently deduct too little.
qint64 integerAt(const QList<SqlValue> &row, int column)
{
    if (const auto *value = std::get_if<qint64>(&row.at(column)))
        return *value;
    throw RowReadError(QStringLiteral("The stock deduction's read gave a value of another kind."));
}

// One order line with a product: what it takes out per unit sold (the recipe's quantities
// with the option's changes added, every quantity below 1 dropped), and how many it sold.
struct LineRecipe
{
    qint64 productId = 0;
    qint64 quantity = 0;
    IngredientQuantities perUnit;
};

} // namespace

// The text is built once and reused. The key appended to the arguments becomes ?4. Callers may run
// this statement themselves and pass its result to prepareDeduction().
SqlStatement InventoryRepository::saleDeductionRead(qint64 orderId)
{
    static const QString sql = saleDeductionSql();
    return {sql, openSaleArgs(orderId) << SqlValue(kStartKey)};
}

// Runs the read itself and then prepares from it. The context is checked here too, so that a
// refused call reads nothing.
InventoryRepository::OrderStockWrites InventoryRepository::prepareDeduction(
    qint64 orderId, const std::optional<Actor> &actor) const
{
    if (!ctx_.isInternal())
        throw permissionDenied();
    const SqlStatement read = saleDeductionRead(orderId);
    return prepareDeduction(orderId, ctx_.db().select(read.sql, read.args), actor);
}

InventoryRepository::OrderStockWrites InventoryRepository::prepareDeduction(
    qint64 orderId, const SqlResult &parts, const std::optional<Actor> &actor) const
{
    // Only a payment deducts, through the program's own context: a person's call could
    // otherwise take the stock of an order twice.
    if (!ctx_.isInternal())
        throw permissionDenied();
    OrderStockWrites deduction;
    if (parts.rows.isEmpty())
        return deduction;
    // Every row repeats the start date and the deducted flag, so the first one is enough.
    const QList<SqlValue> &first = parts.rows.first();
    const auto *start = std::get_if<QString>(&first.at(startColumn));
    const QString today = businessDateOf(ctx_.now());
    // Nothing is deducted when the order still has an open sale movement, when no start is set, or
    // when today is before the start; the start day itself counts. An order whose sales were all
    // given back has no open movement, so paying it again deducts again.
    if (integerAt(first, deductedColumn) != 0 || !start || today < *start)
        return deduction;

    QList<LineRecipe> lines;
    qint64 lineId = 0;
    for (const QList<SqlValue> &row : parts.rows) {
        // A new group begins when the line id changes, which works because the query sorts by
        // line. Two lines of the same product stay apart, each with its own option and quantity.
        if (lines.isEmpty() || integerAt(row, lineColumn) != lineId) {
            lineId = integerAt(row, lineColumn);
            lines.append({integerAt(row, productColumn), integerAt(row, quantityColumn), {}});
        }
        // Recipe and option quantities of one ingredient add up: 200 ml from the recipe and -50
        // from the option leave 150 per unit.
        lines.last().perUnit.add(integerAt(row, ingredientColumn), integerAt(row, qtyColumn));
    }

    PostingsInPlace postings(*this);
    for (LineRecipe &line : lines) {
        // Dropped only once the whole line is summed, since an option may cancel an ingredient:
        // 200 and -200 give 0. This also keeps the promise that postOut() gets a positive
        // quantity.
        line.perUnit.removeIf([](qint64 qty) { return qty < 1; });
        for (const IngredientQuantities::Entry &entry : line.perUnit.entries()) {
            // The per-unit quantity is multiplied by the number sold, so 150 on a line of 2 takes
            // out 300. Each ingredient of each line gets its own movement, which lets the ledger
            // name the product it went into.
            postings.postOut({.ingredientId = entry.ingredientId,
                                 .kind = StockKind::sale,
                                 .businessDate = today,
                                 .actor = actor,
                                 .orderId = orderId,
                                 .productId = line.productId},
                checkedMul(entry.qty, line.quantity));
            ++deduction.movements_;
        }
    }
    deduction.writes_ = postings.batch();
    return deduction;
}

// Unlike writeStock(), this opens no transaction of its own and reports no count; it leaves the
// batch to writeBatchOrNone().
void InventoryRepository::writeStockOrNone(const OrderStockWrites &writes) const
{
    if (!ctx_.isInternal())
        throw permissionDenied();
    ctx_.db().writeBatchOrNone(writes.writes_);
}

int InventoryRepository::writeStock(const OrderStockWrites &writes) const
{
    if (!ctx_.isInternal())
        throw permissionDenied();
    // Without writes no transaction is opened.
    if (writes.writes_.isEmpty())
        return 0;
    // The batch moves balances and writes movements in separate statements, so it has to stand or
    // fall as a whole. If it throws, commit() is not reached.
    Transaction tx(ctx_.db());
    ctx_.db().writeBatch(writes.writes_);
    tx.commit();
    // Counts movements, not statements: one postOut() queues three statements but is one movement.
    return writes.movements_;
}

// A repeated call for the same order finds its open sale movements, writes nothing and returns 0.
int InventoryRepository::deductForOrder(qint64 orderId, const std::optional<Actor> &actor) const
{
    return writeStock(prepareDeduction(orderId, actor));
}

// Uses the same condition as the deducted flag, so what blocks a second deduction is exactly what
// a void gives back.
QList<StockMovement> InventoryRepository::openSaleMovements(qint64 orderId) const
{
    const SqlResult open
        = ctx_.db().select(QStringLiteral("SELECT s.* FROM stock_movements s WHERE ")
                + kOpenSaleOfOrder + QStringLiteral(" ORDER BY s.id"),
            openSaleArgs(orderId));
    return ctx_.db().stockMovements().readRows(open);
}

void InventoryRepository::returnForOrder(
    qint64 orderId, bool writeOff, const std::optional<Actor> &actor, const QString &reason) const
{
    writeStock(prepareReturn(orderId, writeOff, actor, reason));
}

InventoryRepository::OrderStockWrites InventoryRepository::prepareReturn(
    qint64 orderId, bool writeOff, const std::optional<Actor> &actor, const QString &reason) const
{
    // Only a void gives stock back, through the program's own context: a person's call could
    // otherwise return (and write off) the stock of an order that stays paid.
    if (!ctx_.isInternal())
        throw permissionDenied();
    const QString today = businessDateOf(ctx_.now());
    OrderStockWrites writes;
    PostingsInPlace postings(*this);
    // Sales already returned are not in this list, so a repeated void prepares nothing.
    for (const StockMovement &sale : openSaleMovements(orderId)) {
        // The return is the exact opposite of the sale: -300 worth -9000 comes back as 300 worth
        // 9000. Setting reversesId is what closes the sale; without it the order would still look
        // deducted.
        postings.post({.ingredientId = sale.ingredientId,
                          .kind = StockKind::saleReturn,
                          .businessDate = today,
                          .actor = actor,
                          .orderId = orderId,
                          .productId = sale.productId,
                          .reversesId = sale.id},
            checkedNegate(sale.qty), checkedNegate(sale.valueVnd));
        ++writes.movements_;
        // The goods were made: the same quantity leaves again at the value it was sold at,
        // not at today's average.
        if (writeOff) {
            // The sale's figures are already negative and are passed unchanged, so in the example
            // -300 and -9000 leave again. The balance ends where it was before the void, and the
            // loss is recorded as waste instead of as a sale.
            postings.post({.ingredientId = sale.ingredientId,
                              .kind = StockKind::waste,
                              .businessDate = today,
                              .actor = actor,
                              .note = QStringLiteral("Hủy đơn đã pha: ") + reason,
                              .orderId = orderId,
                              .productId = sale.productId},
                sale.qty, sale.valueVnd);
            ++writes.movements_;
        }
    }
    writes.writes_ = postings.batch();
    return writes;
}

bool InventoryRepository::hasOpenSaleMovements(qint64 orderId) const
{
    return !openSaleMovements(orderId).isEmpty();
}

// ---- Recipes

IngredientQuantities InventoryRepository::merge(const QList<RecipeInput> &lines, bool isSigned)
{
    // Joins repeated ingredients into one entry: 100 and 50 of the same one are stored as a single
    // 150. One bad line refuses the whole recipe, before the callers open their transaction.
    IngredientQuantities merged;
    for (const RecipeInput &line : lines) {
        // A product's recipe takes 1 to kMaxQty. An option's changes may also be negative, down to
        // -kMaxQty, but a change of 0 says nothing and is refused.
        const bool valid = isSigned ? line.qty != 0 && line.qty >= -kMaxQty && line.qty <= kMaxQty
                                    : line.qty >= 1 && line.qty <= kMaxQty;
        if (!valid)
            throw AppException(QStringLiteral("Định lượng không hợp lệ."));
        merged.add(line.ingredientId, line.qty);
    }
    // Only signed lines can cancel out, as 50 and -50 do; such a pair is dropped instead of being
    // stored as a change of 0.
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

// Replaces the product's whole recipe with these lines; an empty list clears it. Sales already
// made keep their stock figures, as their movements hold their own quantities.
void InventoryRepository::setRecipe(qint64 productId, const QList<RecipeInput> &lines) const
{
    const std::optional<Actor> actor = need();
    const IngredientQuantities merged = merge(lines, false);
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        const auto &products = ctx_.db().products();
        // Fails for an unknown product before the old lines are deleted, and gives the audit text
        // its name.
        const Product product = products.select().where(products.id.equals(productId)).getSingle();
        const auto &recipe = ctx_.db().recipeLines();
        // The old lines go first, in the same transaction as the new ones, so a failed insert does
        // not leave the product with half a recipe.
        recipe.deleteWhere(recipe.productId.equals(productId));
        for (const IngredientQuantities::Entry &entry : merged.entries())
            recipe.insert(RecipeLinesCompanion::insert(
                {.productId = productId, .ingredientId = entry.ingredientId, .qty = entry.qty}));
        // The number in the text is taken after merging, so it counts different ingredients and
        // not the lines passed in.
        recordAudit(AuditAction::recipeChanged,
            {.by = actor,
                .detail = QStringLiteral("Công thức ") + quoted(product.name) + QStringLiteral(": ")
                    + QString::number(merged.size()) + QStringLiteral(" nguyên liệu"),
                .targetId = QString::number(productId),
                .targetType = QStringLiteral("product")});
    });
}

// Works like setRecipe(), but the lines are changes to the product's recipe: -50 makes the option
// use 50 less per unit, and an ingredient the product lacks is added. Whether a total falls below
// 1 is not known here, as it depends on the product's recipe at the time of sale;
// prepareDeduction() settles it.
void InventoryRepository::setOptionRecipe(qint64 optionId, const QList<RecipeInput> &lines) const
{
    const std::optional<Actor> actor = need();
    const IngredientQuantities merged = merge(lines, true);
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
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
