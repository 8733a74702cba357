/*
 * Feeds the stock screens from three live queries on one inventory store: the ingredients, the
 * tracking start and a page of movements. Each query's change signal is passed on as a signal of
 * this object, and the screens then read the loaded value through it. The kinds shown and the row
 * limit live here, and changing either replaces the movement query.
 */
#include "features/inventory/inventory_watch.h"

#include "services/app_services.h"
#include "services/store_graph.h"
#include "data/repositories/inventory_repository.h"
#include "domain/app_exception.h"

InventoryWatch::InventoryWatch(AppServices &services, QObject *parent)
    : QObject(parent)
    , db_(services.database())
    , store_(services.stores()->inventory())
{
    // The queries below dereference db_, so a missing database ends the construction here.
    if (!db_)
        throw AppException(QStringLiteral("Dữ liệu chưa sẵn sàng. Vui lòng thử lại."));
    const std::shared_ptr<InventoryRepository> store = store_;
    const QString ingredientsTable = QStringLiteral("ingredients");
    const QString movementsTable = QStringLiteral("stock_movements");
    ingredients_ = std::make_unique<LiveQuery<QList<Ingredient>>>(
        *db_, QStringList {ingredientsTable}, [store] { return store->ingredients(true); });
    startDate_ = std::make_unique<LiveQuery<std::optional<QString>>>(*db_,
        QStringList {QStringLiteral("app_settings")}, [store] { return store->startDate(); });
    movements_ = std::make_unique<LiveQuery<MovementPage>>(
        *db_, QStringList {movementsTable}, movementQuery());
    connect(ingredients_.get(), &LiveQueryBase::changed, this, &InventoryWatch::ingredientsChanged);
    connect(startDate_.get(), &LiveQueryBase::changed, this, &InventoryWatch::startDateChanged);
    connect(movements_.get(), &LiveQueryBase::changed, this, &InventoryWatch::movementsChanged);
}

QList<Ingredient> InventoryWatch::ingredientList() const
{
    return ingredients_->value().value_or(QList<Ingredient>());
}

QList<Ingredient> InventoryWatch::activeIngredients() const
{
    QList<Ingredient> active = ingredientList();
    active.removeIf([](const Ingredient &row) { return !row.isActive; });
    return active;
}

LiveQuery<MovementPage>::Query InventoryWatch::movementQuery() const
{
    // The query holds copies of the kinds and the limit, so later changes reach it only through
    // setQuery.
    return [store = store_, kinds = kinds_, limit = movementLimit_] {
        MovementPage page {store->newestMovements(kinds, limit), {}, kinds, false};
        // With a limit of 300, 300 rows set this and 299 do not.
        page.mayHaveMore = page.movements.size() == limit;
        // The last row's id goes to reversedIds; an empty page has none, and its set stays empty.
        if (!page.movements.isEmpty())
            page.reversed = store->reversedIds(page.movements.last().id, kinds);
        return page;
    };
}

void InventoryWatch::showMovementKinds(MovementKinds kinds)
{
    kinds_ = kinds;
    movementLimit_ = kMovementPageSize;
    movements_->setQuery(movementQuery());
}

void InventoryWatch::showMoreMovements()
{
    // The longer list is read from the start again: 300 rows, then 600.
    movementLimit_ += kMovementPageSize;
    movements_->setQuery(movementQuery());
}
