#pragma once

#include "data/db/live_query.h"
#include "data/db/tables/table_classes.h"
#include "data/repositories/inventory_repository.h"

#include <QObject>
#include <QSet>

#include <memory>
#include <optional>

class AppServices;

// The newest movements of the kinds shown and which of them have been given back or
// reversed, read together.
struct MovementPage
{
    QList<StockMovement> movements;
    QSet<qint64> reversed;
    MovementKinds kinds = MovementKinds::all;
    // As many rows as were asked for: older ones may follow.
    bool mayHaveMore = false;
};

// The inventory values the stock screens read, each a live query of the inventory store: every
// ingredient (hidden ones too) by name, the tracking start, the newest movements (300 at
// first, of every kind) and which of them were already given back. Each runs again whenever a
// write touches the tables it reads, so after every write, whether it went through or was
// refused, both tabs and the home screen show the stored state without being told.
class InventoryWatch : public QObject
{
    Q_OBJECT

public:
    // Watches the store of the open data; throws AppException when the data is not ready.
    explicit InventoryWatch(AppServices &services, QObject *parent = nullptr);

    const LiveQuery<QList<Ingredient>> &ingredients() const { return *ingredients_; }
    const LiveQuery<std::optional<QString>> &startDate() const { return *startDate_; }
    const LiveQuery<MovementPage> &movements() const { return *movements_; }

    // The loaded ingredients, none while the first read runs or after a failure.
    QList<Ingredient> ingredientList() const;
    // The loaded active ingredients, by name.
    QList<Ingredient> activeIngredients() const;

    std::shared_ptr<InventoryRepository> store() const { return store_; }

    static constexpr int kMovementPageSize = 300;
    // Lists the newest kMovementPageSize movements of `kinds`.
    void showMovementKinds(MovementKinds kinds);
    MovementKinds movementKinds() const { return kinds_; }
    // Lists kMovementPageSize older movements of the kinds shown after those listed.
    void showMoreMovements();

signals:
    void ingredientsChanged();
    void startDateChanged();
    void movementsChanged();

private:
    LiveQuery<MovementPage>::Query movementQuery() const;

    std::shared_ptr<AppDatabase> db_;
    std::shared_ptr<InventoryRepository> store_;
    std::unique_ptr<LiveQuery<QList<Ingredient>>> ingredients_;
    std::unique_ptr<LiveQuery<std::optional<QString>>> startDate_;
    std::unique_ptr<LiveQuery<MovementPage>> movements_;
    MovementKinds kinds_ = MovementKinds::all;
    int movementLimit_ = kMovementPageSize;
};
