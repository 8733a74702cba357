/*
 * Reads and changes the menu and dining table rows of the shop's database. The watch methods build
 * a query and hand it to a live query, while the writes check the permission, then the values,
 * then touch the rows. Hiding is a flag on each row, so a change meant for a category and its
 * products must write both. The import is the longest path: it reads the present rows, hides them
 * if asked, settles the category ids, inserts products under those ids and finally inserts options
 * under the product ids.
 */
#include "data/repositories/menu_repository.h"

#include "data/db/app_database.h"
#include "data/db/database_error.h"
#include "data/db/tables/joined_select.h"
#include "data/db/write_batch.h"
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

std::unique_ptr<LiveQuery<QList<ProductOption>>> MenuRepository::watchCategoryOptions(
    qint64 categoryId) const
{
    const auto &o = ctx_.db().productOptions();
    const auto &p = ctx_.db().products();
    JoinedSelect query(o);
    // An option row names its product but not the category, so the join supplies the category
    // test. The product's own active flag is not tested here.
    query.innerJoin(p, p.id.equalsColumn(o.productId), false)
        .where(p.categoryId.equals(categoryId) && o.isActive.equals(true))
        .orderBy({o.id.asc()});
    // The callback holds a reference to the table object, which must therefore stay alive as long
    // as the live query can run the callback.
    return watchSelect(ctx_.db(), query, [&o](const JoinedSelect &select) {
        QList<ProductOption> options;
        for (const JoinedRow &row : select.get())
            options.append(row.readTable(o));
        return options;
    });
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
    // watchProducts() looks at the product's own flag and not at the category's, so hiding the
    // category alone would leave its products active. One transaction keeps the two updates
    // together.
    ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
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
    // The lookup and the write that depends on it share a transaction. A label has three outcomes:
    // without a row a table is inserted, an active row is a refusal, and a hidden row is shown
    // again under its old id.
    return ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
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
        // The returns of the lambda must have one type and insert() gives a WriteAnswer, so the id
        // already known is wrapped in one as well.
        return WriteAnswer(existing->id);
    });
}

// The duplicate test leaves out the table's own row, so saving a table under its present label is
// accepted.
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

namespace {

// The ids the inserts were given, in insert order: each is waited for here, all of them in
// one wait.
QList<qint64> idsOf(const QList<WriteAnswer> &inserts)
{
    QList<qint64> ids;
    ids.reserve(inserts.size());
    for (const WriteAnswer &insert : inserts)
        ids.append(insert.value());
    return ids;
}

// One option per variant of each new product with two or more, cheapest first, priced as the
// difference to the cheapest.
void writeOptions(AppDatabase &db, const QList<qint64> &productIds,
    const QList<QList<ImportVariant>> &variantsOf, MenuImportSummary &summary)
{
    const auto &o = db.productOptions();
    WriteBatch options;
    // The two lists run in parallel: entry i of variantsOf belongs to product i, which holds
    // because importProducts() appends to both for each product it inserts. A product with fewer
    // than two variants has an empty list here and gets no option.
    for (qsizetype i = 0; i < productIds.size(); ++i) {
        const QList<ImportVariant> &variants = variantsOf.at(i);
        for (const ImportVariant &variant : variants) {
            // The list arrives sorted by price, so the first variant is the base and no difference
            // is negative. Variants at 25000, 30000 and 39000 give options at 0, 5000 and 14000 on
            // a product priced 25000.
            o.insertInto(options,
                ProductOptionsCompanion::insert({
                    .productId = productIds.at(i),
                    .name = importedOptionName(variant.size),
                    .priceDeltaVnd = variant.priceVnd - variants.first().priceVnd,
                }));
            ++summary.optionsCreated;
        }
    }
    db.writeBatch(options);
}

} // namespace

// The import reads what it needs first (the categories and the active products' names), then
// writes its rows, waiting only for the ids of the new categories and then of the new products
// (each set in one wait): the whole import stays one short transaction however many rows the
// workbook holds, and never reads while it holds the database.
MenuImportSummary MenuRepository::importPlan(const MenuImportPlan &plan, bool hideExisting)
{
    // The tag says that the body may run twice. The summary is therefore created inside it, so
    // that a second run counts from zero instead of adding to the first.
    return ctx_.db().transaction(AppDatabase::mayRunTwice, [&] {
        need(Permission::importMenu);
        const auto &c = ctx_.db().categories();
        const auto &p = ctx_.db().products();
        // Hidden categories are fetched too, since their sort orders count when new ones are
        // placed. The order by id decides which category wins when several active ones share a
        // name.
        const FetchedRows categoryRows
            = ctx_.db().fetch(c.select().orderBy({c.id.asc()}).statement());
        const FetchedRows productRows
            = ctx_.db().fetch(p.select().where(p.isActive.equals(true)).statement());
        const QList<Category> categories = c.readRows(categoryRows.get());
        // Hidden by the import, the shop's own products no longer hold their names.
        const QList<Product> activeProducts
            = hideExisting ? QList<Product>() : p.readRows(productRows.get());
        if (hideExisting) {
            // The hiding must come before the inserts: updateAll() has no condition and would hide
            // the freshly imported rows as well.
            c.updateAll({.isActive = false});
            p.updateAll({.isActive = false});
        }
        MenuImportSummary summary;
        // Categories go first because a product row needs the id of its category.
        const QList<qint64> categoryIds = importCategories(plan, categories, hideExisting, summary);
        importProducts(plan, categoryIds, activeProducts, summary);
        return summary;
    });
}

