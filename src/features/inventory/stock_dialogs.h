#pragma once

#include "data/db/tables/table_classes.h"
#include "domain/clock.h"
#include "domain/label_set.h"
#include "ui/app_dialog.h"
#include "ui/jobs.h"

#include <QDateTime>

#include <memory>
#include <optional>

class InventoryRepository;
class LimitedTextField;
class MoneyField;
class QuantityField;
class QComboBox;
class QLabel;

// A receipt of goods, or in opening mode the opening stock of an ingredient. The quantity may
// be counted in one of the ingredient's packs; the base quantity and the unit cost show as the
// person types. The dialog saves on the database worker and closes once the store took it; a
// refusal shows under the fields and keeps the dialog open with everything typed.
class ReceiveDialog : public AppDialog
{
    Q_OBJECT

public:
    // `active` lists the ingredients offered, by name; with `fixed` the choice cannot change.
    ReceiveDialog(QWidget *parent, const Jobs &jobs, QList<Ingredient> active,
        std::shared_ptr<InventoryRepository> store, const std::optional<Ingredient> &fixed,
        bool opening, const LabelSet &labels, const Clock &clock);

    QComboBox *ingredientChoice() const { return ingredient_; }
    QComboBox *packChoice() const { return pack_; }
    QuantityField *qtyField() const { return qty_; }
    MoneyField *valueField() const { return value_; }
    LimitedTextField *supplierField() const { return supplier_; }
    LimitedTextField *noteField() const { return note_; }
    QLabel *previewLabel() const { return preview_; }
    QLabel *errorLabel() const { return error_; }
    QPushButton *dateButton() const { return dateButton_; }
    const QList<IngredientPack> &packs() const { return packs_; }
    // True once the packs of the chosen ingredient arrived.
    bool packsLoaded() const { return packsLoaded_; }

    // The quantity field × the chosen pack (× 1 in the base unit), exact; beyond 64 bits it is
    // the largest quantity, which the store refuses.
    qint64 baseQty() const;
    void setDate(const QDateTime &date);
    // Checks the quantity and saves. A receipt worth 0 ₫ is saved only after the person said
    // yes to zeroValueQuestion(), which is asked once until the value is changed.
    void submit();
    static const QString &zeroValueQuestion();

private:
    bool confirmZeroValue();
    const Ingredient &chosen() const;
    std::optional<IngredientPack> chosenPack() const;
    void loadPacks();
    void showPacks(qint64 ingredientId, QList<IngredientPack> packs);
    void refreshTexts();
    void pickDay();

    QList<Ingredient> active_;
    Jobs jobs_;
    std::shared_ptr<InventoryRepository> store_;
    bool opening_;
    Clock clock_;
    int chosen_ = 0;
    QList<IngredientPack> packs_;
    bool packsLoaded_ = false;
    bool zeroValueAccepted_ = false;
    QDateTime date_;

    QComboBox *ingredient_;
    QComboBox *pack_;
    QuantityField *qty_;
    QLabel *preview_;
    MoneyField *value_;
    LimitedTextField *supplier_ = nullptr;
    QPushButton *dateButton_;
    LimitedTextField *note_;
    QLabel *error_;
};

// Stock taken out as waste or internal use, with quick reasons. Dated today by the store. The
// quantity reads back under its field as it is typed ("= 1.500 g"); more than the stock on
// hand is saved only after the person said yes to overStockQuestion(), asked once until the
// quantity or the ingredient changes. Saved and refused as the receipt dialog is.
class WriteOffDialog : public AppDialog
{
    Q_OBJECT

public:
    WriteOffDialog(QWidget *parent, const Jobs &jobs, QList<Ingredient> active,
        std::shared_ptr<InventoryRepository> store, const std::optional<Ingredient> &fixed,
        const LabelSet &labels);

    QComboBox *ingredientChoice() const { return ingredient_; }
    QPushButton *wasteChip() const { return waste_; }
    QPushButton *internalChip() const { return internal_; }
    QuantityField *qtyField() const { return qty_; }
    LimitedTextField *reasonField() const { return reason_; }
    QLabel *stockLabel() const { return stock_; }
    QLabel *previewLabel() const { return preview_; }
    QLabel *errorLabel() const { return error_; }
    // The quick-reason chips shown now.
    QList<QPushButton *> quickReasons() const;
    bool internalUse() const { return internalUse_; }

    void setInternalUse(bool internalUse);
    void submit();
    // The question asked before taking out `qty` of `ingredient`, more than its stock on hand.
    static QString overStockQuestion(const Ingredient &ingredient, qint64 qty);

private:
    const Ingredient &chosen() const;
    void showQuickReasons();
    void refreshPreview();
    bool confirmOverStock(qint64 qty);

    QList<Ingredient> active_;
    Jobs jobs_;
    std::shared_ptr<InventoryRepository> store_;
    bool internalUse_ = false;
    bool brewing_ = false; // a café's reasons: what was brewed wrong or to taste
    bool overStockAccepted_ = false;

    QComboBox *ingredient_;
    QLabel *stock_;
    QPushButton *waste_;
    QPushButton *internal_;
    QuantityField *qty_;
    QLabel *preview_;
    LimitedTextField *reason_;
    QWidget *chips_;
    QLabel *error_;
};
