#include "data/repositories/menu_repository.h"

#include "data/db/app_database.h"
#include "domain/app_exception.h"

#include <QSet>

#include <algorithm>

MenuRepository::MenuRepository(const StoreContext &ctx)
    : ctx_(ctx)
{ }

// --- Reads ---------------------------------------------------------------------------------

std::unique_ptr<LiveQuery<QList<Category>>> MenuRepository::watchCategories() const
{
    const auto &c = ctx_.db().categories();
    auto query = c.select();
    query.where(c.isActive.equals(true)).orderBy({c.sortOrder.asc(), c.id.asc()});
    return watchRows(ctx_.db(), query);
}

std::unique_ptr<LiveQuery<QList<Product>>> MenuRepository::watchProducts(qint64 categoryId) const
{
    const auto &p = ctx_.db().products();
    auto query = p.select();
    query.where(p.categoryId.equals(categoryId) && p.isActive.equals(true))
        .orderBy({p.sortOrder.asc(), p.id.asc()});
    return watchRows(ctx_.db(), query);
}

std::unique_ptr<LiveQuery<QList<ProductOption>>> MenuRepository::watchOptions(
    qint64 productId) const
{
    const auto &o = ctx_.db().productOptions();
    auto query = o.select();
    query.where(o.productId.equals(productId) && o.isActive.equals(true)).orderBy({o.id.asc()});
    return watchRows(ctx_.db(), query);
}

std::unique_ptr<LiveQuery<QList<DiningTable>>> MenuRepository::watchTables() const
{
    const auto &t = ctx_.db().diningTables();
    auto query = t.select();
    query.where(t.isActive.equals(true)).orderBy({t.sortOrder.asc(), t.id.asc()});
    return watchRows(ctx_.db(), query);
}

QList<ProductOption> MenuRepository::optionsOf(qint64 productId) const
{
    const auto &o = ctx_.db().productOptions();
    return o.select()
        .where(o.productId.equals(productId) && o.isActive.equals(true))
        .orderBy({o.id.asc()})
        .get();
}

QHash<qint64, QString> MenuRepository::tableLabels() const
{
    QHash<qint64, QString> labels;
    for (const DiningTable &table : ctx_.db().diningTables().select().get())
        labels.insert(table.id, table.label);
    return labels;
}

// --- Categories ----------------------------------------------------------------------------

qint64 MenuRepository::addCategory(const QString &name)
{
    need(Permission::editMenu);
    return ctx_.db().categories().insert(CategoriesCompanion::insert({.name = requireName(name)}));
}

void MenuRepository::renameCategory(qint64 id, const QString &name)
{
    need(Permission::editMenu);
    const auto &c = ctx_.db().categories();
    c.update({.name = requireName(name)}, c.id.equals(id));
}

void MenuRepository::deactivateCategory(qint64 id)
{
    ctx_.db().transaction([&] {
        need(Permission::editMenu);
        const auto &c = ctx_.db().categories();
        c.update({.isActive = false}, c.id.equals(id));
        const auto &p = ctx_.db().products();
        p.update({.isActive = false}, p.categoryId.equals(id));
    });
}

// --- Products ------------------------------------------------------------------------------

qint64 MenuRepository::addProduct(qint64 categoryId, const QString &name, qint64 priceVnd)
{
    need(Permission::editMenu);
    requirePrice(priceVnd);
    return ctx_.db().products().insert(ProductsCompanion::insert({
        .categoryId = categoryId,
        .name = requireName(name),
        .priceVnd = priceVnd,
    }));
}

void MenuRepository::updateProduct(qint64 id, const QString &name, qint64 priceVnd)
{
    need(Permission::editMenu);
    requirePrice(priceVnd);
    const auto &p = ctx_.db().products();
    p.update({.name = requireName(name), .priceVnd = priceVnd}, p.id.equals(id));
}

void MenuRepository::deactivateProduct(qint64 id)
{
    need(Permission::editMenu);
    const auto &p = ctx_.db().products();
    p.update({.isActive = false}, p.id.equals(id));
}

// --- Options -------------------------------------------------------------------------------

qint64 MenuRepository::addOption(qint64 productId, const QString &name, qint64 priceDeltaVnd)
{
    need(Permission::editMenu);
    return ctx_.db().productOptions().insert(ProductOptionsCompanion::insert({
        .productId = productId,
        .name = requireName(name),
        .priceDeltaVnd = priceDeltaVnd,
    }));
}

void MenuRepository::deactivateOption(qint64 id)
{
    need(Permission::editMenu);
    const auto &o = ctx_.db().productOptions();
    o.update({.isActive = false}, o.id.equals(id));
}

// --- Tables --------------------------------------------------------------------------------