// The id of each plan category: the first active category of its name, or a new one.
QList<qint64> MenuRepository::importCategories(const MenuImportPlan &plan,
    const QList<Category> &existing, bool hideExisting, MenuImportSummary &summary)
{
    const auto &c = ctx_.db().categories();
    QList<Category> active;
    qint64 sortOrder = 0;
    for (const Category &row : existing) {
        // The highest sort order is taken over hidden rows as well, so a category shown again
        // later does not share its place with a new one. With existing orders 2 and 5 the new
        // categories get 6 and 7; with no category the first gets 1.
        sortOrder = std::max(sortOrder, row.sortOrder);
        // The rows were read before the hiding, so their active flag still shows the old state.
        // The parameter has to be tested too, or the import would reuse a category it has just
        // hidden.
        if (row.isActive && !hideExisting)
            active.append(row);
    }
    QList<qint64> ids;
    QList<qsizetype> created; // the plan's indexes of the new categories, in insert order
    QList<WriteAnswer> inserts;
    for (const ImportCategory &planned : plan.categories) {
        const QString key = planned.name.toLower();
        const auto found = std::find_if(active.cbegin(), active.cend(),
            [&](const Category &row) { return row.name.toLower() == key; });
        if (found != active.cend()) {
            ids.append(found->id);
            continue;
        }
        created.append(ids.size());
        // A zero holds the place of an id not known yet, which keeps ids in step with
        // plan.categories. If the first of three planned categories exists as 7, ids is 7, 0, 0
        // and created is 1, 2; new ids 12 and 13 then make it 7, 12, 13.
        ids.append(0);
        inserts.append(c.insert(
            CategoriesCompanion::insert({.name = planned.name, .sortOrder = ++sortOrder})));
    }
    // The ids are collected after the loop has issued its inserts; asking for a value inside the
    // loop would wait once per category.
    const QList<qint64> newIds = idsOf(inserts);
    for (qsizetype i = 0; i < created.size(); ++i)
        ids[created.at(i)] = newIds.at(i);
    summary.categoriesCreated = int(created.size());
    return ids;
}

// Goes through the plan category by category, skips products whose name is held already and queues
// an insert for the others. Needs categoryIds in plan order, one for each plan category, because
// the two are matched by index. Options come last, as they need the product ids.
void MenuRepository::importProducts(const MenuImportPlan &plan, const QList<qint64> &categoryIds,
    const QList<Product> &activeProducts, MenuImportSummary &summary)
{
    const auto &p = ctx_.db().products();
    // The active product names of each category. Those a plan category adds count for the
    // plan categories after it (that find the same category), not for itself.
    QHash<qint64, QSet<QString>> held;
    for (const Product &row : activeProducts)
        held[row.categoryId].insert(row.name.toLower());

    QList<WriteAnswer> inserts;
    QList<QList<ImportVariant>>
        optionsOf; // of each new product: its variants when several, cheapest first
    for (qsizetype i = 0; i < plan.categories.size(); ++i) {
        const qint64 categoryId = categoryIds.at(i);
        // A category without active products gets an empty set here. The reference stays valid
        // through the inner loop because nothing else is put into the hash until the next
        // category.
        QSet<QString> &names = held[categoryId];
        QSet<QString> added;
        // Places start at 1 again for each plan category. Of three products with the second
        // skipped, the others get 1 and 3.
        qint64 position = 0;
        for (const ImportProduct &product : plan.categories.at(i).products) {
            ++position; // a skipped product keeps its place
            const QString key = product.name.toLower();
            if (names.contains(key)) {
                ++summary.productsSkipped;
                continue;
            }
            added.insert(key);
            QList<ImportVariant> variants = product.variants;
            // Products and options take their prices from this order. The stable sort leaves
            // variants of equal price in the order of the plan.
            std::stable_sort(variants.begin(), variants.end(),
                [](const ImportVariant &a, const ImportVariant &b) {
                    return a.priceVnd < b.priceVnd;
                });
            // A product without variants is still created, at price 0.
            inserts.append(p.insert(ProductsCompanion::insert({
                .categoryId = categoryId,
                .name = product.name,
                .priceVnd = variants.isEmpty() ? 0 : variants.first().priceVnd,
                .sortOrder = position,
            })));
            // This append belongs to the insert above it and must happen for each inserted
            // product, also with an empty list, or later options would land on the wrong product.
            // A single variant needs no option, as its price is already the product's.
            optionsOf.append(variants.size() < 2 ? QList<ImportVariant>() : variants);
        }
        names.unite(added);
    }
    const QList<qint64> productIds = idsOf(inserts);
    summary.productsCreated = int(productIds.size());

    writeOptions(ctx_.db(), productIds, optionsOf, summary);
}

// --- Shared steps --------------------------------------------------------------------------

void MenuRepository::need(Permission permission) const
{
    // The actor that require() can return is not needed here, because these writes leave no audit
    // row.
    ctx_.require(permission);
}

QString MenuRepository::requireName(const QString &text)
{
    // White space inside the name is kept as typed. Callers must store the returned text, not
    // their argument, or the outer spaces would reach the table.
    const QString name = text.trimmed();
    if (name.isEmpty())
        throw AppException(QStringLiteral("Tên không được để trống."));
    return name;
}

void MenuRepository::requirePrice(qint64 priceVnd)
{
    // Zero passes, so a free product is possible.
    if (priceVnd < 0)
        throw AppException(QStringLiteral("Giá không được âm."));
}

// Gives the exception back instead of throwing it, so the throw stays visible in addTable() and
// renameTable().
AppException MenuRepository::labelTaken() const
{
    return AppException(
        QStringLiteral("Tên ") + ctx_.labels().tableLc() + QStringLiteral(" đã tồn tại."));
}
