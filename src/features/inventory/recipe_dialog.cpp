/*
 * Edits the ingredient lines of a product's recipe or the signed changes an option makes to it.
 * showRecipeDialog reads the ingredients and stored lines on the database worker, then opens the
 * dialog back on the screen with a callback that writes the edited lines. Inside the dialog each
 * edit recomputes units, cost and margin from the rows, and saving checks the rows before handing
 * them over. The ingredient id kept in a row, not the combo box, decides what is saved.
 */
#include "features/inventory/recipe_dialog.h"

#include "services/app_services.h"
#include "services/store_graph.h"
#include "ui/page_scaffold.h"
#include "ui/theme.h"
#include "domain/app_exception.h"
#include "domain/money.h"
#include "domain/stock_texts.h"
#include "ui/app_icons.h"
#include "ui/modal_windows.h"
#include "ui/quantity_field.h"
#include "ui/jobs.h"
#include "ui/wrapped_label.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace {

constexpr int kDialogWidth = 520;

// What the editor starts from, read on the database worker.
struct RecipeStart
{
    QList<Ingredient> ingredients;
    QList<RecipeInput> lines;
};

} // namespace

// One line of the editor. ingredientId is the value that counts: it may name an ingredient that
// the choice cannot show because it is no longer active. The widgets are children of `widget` and
// go with it, while the struct itself is deleted by hand.
struct RecipeDialog::Row
{
    QWidget *widget = nullptr;
    QComboBox *choice = nullptr;
    QuantityField *qty = nullptr;
    QToolButton *remove = nullptr;
    std::optional<qint64> ingredientId;
};

RecipeDialog::RecipeDialog(QWidget *parent, const QString &title, QList<Ingredient> active,
    const QList<RecipeInput> &lines, bool optionMode, std::optional<qint64> priceVnd,
    const LabelSet &labels, Save save, std::optional<Jobs> jobs)
    : AppDialog(parent, title, kDialogWidth)
    , active_(std::move(active))
    , optionMode_(optionMode)
    , price_(priceVnd)
    , labels_(labels)
    , rowsLayout_(new QVBoxLayout)
    , noIngredients_(wrappedLabel(QStringLiteral("Chưa có ") + labels.ingredientLc()
              + QStringLiteral(". Hãy thêm trong màn hình Kho."),
          TextRole::bodyMedium))
    , addLine_(new QPushButton(QStringLiteral("Thêm ") + labels.ingredientLc()))
    , estimate_(wrappedLabel(QString(), TextRole::bodyMedium))
    , margin_(wrappedLabel(QString(), TextRole::bodyMedium))
    , error_(wrappedLabel(QString(), TextRole::error))
{
    askBeforeDiscardingInput();
    save_ = std::move(save);
    jobs_ = std::move(jobs);
    setObjectName(QStringLiteral("recipeDialog"));
    const QString word = labels.ingredientLc();
    body()->setSpacing(12);
    body()->addWidget(wrappedLabel(optionMode
            ? QStringLiteral("Định lượng CỘNG THÊM cho ") + labels.optionLc()
                + QStringLiteral(" này (số âm = bớt đi). Ví dụ Size L: cà phê +5 g.")
            : QStringLiteral("Định lượng ") + word
                + QStringLiteral(" cho 1 phần. Bán 1 phần sẽ tự trừ kho các ") + word
                + QStringLiteral(" này."),
        TextRole::bodyMedium));
    body()->addWidget(noIngredients_);
    // Without active ingredients there is nothing to choose, so the hint shows and the add button
    // below is disabled.
    noIngredients_->setVisible(active_.isEmpty());
    rowsLayout_->setSpacing(8);
    body()->addLayout(rowsLayout_);
    addLine_->setObjectName(QStringLiteral("addRecipeLine"));
    addLine_->setIcon(appIcon(AppIcon::plus, QColor(scheme::primary)));
    addLine_->setAutoDefault(false);
    addLine_->setEnabled(!active_.isEmpty());
    setButtonVariant(addLine_, ButtonVariant::text);
    // The lambda drops the button's checked flag, so addRow runs with its defaults: no ingredient
    // and quantity 0.
    connect(addLine_, &QPushButton::clicked, this, [this] { addRow(); });
    auto *addRowBox = new QHBoxLayout;
    addRowBox->addWidget(addLine_);
    addRowBox->addStretch(1);
    body()->addLayout(addRowBox);
    body()->addWidget(dividerLine());
    estimate_->setObjectName(QStringLiteral("recipeEstimate"));
    body()->addWidget(estimate_);
    body()->addWidget(margin_);
    body()->addWidget(error_);
    error_->hide();

    for (const RecipeInput &input : lines)
        addRow(input.ingredientId, input.qty);

    connect(addButton(QStringLiteral("Hủy"), ButtonVariant::text), &QPushButton::clicked, this,
        &QDialog::reject);
    QPushButton *saveButton = addButton(QStringLiteral("Lưu ") + labels.recipeLc(), ButtonVariant::filled);
    connect(saveButton, &QPushButton::clicked, this, &RecipeDialog::save);
    // addRow refreshes the texts too, but a recipe without lines never called it.
    refreshTexts();
}

