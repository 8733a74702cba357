// Ingredients, their purchase packs and the low-stock list.
#include "data/repositories/inventory_detail.h"
#include "data/repositories/inventory_repository.h"

#include "data/db/app_database.h"
#include "domain/app_exception.h"
#include "domain/natural_order.h"

#include <algorithm>

using inventory_detail::quoted;

// Sorting happens in memory because naturalLess is a C++ comparison that the query does not apply.
// The sort is stable, so names that compare equal keep the order in which the query gave them.
// Hidden ingredients are left out unless the caller asks for them.
QList<Ingredient> InventoryRepository::ingredients(bool includeInactive) const
{
    need();
    const auto &t = ctx_.db().ingredients();
    auto query = t.select();
    if (!includeInactive)
        query.where(t.isActive.equals(true));
    QList<Ingredient> rows = query.get();
    std::stable_sort(rows.begin(), rows.end(),
        [](const Ingredient &a, const Ingredient &b) { return naturalLess(a.name, b.name); });
    return rows;
}

// Reads the whole table, hidden ingredients included, so a hidden ingredient still holds its name.
// The text is compared as given apart from case, so callers pass a name that has been through
// clean().
bool InventoryRepository::nameTaken(const QString &name, std::optional<qint64> exceptId) const
{
    // SQLite lowers ASCII letters only, and "Đ" must meet "đ": compare here in full Unicode.
    const QString wanted = name.toLower();
    const auto &t = ctx_.db().ingredients();
    const QList<Ingredient> all = t.select().get();
    return std::any_of(all.cbegin(), all.cend(), [&](const Ingredient &row) {
        // An empty exceptId differs from every id, so without one no row is skipped. With one, the
        // row being edited does not clash with its own name.
        return row.id != exceptId && row.name.toLower() == wanted;
    });
}

qint64 InventoryRepository::addIngredient(
    const QString &name, const QString &unit, qint64 minStock) const
{
    const std::optional<Actor> actor = need();
    const LabelSet words = labels();
    // Cleaning comes before the empty check because a name of spaces only becomes empty there.
    const QString cleanName = clean(name, 80, QStringLiteral("Tên ") + words.ingredientLc());
    const QString cleanUnit = clean(unit, 12, QStringLiteral("Đơn vị"));
    if (cleanName.isEmpty())
        throw AppException(QStringLiteral("Cần nhập tên ") + words.ingredientLc() + u'.');
    if (cleanUnit.isEmpty())
        throw AppException(QStringLiteral("Cần nhập đơn vị dùng (g, ml, cái...)."));
    // Zero is allowed here and means no threshold: lowStock() compares with minStock only from 1
    // up.
    checkQty(minStock, QStringLiteral("Ngưỡng tồn"), true);
    return ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        // Checked in the same transaction as the insert, so the answer still holds when the row is
        // written.
        if (nameTaken(cleanName))
            throw AppException(words.ingredient() + QStringLiteral(" này đã có."));
        // No stock quantity or value is set here; stock comes in through movements such as
        // addOpening() or receive().
        const qint64 id = ctx_.db().ingredients().insert(IngredientsCompanion::insert(
            {.name = cleanName, .unit = cleanUnit, .minStock = minStock, .createdAt = ctx_.now()}));
        recordAudit(AuditAction::stockSettingChanged,
            {.by = actor,
                .detail = QStringLiteral("Thêm nguyên liệu ") + quoted(cleanName)
                    + QStringLiteral(" (") + cleanUnit + u')'});
        return id;
    });
}

