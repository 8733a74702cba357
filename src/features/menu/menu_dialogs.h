#pragma once

#include "data/db/live_query.h"
#include "data/db/tables/table_classes.h"
#include "domain/label_set.h"
#include "ui/app_dialog.h"
#include "ui/jobs.h"

#include <functional>
#include <memory>
#include <optional>

class AppServices;
class LimitedTextField;
class MenuListModel;
class MenuRepository;
class MoneyField;
class QLabel;
class QListView;
class QPushButton;

// What the product dialog returns: the trimmed name and the price in whole đồng.
struct ProductInput
{
    QString name;
    qint64 priceVnd = 0;
};

// Adds a product (given none) or edits one: its name and price. "Lưu" (or Enter) refuses a
// blank name ("Tên món không được để trống") or an unreadable price ("Nhập giá hợp lệ"); the
// name is tested first and the line stays until the next "Lưu". Otherwise it runs `save` with
// the input on the database worker and closes once that succeeded; a refusal of the store shows
// in the same line and the dialog keeps what was typed. Without `save` it closes at once.
class ProductDialog : public AppDialog
{
    Q_OBJECT

public:
    using Save = std::function<void(const ProductInput &input)>;

    ProductDialog(QWidget *parent, const std::optional<Product> &editing, const LabelSet &labels,
        Save save = {},
        std::optional<Jobs> jobs = std::nullopt);

    LimitedTextField *nameField() const { return name_; }
    MoneyField *priceField() const { return price_; }
    QLabel *errorLabel() const { return error_; }
    const ProductInput &input() const { return input_; }

    void submit();

private:
    LabelSet labels_;
    LimitedTextField *name_;
    MoneyField *price_;
    QLabel *error_;
    ProductInput input_;
    Save save_;
    std::optional<Jobs> jobs_;
};

// Opens the product dialog and waits; none when it was cancelled.
std::optional<ProductInput> askProduct(QWidget *parent, const std::optional<Product> &editing,
    const LabelSet &labels, ProductDialog::Save save = {},
    std::optional<Jobs> jobs = std::nullopt);

// The options of one product, live, with a form to add one (name, price difference and the
// "Trừ bớt" chip that makes it a reduction) and a remove button on each row; a recipe button
// too when `withRecipes`. Every change goes through the database worker.
class OptionsDialog : public AppDialog
{
    Q_OBJECT

public:
    OptionsDialog(QWidget *parent, AppServices &services, std::shared_ptr<MenuRepository> store,
        Product product, const LabelSet &labels, bool withRecipes);
    ~OptionsDialog() override;

    MenuListModel *model() const { return model_; }
    QListView *list() const { return list_; }
    QLabel *emptyLabel() const { return empty_; }
    LimitedTextField *nameField() const { return name_; }
    MoneyField *amountField() const { return amount_; }
    QPushButton *minusChip() const { return minus_; }
    QPushButton *addOptionButton() const { return add_; }
    bool isLoaded() const;

    // "Thêm …": nothing when the name is blank; else adds the option with the typed difference
    // (none typed: 0; negative with "Trừ bớt") and empties both fields. A refusal keeps both
    // fields as typed and shows under the name.
    void add();
    void remove(qint64 optionId);
    void openRecipe(qint64 optionId);

private:
    void showOptions();

    AppServices &services_;
    std::shared_ptr<MenuRepository> store_;
    Product product_;
    LabelSet labels_;
    std::unique_ptr<LiveQuery<QList<ProductOption>>> options_;
    MenuListModel *model_;
    QListView *list_;
    QLabel *empty_;
    LimitedTextField *name_;
    MoneyField *amount_;
    QPushButton *minus_;
    QPushButton *add_;
};
