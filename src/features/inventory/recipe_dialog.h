#pragma once

#include "data/db/tables/table_classes.h"
#include "data/repositories/inventory_repository.h"
#include "domain/label_set.h"
#include "ui/app_dialog.h"
#include "ui/jobs.h"

#include <functional>
#include <optional>

class AppServices;
class QuantityField;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// Whose recipe the editor opens: a product (with its price, for the margin) or one option of a
// product, whose lines are signed changes of the product's recipe.
struct RecipeTarget
{
    std::optional<qint64> productId {};
    std::optional<qint64> optionId {};
    std::optional<qint64> priceVnd {};
};

// Opens the recipe editor titled `title` for `target` and saves what it returns. The menu
// screen opens it from a product row and from an option row. The ingredients and the stored
// lines are read first on the database worker; when that read is refused (a role without
// manageInventory) nothing opens and nothing is shown. The dialog closes once the save
// succeeded; a refused save shows in the dialog, which keeps the lines as edited, and leaves the
// stored recipe as it was.
void showRecipeDialog(QWidget *parent, AppServices &services, const QString &title,
    const RecipeTarget &target);

// The lines of one recipe with the cost of a portion at the ingredients' average costs and,
// for a product, the gross margin against its price. "Lưu" refuses a line that lacks its
// ingredient or its quantity; it then runs `save` with the lines in order on the database worker
// and closes once that succeeded, showing a refusal of the store in the dialog's error line.
// Without `save` it closes at once.
class RecipeDialog : public AppDialog
{
    Q_OBJECT

public:
    using Save = std::function<void(const QList<RecipeInput> &lines)>;

    RecipeDialog(QWidget *parent, const QString &title, QList<Ingredient> active,
        const QList<RecipeInput> &lines, bool optionMode, std::optional<qint64> priceVnd,
        const LabelSet &labels, Save save = {},
        std::optional<Jobs> jobs = std::nullopt);

    // The lines as saved, valid once the dialog was accepted.
    const QList<RecipeInput> &savedLines() const { return result_; }

    int rowCount() const { return int(rows_.size()); }
    QComboBox *ingredientChoice(int row) const;
    QuantityField *qtyField(int row) const;
    QToolButton *deleteButton(int row) const;
    QPushButton *addLineButton() const { return addLine_; }
    QLabel *estimateLabel() const { return estimate_; }
    QLabel *marginLabel() const { return margin_; }
    QLabel *errorLabel() const { return error_; }
    QLabel *noIngredientsLabel() const { return noIngredients_; }

    // The estimated cost of a portion in whole đồng.
    qint64 costVnd() const;

    void addRow(std::optional<qint64> ingredientId = std::nullopt, qint64 qty = 0);
    void removeRow(int row);
    void save();

private:
    struct Row;

    // The signed quantity typed: digits and "-" only, 0 when that reads as no number.
    static qint64 quantityOf(const QuantityField *field);
    const Ingredient *ingredientOf(std::optional<qint64> id) const;
    void refreshTexts();

    QList<Ingredient> active_;
    bool optionMode_;
    std::optional<qint64> price_;
    LabelSet labels_;
    QList<Row *> rows_;
    QList<RecipeInput> result_;
    Save save_;
    std::optional<Jobs> jobs_;

    QVBoxLayout *rowsLayout_;
    QLabel *noIngredients_;
    QPushButton *addLine_;
    QLabel *estimate_;
    QLabel *margin_;
    QLabel *error_;
};