// The unit cannot be changed here. Movements and recipe lines store bare numbers counted in it, so
// another unit would change the meaning of the quantities already recorded.
void InventoryRepository::updateIngredient(qint64 id, qint64 minStock, const QString &name) const
{
    const std::optional<Actor> actor = need();
    const LabelSet words = labels();
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        const auto &t = ctx_.db().ingredients();
        // Fails when the id has no row, before anything is written, and keeps the old name for the
        // audit text.
        const Ingredient row = ingredientRow(id);
        const QString cleanName = clean(name, 80, QStringLiteral("Tên ") + words.ingredientLc());
        if (cleanName.isEmpty())
            throw AppException(QStringLiteral("Cần nhập tên ") + words.ingredientLc() + u'.');
        // Passing the id lets an ingredient keep its name or change only its case, such as "sữa"
        // to "Sữa".
        if (nameTaken(cleanName, id))
            throw AppException(words.ingredient() + QStringLiteral(" này đã có."));
        checkQty(minStock, QStringLiteral("Ngưỡng tồn"), true);
        t.update(IngredientsCompanion {.name = cleanName, .minStock = minStock}, t.id.equals(id));
        QString detail = QStringLiteral("Sửa nguyên liệu ") + quoted(row.name);
        if (cleanName != row.name)
            detail += QStringLiteral(" → ") + quoted(cleanName);
        detail += QStringLiteral(", ngưỡng tồn ") + QString::number(minStock);
        recordAudit(AuditAction::stockSettingChanged, {.by = actor, .detail = detail});
    });
}

// Only the flag changes; the balance, packs and recipe lines stay. A hidden ingredient drops out
// of lowStock() and is refused by receiveLike(), while writeOff() still accepts it.
void InventoryRepository::setIngredientActive(qint64 id, bool active) const
{
    const std::optional<Actor> actor = need();
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        const auto &t = ctx_.db().ingredients();
        const Ingredient row = ingredientRow(id);
        t.update(IngredientsCompanion {.isActive = active}, t.id.equals(id));
        recordAudit(AuditAction::stockSettingChanged,
            {.by = actor,
                .detail = (active ? QStringLiteral("Hiện") : QStringLiteral("Ẩn"))
                    + QStringLiteral(" nguyên liệu ") + quoted(row.name)});
    });
}

QList<IngredientPack> InventoryRepository::packsOf(qint64 ingredientId) const
{
    need();
    const auto &t = ctx_.db().ingredientPacks();
    return t.select().where(t.ingredientId.equals(ingredientId)).orderBy({t.id.asc()}).get();
}

qint64 InventoryRepository::addPack(qint64 ingredientId, const QString &name, qint64 qtyBase) const
{
    need();
    const QString cleanName = clean(name, 60, QStringLiteral("Tên quy cách"));
    if (cleanName.isEmpty())
        throw AppException(QStringLiteral("Cần nhập tên quy cách (vd. Thùng 24 hộp)."));
    // Zero is refused, so a pack stands for at least one unit of its ingredient.
    checkQty(qtyBase, QStringLiteral("Số lượng quy đổi"));
    return ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        return ctx_.db().ingredientPacks().insert(IngredientPacksCompanion::insert(
            {.ingredientId = ingredientId, .name = cleanName, .qtyBase = qtyBase}));
    });
}

// A movement holds the pack's name as text and not its id, so deleting a pack leaves past receipts
// as they were.
void InventoryRepository::removePack(qint64 id) const
{
    need();
    const auto &t = ctx_.db().ingredientPacks();
    t.deleteWhere(t.id.equals(id));
}

QList<Ingredient> InventoryRepository::lowStock() const
{
    need();
    const auto &t = ctx_.db().ingredients();
    const auto &moves = ctx_.db().stockMovements();
    QList<Ingredient> low;
    for (const Ingredient &row : t.select().where(t.isActive.equals(true)).get()) {
        // Three cases put an active ingredient on the list: a negative stock, a stock at or below
        // a threshold of at least 1 (500 left with a threshold of 500 counts), or a stock of
        // exactly 0 that has some movement. The last keeps out ingredients that were added but
        // never stocked. The movement query stands last so that it runs only for rows at 0 that
        // the threshold has not already settled.
        const bool keep = row.stockQty < 0 || (row.minStock >= 1 && row.stockQty <= row.minStock)
            || (row.stockQty == 0
                && !moves.select().where(moves.ingredientId.equals(row.id)).limit(1).get().isEmpty());
        if (keep)
            low.append(row);
    }
    // Lowest quantity first, so negative stocks lead. Quantities are compared as bare numbers,
    // whatever their units.
    std::stable_sort(low.begin(), low.end(),
        [](const Ingredient &a, const Ingredient &b) { return a.stockQty < b.stockQty; });
    return low;
}