qint64 MenuRepository::addTable(const QString &label)
{
    return ctx_.db().transaction([&] {
        need(Permission::editTables);
        const QString name = requireName(label);
        const auto &t = ctx_.db().diningTables();
        const std::optional<DiningTable> existing
            = t.select().where(t.label.equals(name)).getSingleOrNull();
        if (!existing)
            return t.insert(DiningTablesCompanion::insert({.label = name}));
        if (existing->isActive)
            throw labelTaken();
        // Bring the old table back rather than make a second row with its label.
        t.update({.sortOrder = qint64(0), .isActive = true}, t.id.equals(existing->id));
        return existing->id;
    });
}

void MenuRepository::renameTable(qint64 id, const QString &label)
{
    need(Permission::editTables);
    const QString name = requireName(label);
    const auto &t = ctx_.db().diningTables();
    // An inactive table keeps its label and blocks it. Between this test and the write,
    // the unique label column refuses a duplicate written by another machine.
    if (!t.select().where(t.label.equals(name) && t.id.notEquals(id)).limit(1).get().isEmpty())
        throw labelTaken();
    t.update({.label = name}, t.id.equals(id));
}

void MenuRepository::deactivateTable(qint64 id)
{
    need(Permission::editTables);
    const auto &t = ctx_.db().diningTables();
    t.update({.isActive = false}, t.id.equals(id));
}

// --- Import ---------------------------------------------------------------------------------

MenuImportSummary MenuRepository::importPlan(const MenuImportPlan &plan, bool hideExisting)
{
    return ctx_.db().transaction([&] {
        need(Permission::importMenu);
        const auto &c = ctx_.db().categories();
        const auto &p = ctx_.db().products();
        if (hideExisting) {
            c.updateAll({.isActive = false});
            p.updateAll({.isActive = false});
        }
        QList<Category> active;
        qint64 sortOrder = 0;
        for (const Category &row : c.select().orderBy({c.id.asc()}).get()) {
            sortOrder = std::max(sortOrder, row.sortOrder);
            if (row.isActive)
                active.append(row);
        }
        MenuImportSummary summary;
        for (const ImportCategory &planned : plan.categories) {
            const QString key = planned.name.toLower();
            const auto found = std::find_if(active.cbegin(), active.cend(),
                [&](const Category &row) { return row.name.toLower() == key; });
            qint64 categoryId = 0;
            if (found != active.cend()) {
                categoryId = found->id;
            } else {
                categoryId = c.insert(CategoriesCompanion::insert(
                    {.name = planned.name, .sortOrder = ++sortOrder}));
                ++summary.categoriesCreated;
            }
            QSet<QString> held;
            for (const Product &row :
                p.select().where(p.categoryId.equals(categoryId) && p.isActive.equals(true)).get())
                held.insert(row.name.toLower());
            qint64 position = 0;
            for (const ImportProduct &product : planned.products) {
                ++position; // a skipped product keeps its place
                if (held.contains(product.name.toLower())) {
                    ++summary.productsSkipped;
                    continue;
                }
                importProduct(categoryId, product, position, summary);
            }
        }
        return summary;
    });
}

qint64 MenuRepository::importProduct(qint64 categoryId, const ImportProduct &product,
    qint64 sortOrder, MenuImportSummary &summary)
{
    QList<ImportVariant> variants = product.variants;
    std::stable_sort(variants.begin(), variants.end(),
        [](const ImportVariant &a, const ImportVariant &b) { return a.priceVnd < b.priceVnd; });
    const qint64 base = variants.isEmpty() ? 0 : variants.first().priceVnd;
    const qint64 id = ctx_.db().products().insert(ProductsCompanion::insert({
        .categoryId = categoryId,
        .name = product.name,
        .priceVnd = base,
        .sortOrder = sortOrder,
    }));
    ++summary.productsCreated;
    if (variants.size() < 2)
        return id;
    for (const ImportVariant &variant : variants) {
        ctx_.db().productOptions().insert(ProductOptionsCompanion::insert({
            .productId = id,
            .name = importedOptionName(variant.size),
            .priceDeltaVnd = variant.priceVnd - base,
        }));
        ++summary.optionsCreated;
    }
    return id;
}

// --- Shared steps --------------------------------------------------------------------------

void MenuRepository::need(Permission permission) const
{
    ctx_.require(permission);
}

QString MenuRepository::requireName(const QString &text)
{
    const QString name = text.trimmed();
    if (name.isEmpty())
        throw AppException(QStringLiteral("Tên không được để trống."));
    return name;
}

void MenuRepository::requirePrice(qint64 priceVnd)
{
    if (priceVnd < 0)
        throw AppException(QStringLiteral("Giá không được âm."));
}

AppException MenuRepository::labelTaken() const
{
    return AppException(
        QStringLiteral("Tên ") + ctx_.labels().tableLc() + QStringLiteral(" đã tồn tại."));
}
