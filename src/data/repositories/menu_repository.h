#pragma once

#include "data/db/live_query.h"
#include "data/import/menu_workbook.h"
#include "data/db/tables/table_classes.h"
#include "data/repositories/store_context.h"
#include "domain/app_exception.h"
#include "domain/permission.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>


// What applying a menu workbook did: rows inserted, and the plan's products left out because
// their category already had an active product of that name.
struct MenuImportSummary
{
    int categoriesCreated = 0;
    int productsCreated = 0;
    int optionsCreated = 0;
    int productsSkipped = 0;
};

// The store of what the shop sells and where it serves: categories, products, product
// options and dining tables. Nothing is deleted: a removal deactivates the row, so old
// orders, recipes and reports keep pointing at it. Writes no audit rows.
//
// Every write first checks its permission (editMenu, or editTables for tables) through the
// context; only the internal context checks nothing. Names are trimmed at both ends and
// must not be empty ("Tên không được để trống."); a name longer than its column allows is
// refused by the data layer (InvalidDataError). Writes to an id that matches no row change
// nothing and report nothing. Synchronous: it runs on the database worker.
class MenuRepository
{
public:
    explicit MenuRepository(const StoreContext &ctx);

    // Live lists for the screens (created on the UI thread; no permission). Active rows
    // only, by sort order, then id (options by id).
    std::unique_ptr<LiveQuery<QList<Category>>> watchCategories() const;
    std::unique_ptr<LiveQuery<QList<Product>>> watchProducts(qint64 categoryId) const;
    std::unique_ptr<LiveQuery<QList<ProductOption>>> watchOptions(qint64 productId) const;
    // The active options of every product of a category, by id: what a tap on one of its
    // products offers, known before the tap.
    std::unique_ptr<LiveQuery<QList<ProductOption>>> watchCategoryOptions(qint64 categoryId) const;
    std::unique_ptr<LiveQuery<QList<DiningTable>>> watchTables() const;

    // The active options of a product, by id.
    QList<ProductOption> optionsOf(qint64 productId) const;
    // Every table's label by id, inactive tables included, so that old orders keep theirs.
    QHash<qint64, QString> tableLabels() const;

    qint64 addCategory(const QString &name);
    void renameCategory(qint64 id, const QString &name);
    // Hides the category and all its products together; their options and recipes stay.
    void deactivateCategory(qint64 id);

    // Refuses a negative price ("Giá không được âm.") before looking at the name. The
    // category is not checked.
    qint64 addProduct(qint64 categoryId, const QString &name, qint64 priceVnd);
    // Sets name and price only; refuses as addProduct.
    void updateProduct(qint64 id, const QString &name, qint64 priceVnd);
    // Hides the product only; its options and recipe stay.
    void deactivateProduct(qint64 id);

    // The price difference is stored as given, of either sign.
    qint64 addOption(qint64 productId, const QString &name, qint64 priceDeltaVnd);
    void deactivateOption(qint64 id);

    // Returns the id of the table that now carries the label: a new one, or an inactive
    // table with exactly that label brought back (sort order 0). Refuses a label of an
    // active table ("Tên bàn đã tồn tại.", in the shop's word).
    qint64 addTable(const QString &label);
    // Refuses a label that any other table carries, active or not.
    void renameTable(qint64 id, const QString &label);
    // Hides the table; its open orders keep it.
    void deactivateTable(qint64 id);

    // Loads a workbook's menu, all in one transaction: with `hideExisting`, first hides every
    // category and product (options and tables stay); then creates each plan category that is
    // not active yet (case-insensitive match; new ones sorted after all existing ones) and each
    // plan product its category does not hold as an active product yet. A product's price is
    // its cheapest variant; with two or more variants each becomes an option ("Size " + size,
    // or "Tùy chọn"), cheapest first, priced as the difference. Needs importMenu. A name past
    // its column's length is refused by the data layer and nothing at all is written, the
    // hiding included. Writes no audit row.
    MenuImportSummary importPlan(const MenuImportPlan &plan, bool hideExisting);

private:
    QList<qint64> importCategories(const MenuImportPlan &plan, const QList<Category> &existing,
        bool hideExisting, MenuImportSummary &summary);
    void importProducts(const MenuImportPlan &plan, const QList<qint64> &categoryIds,
        const QList<Product> &activeProducts, MenuImportSummary &summary);
    void need(Permission permission) const;
    static QString requireName(const QString &text);
    static void requirePrice(qint64 priceVnd);
    AppException labelTaken() const;

    StoreContext ctx_;
};