// The pointer points into active_ and holds as long as that list is not changed. Null means no id
// or an ingredient that is not among the active ones, so callers must check it.
const Ingredient *RecipeDialog::ingredientOf(std::optional<qint64> id) const
{
    if (!id)
        return nullptr;
    for (const Ingredient &row : active_) {
        if (row.id == *id)
            return &row;
    }
    return nullptr;
}

void RecipeDialog::addRow(std::optional<qint64> ingredientId, qint64 qty)
{
    // The row lives on the heap because the lambdas below keep its address, which must stay the
    // same while rows_ grows and shrinks.
    auto *row = new Row;
    row->ingredientId = ingredientId;
    row->widget = new QWidget;
    auto *layout = new QHBoxLayout(row->widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    row->choice = new QComboBox;
    row->choice->setAccessibleName(labels_.ingredient());
    row->choice->setPlaceholderText(labels_.ingredient());
    for (const Ingredient &ingredient : std::as_const(active_))
        row->choice->addItem(ingredient.name, ingredient.id);
    // A stored ingredient that is no longer active shows no choice, and is saved unchanged.
    row->choice->setCurrentIndex(ingredientId ? row->choice->findData(*ingredientId) : -1);
    row->qty = new QuantityField(QStringLiteral("Định lượng"), QString());
    row->qty->setAllowNegative(optionMode_);
    // Zero leaves the field empty, so a new line starts untouched and save() can skip it.
    if (qty != 0)
        row->qty->setText(moneyText(qty));
    row->remove = new QToolButton;
    row->remove->setIcon(appIcon(AppIcon::trash, QColor(scheme::onSurfaceVariant)));
    row->remove->setToolTip(QStringLiteral("Xóa dòng"));
    row->remove->setMinimumSize(44, 44);
    auto *choiceBox = new QVBoxLayout;
    choiceBox->setSpacing(4);
    choiceBox->addWidget(wrappedLabel(labels_.ingredient(), TextRole::caption));
    choiceBox->addWidget(row->choice);
    layout->addLayout(choiceBox, 3);
    layout->addWidget(row->qty, 2);
    layout->addWidget(row->remove, 0, Qt::AlignBottom);
    rowsLayout_->addWidget(row->widget);
    rows_.append(row);

    // activated comes only from a choice by the user, not from setCurrentIndex. The id of an
    // inactive ingredient therefore stays in the row until the user picks another.
    connect(row->choice, &QComboBox::activated, this, [this, row](int index) {
        row->ingredientId = row->choice->itemData(index).toLongLong();
        refreshTexts();
    });
    connect(row->qty, &QuantityField::textEdited, this, [this] {
        error_->hide();
        refreshTexts();
    });
    // The index is looked up at the click, because removing an earlier row moves the later ones:
    // after row 0 goes, row 2 is row 1.
    connect(row->remove, &QToolButton::clicked, this,
        [this, row] { removeRow(int(rows_.indexOf(row))); });
    refreshTexts();
}

// Takes the line out of rows_ first, so the refresh at the end no longer counts it. An index out
// of range, such as the -1 of a row not found, changes nothing.
void RecipeDialog::removeRow(int index)
{
    if (index < 0 || index >= rows_.size())
        return;
    Row *row = rows_.takeAt(index);
    rowsLayout_->removeWidget(row->widget);
    // The call usually comes from the click of a button inside this widget, so the widget must
    // outlive that signal; deleting it at once would destroy the sender while it is still
    // emitting.
    row->widget->deleteLater();
    delete row;
    refreshTexts();
}

// The row accessors do not check the index: it must lie between 0 and rowCount() - 1.
QComboBox *RecipeDialog::ingredientChoice(int row) const
{
    return rows_.at(row)->choice;
}

QuantityField *RecipeDialog::qtyField(int row) const
{
    return rows_.at(row)->qty;
}

QToolButton *RecipeDialog::deleteButton(int row) const
{
    return rows_.at(row)->remove;
}

qint64 RecipeDialog::quantityOf(const QuantityField *field)
{
    return field->quantity();
}

// Adds up the lines whose ingredient is active. A line without an ingredient, or with one that is
// no longer active, adds nothing, since its average cost is not in active_. In option mode
// negative quantities go in with their sign.
qint64 RecipeDialog::costVnd() const
{
    QList<CostedLine> lines;
    for (const Row *row : rows_) {
        if (const Ingredient *ingredient = ingredientOf(row->ingredientId))
            lines.append({quantityOf(row->qty), ingredient->avgCostMilli});
    }
    return recipeCostVnd(lines);
}

// Brings every text that depends on the rows up to date: the unit beside each quantity, then the
// cost, then the margin. It must run after any change to a row's ingredient or quantity and after
// a row comes or goes.
void RecipeDialog::refreshTexts()
{
    for (Row *row : std::as_const(rows_)) {
        const Ingredient *ingredient = ingredientOf(row->ingredientId);
        row->qty->setUnit(ingredient ? ingredient->unit : QString());
    }
    const qint64 cost = costVnd();
    estimate_->setText(QStringLiteral("Giá vốn ước tính: ") + money(cost)
        + QStringLiteral(" (theo giá vốn bình quân hiện tại)"));
    // The margin needs a product with a price above zero and a cost above zero. A price of 30000
    // and a cost of 9000 show a gross profit of 21000; an option, or a recipe that costs nothing
    // yet, hides the line.
    const bool showsMargin = !optionMode_ && price_ && *price_ > 0 && cost > 0;
    margin_->setVisible(showsMargin);
    if (showsMargin)
        margin_->setText(QStringLiteral("Giá bán ") + money(*price_) + QStringLiteral(" → lãi gộp ")
            + money(*price_ - cost) + QStringLiteral(" (")
            + QString::number(marginPercent(*price_, cost)) + QStringLiteral("%)"));
}

// Checks in two passes: first that every quantity can be read, then that every line is complete.
// Nothing is handed on until all lines passed, and the first line that fails the second pass ends
// it with its message.
void RecipeDialog::save()
{
    QList<RecipeInput> lines;
    const auto fail = [this](const QString &message) {
        error_->setText(message);
        error_->show();
    };
    bool unclear = false;
    // The |= calls explainIfUnclear on every row, so all unclear fields are marked at once; a
    // short-circuiting || would stop at the first.
    for (const Row *row : std::as_const(rows_))
        unclear |= row->qty->explainIfUnclear();
    if (unclear)
        return;
    for (const Row *row : std::as_const(rows_)) {
        const qint64 qty = quantityOf(row->qty);
        // An empty line is skipped before the checks that would refuse it. A line with only one of
        // its two parts filled in is refused by them.
        if (!row->ingredientId && qty == 0)
            continue; // an untouched new line
        if (!row->ingredientId)
            return fail(QStringLiteral("Có dòng chưa chọn ") + labels_.ingredientLc() + u'.');
        if (qty == 0)
            return fail(QStringLiteral("Có dòng chưa nhập định lượng."));
        // An option may take away from the product's recipe, so -5 is valid there; a product's own
        // line must be above zero.
        if (!optionMode_ && qty < 0)
            return fail(QStringLiteral("Định lượng của ") + labels_.lc(LabelKey::product)
                + QStringLiteral(" phải lớn hơn 0."));
        lines.append({*row->ingredientId, qty});
    }
    result_ = lines;
    error_->hide();
    // The same `fail` serves the checks above and a refusal by the store, so both appear in the
    // one error line.
    saveOrAccept(jobs_, save_, lines, fail);
}

void showRecipeDialog(
    QWidget *parent, AppServices &services, const QString &title, const RecipeTarget &target)
{
    std::shared_ptr<InventoryRepository> store;
    try {
        // When the stores cannot be had, the AppException ends the call and no dialog opens.
        store = services.stores()->inventory();
    } catch (const AppException &) {
        return;
    }
    const LabelSet labels = services.labels();
    // The screen may be closed while the read runs; the QPointer then turns null and the result is
    // dropped.
    const QPointer<QWidget> screen(parent);
    const Jobs jobs = services.jobs();
    jobs.db(
        parent,
        [store, target] {
            RecipeStart start {store->ingredients(), {}};
            // A product id wins when both ids are set. Option lines carry qtyDelta, the signed
            // change, into the same field as a product's quantity; with neither id the editor
            // starts without lines.
            if (target.productId) {
                for (const RecipeLine &line : store->recipeOf(*target.productId))
                    start.lines.append({line.ingredientId, line.qty});
            } else if (target.optionId) {
                for (const OptionRecipeLine &line : store->optionRecipeOf(*target.optionId))
                    start.lines.append({line.ingredientId, line.qtyDelta});
            }
            return start;
        },
        [screen, jobs, store, target, title, labels](const RecipeStart &start) {
            if (!screen)
                return;
            ScopedDialog<RecipeDialog> dialog(screen.data(), title, start.ingredients, start.lines,
                !target.productId, target.priceVnd, labels,
                [store, target](const QList<RecipeInput> &lines) {
                    // This runs on the database worker, so it works on its own copies of the store
                    // and the target and touches no widget.
                    if (target.productId)
                        store->setRecipe(*target.productId, lines);
                    else
                        store->setOptionRecipe(target.optionId.value_or(0), lines);
                },
                jobs);
            dialog.exec();
        },
        [](std::exception_ptr failure) {
            // A refused read (no manageInventory) opens nothing and says nothing; anything
            // else is a real fault and shows as a notice.
            try {
                std::rethrow_exception(failure);
            } catch (const AppException &) {
            }
        });
}
