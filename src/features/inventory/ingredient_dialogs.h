#pragma once

#include "data/db/tables/table_classes.h"
#include "domain/label_set.h"
#include "ui/app_dialog.h"
#include "ui/jobs.h"

#include <functional>
#include <memory>
#include <optional>

class InventoryRepository;
class LimitedTextField;
class QuantityField;
class QLabel;
class QVBoxLayout;

// What the ingredient dialog hands back: the texts as typed (the store cleans them) and the
// threshold, 0 when the field was left empty.
struct IngredientInput
{
    qint64 minStock = 0;
    QString name;
    QString unit;
};

// A new ingredient (name, smallest unit, threshold) or the name and threshold of an existing
// one; the unit is fixed once the ingredient exists. "Lưu" needs a name and a unit; it then runs
// `save` with the input on the database worker and closes once that succeeded. A refusal of the
// store shows under the fields and everything typed stays. Without `save` it closes at once.
class IngredientDialog : public AppDialog
{
    Q_OBJECT

public:
    using Save = std::function<void(const IngredientInput &input)>;

    IngredientDialog(QWidget *parent, const std::optional<Ingredient> &editing,
        const LabelSet &labels, Save save = {},
        std::optional<Jobs> jobs = std::nullopt);

    IngredientInput input() const;
    LimitedTextField *nameField() const { return name_; }
    LimitedTextField *unitField() const { return unit_; }
    QuantityField *thresholdField() const { return min_; }
    QLabel *errorLabel() const { return error_; }

    void submit();

private:
    LimitedTextField *name_;
    LimitedTextField *unit_;
    QuantityField *min_;
    QLabel *error_;
    Save save_;
    std::optional<Jobs> jobs_;
};

std::optional<IngredientInput> askIngredient(QWidget *parent,
    const std::optional<Ingredient> &editing, const LabelSet &labels,
    IngredientDialog::Save save = {}, std::optional<Jobs> jobs = std::nullopt);

// The purchase packs of one ingredient: each added or removed at once, no save needed.
class PacksDialog : public AppDialog
{
    Q_OBJECT

public:
    PacksDialog(QWidget *parent, const Jobs &jobs, Ingredient ingredient,
        std::shared_ptr<InventoryRepository> store);

    LimitedTextField *nameField() const { return name_; }
    QuantityField *qtyField() const { return qty_; }
    const QList<IngredientPack> &packs() const { return packs_; }
    // True once the first list of packs arrived.
    bool isLoaded() const { return loaded_; }
    // The texts shown for the list: "Chưa có quy cách." or one title and subtitle per pack.
    QStringList shownTexts() const;

    void add();
    void remove(qint64 packId);

private:
    void load();
    void showPacks(QList<IngredientPack> packs);

    Jobs jobs_;
    Ingredient ingredient_;
    std::shared_ptr<InventoryRepository> store_;
    QList<IngredientPack> packs_;
    bool loaded_ = false;
    QVBoxLayout *list_;
    LimitedTextField *name_;
    QuantityField *qty_;
};

void showPacksDialog(QWidget *parent, const Jobs &jobs, const Ingredient &ingredient,
    std::shared_ptr<InventoryRepository> store);
