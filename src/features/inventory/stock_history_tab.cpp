#include "features/inventory/stock_history_tab.h"

#include "services/app_services.h"
#include "data/repositories/inventory_repository.h"
#include "features/inventory/inventory_models.h"
#include "features/inventory/inventory_watch.h"
#include "features/inventory/stock_tile_delegate.h"
#include "ui/async_body.h"
#include "ui/prompt_text.h"
#include "ui/jobs.h"
#include "ui/wrapped_label.h"

#include <QLabel>
#include <QListView>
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
{
    setObjectName(QStringLiteral("stockHistoryTab"));
    list_->setModel(model_);
    auto *delegate = static_cast<StockTileDelegate *>(list_->itemDelegate());
    connect(delegate, &StockTileDelegate::actionClicked, this, [this](const QModelIndex &index) {
        if (index.row() < model_->movements().size())
            reverse(model_->movements().at(index.row()));
    });
    empty_->setAlignment(Qt::AlignCenter);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 8);
    auto *stack = new QStackedWidget;
    stack->addWidget(list_);
    stack->addWidget(empty_);
    column->addWidget(stack, 1);
    auto *note = wrappedLabel(QStringLiteral("Hiện 300 phiếu gần nhất. Sổ kho chỉ thêm, không sửa: "
                                             "sai thì đảo phiếu kèm lý do."),
        TextRole::bodySmall);
    note->setContentsMargins(16, 0, 16, 0);
    column->addWidget(note);
    body_->showContent(content);
    body_->showLoading();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(body_);

    connect(&watch_, &InventoryWatch::movementsChanged, this, &StockHistoryTab::showMovements);
    connect(&watch_, &InventoryWatch::ingredientsChanged, this, &StockHistoryTab::showMovements);
    showMovements();
}

void StockHistoryTab::showMovements()
{
    const LiveQuery<MovementPage> &movements = watch_.movements();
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
    body_->showContent(body_->content());
}

void StockHistoryTab::reverse(const StockMovement &movement)
{
    promptText(this, QStringLiteral("Lý do (bắt buộc)"),
        QStringLiteral("Đảo phiếu kho #") + QString::number(movement.id), QString(),
        services_.jobs(), [store = watch_.store(), id = movement.id](const QString &reason) {
            store->reverse(id, reason);
        });
}
