/*
 * Builds the stock history page and redraws it whole from the inventory watch. Each
 * movementsChanged or ingredientsChanged signal runs showMovements(), which reads the current
 * query and shows its error, its loading state or its rows. Input travels the other way: the kind
 * chips and the "Xem thêm" button only ask the watch for another page, and a row's action goes
 * through reverse() to the store. The widgets follow what the watch reports, not what was clicked.
 */
#include "features/inventory/stock_history_tab.h"

#include "services/app_services.h"
#include "data/repositories/inventory_repository.h"
#include "features/inventory/inventory_models.h"
#include "features/inventory/inventory_watch.h"
#include "features/inventory/stock_tile_delegate.h"
#include "ui/row_list.h"
#include "ui/async_body.h"
#include "ui/filter_chips.h"
#include "ui/style_roles.h"
#include "ui/prompt_text.h"
#include "ui/jobs.h"
#include "ui/wrapped_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

StockHistoryTab::StockHistoryTab(InventoryWatch &watch, AppServices &services, QWidget *parent)
    : QWidget(parent)
    , watch_(watch)
    , services_(services)
    , model_(new MovementListModel(this))
    , list_(makeTileList(QStringLiteral("movementList")))
    , empty_(new QLabel(QStringLiteral("Chưa có biến động kho.")))
    , body_(new AsyncBody)
    , more_(new QPushButton(QStringLiteral("Xem thêm")))
{
    // The model, list, empty label, body and button already exist from the initialiser list; note_
    // and kindChips_ are made further down, so showMovements() may run only at the end of this
    // constructor.
    setObjectName(QStringLiteral("stockHistoryTab"));
    list_->setModel(model_);
    // The cast is unchecked. It holds because makeTileList() installs a StockTileDelegate, so a
    // list made another way would break it.
    auto *delegate = static_cast<StockTileDelegate *>(list_->itemDelegate());
    connect(delegate, &StockTileDelegate::actionClicked, this, [this](const QModelIndex &index) {
        if (index.row() < model_->movements().size())
            reverse(model_->movements().at(index.row()));
    });
    // By keyboard, the row's one action (its reversal, on the rows that offer it).
    openRowsByKeyboard(list_, [this](const QModelIndex &index) {
        // The delegate emits actionClicked only for rows with an action, but the keyboard can open
        // a row without one, so the role is tested here first. The bounds test keeps at() within
        // the list.
        if (!index.data(tile_roles::action).isNull() && index.row() < model_->movements().size())
            reverse(model_->movements().at(index.row()));
    });
    empty_->setAlignment(Qt::AlignCenter);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 8);
    auto *chipRow = new QHBoxLayout;
    chipRow->setContentsMargins(16, 8, 16, 0);
    // The "Tất cả" chip stands for no value, which the callback turns into MovementKinds::all.
    // showMovements() and kindChip() map it back the same way.
    kindChips_ = new FilterChips<MovementKinds>(this, chipRow, QStringLiteral("Tất cả"),
        {{MovementKinds::enteredByHand, QStringLiteral("Phiếu nhập tay")}},
        [this](std::optional<MovementKinds> kinds) {
            watch_.showMovementKinds(kinds.value_or(MovementKinds::all));
        });
    chipRow->addStretch(1);
    column->addLayout(chipRow);
    auto *stack = new QStackedWidget;
    // The stack becomes the list's parent here, and showMovements() finds the stack again through
    // parentWidget(). Wrapping the list in another widget would break that cast.
    stack->addWidget(list_);
    stack->addWidget(empty_);
    column->addWidget(stack, 1);
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(16, 0, 16, 0);
    note_ = wrappedLabel(QString(), TextRole::bodySmall);
    footer->addWidget(note_, 1);
    more_->setObjectName(QStringLiteral("moreMovementsButton"));
    setButtonVariant(more_, ButtonVariant::text);
    connect(more_, &QPushButton::clicked, &watch_, &InventoryWatch::showMoreMovements);
    footer->addWidget(more_);
    column->addLayout(footer);
    // The content is handed over before the loading state, since showMovements() later fetches it
    // back with content().
    body_->showContent(content);
    body_->showLoading();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(body_);

    connect(&watch_, &InventoryWatch::movementsChanged, this, &StockHistoryTab::showMovements);
    // Rows take their ingredient names from this second source, so a change there has to refill
    // the model too.
    connect(&watch_, &InventoryWatch::ingredientsChanged, this, &StockHistoryTab::showMovements);
    // Values that reached the watch before these connections send no signal, so the first fill is
    // made by hand.
    showMovements();
}

void StockHistoryTab::showMovements()
{
    const LiveQuery<MovementPage> &movements = watch_.movements();
    // An error wins over loading, and both return early, leaving the model, chips and note as they
    // were.
    if (movements.error()) {
        body_->showError(errorTextOf(movements.error()));
        return;
    }
    if (movements.isLoading()) {
        body_->showLoading();
        return;
    }
    // Until the ingredients arrive (or when they fail), the rows still show: names fall back
    // to the word and the id.
    QHash<qint64, Ingredient> byId;
    for (const Ingredient &row : watch_.ingredientList())
        byId.insert(row.id, row);
    const MovementPage page = movements.value().value_or(MovementPage());
    const QList<StockMovement> &rows = page.movements;
    model_->setContent(rows, byId, page.reversed, services_.labels());
    auto *stack = static_cast<QStackedWidget *>(list_->parentWidget());
    stack->setCurrentWidget(rows.isEmpty() ? static_cast<QWidget *>(empty_) : list_);
    // The chip is set from the page's own kinds, so it names the rows on screen even if another
    // kind was asked for since.
    kindChips_->check(page.kinds == MovementKinds::all ? std::nullopt : std::optional(page.kinds));
    more_->setVisible(page.mayHaveMore);
    const QString shown = page.kinds == MovementKinds::all
        ? QStringLiteral(" phiếu gần nhất")
        : QStringLiteral(" phiếu nhập tay gần nhất (không kể bán hàng)");
    // The number counts the rows shown, not all that are stored: with 300 rows of every kind the
    // note begins "Hiện 300 phiếu gần nhất".
    note_->setText(QStringLiteral("Hiện ") + QString::number(rows.size()) + shown
        + QStringLiteral(". Sổ kho chỉ thêm, không sửa: sai thì đảo phiếu kèm lý do."));
    body_->showContent(body_->content());
}

void StockHistoryTab::reverse(const StockMovement &movement)
{
    // The action captures the store and the id by value, because it runs after the prompt, when
    // the movement passed by reference may be gone from the model. Nothing is redrawn here; the
    // list changes when the watch signals.
    promptTextAbout(this, model_->sentenceOf(movement), QStringLiteral("Lý do (bắt buộc)"),
        QStringLiteral("Đảo phiếu kho #") + QString::number(movement.id), services_.jobs(),
        [store = watch_.store(), id = movement.id](const QString &reason) {
            store->reverse(id, reason);
        });
}

QAbstractButton *StockHistoryTab::kindChip(MovementKinds kinds) const
{
    return kindChips_->chip(kinds == MovementKinds::all ? std::nullopt : std::optional(kinds));
}
