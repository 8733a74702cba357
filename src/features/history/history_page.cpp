/*
 * Builds the history page and keeps it in step with the database. A change of range or status ends
 * in watchOrders, which replaces the live query with one holding the new values; the query's
 * changed signal leads to showOrders, which fills the model, the summary and the empty text. A
 * second live query feeds the table labels to the same model, so titles can change without the
 * orders being read again. The builders must run before the first query or error, because both
 * write to the body they create.
 */
#include "features/history/history_page.h"

#include "services/app_services.h"
#include "services/router.h"
#include "services/store_graph.h"
#include "data/repositories/menu_repository.h"
#include "data/repositories/order_repository.h"
#include "domain/permission.h"
#include "features/history/history_model.h"
#include "features/history/order_detail_dialog.h"
#include "ui/async_body.h"
#include "ui/filter_chips.h"
#include "ui/flow_layout.h"
#include "ui/modal_windows.h"
#include "ui/page_scaffold.h"
#include "ui/range_bar.h"
#include "ui/run_guarded.h"
#include "ui/style_roles.h"
#include "ui/wrapped_label.h"
#include "ui/row_list.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int kMaxWidth = 1100;
// The least time between two re-reads of the list (longer after a long read).
constexpr std::chrono::milliseconds kHistoryRefreshSpacing {1000};

// With nobody signed in the answer is false. The page asks once, in its constructor, and
// buildScope relies on the stored answer.
bool seesAllOrders(AppServices &services)
{
    const std::optional<StaffUser> user = services.session().user();
    return user && roleCan(user->role, Permission::viewAllOrders);
}

} // namespace

HistoryPage::HistoryPage(AppServices &services, Router &router, QWidget *parent)
    : QWidget(parent)
    , services_(services)
    , router_(router)
    , database_(services.database())
    , orders_(reachStore(this, [&services] { return services.stores()->orders(); }))
    , menu_(reachStore(this, [&services] { return services.stores()->menu(); }))
    , seesAll_(seesAllOrders(services))
    , range_(DateSelection::preset(RangePreset::today, services.clock()()))
{
    setObjectName(QStringLiteral("historyPage"));
    auto *scaffold = PageScaffold::filling(this, QStringLiteral("Lịch sử đơn"), &router);

    // The list scrolls by itself, so the page keeps its bars in view and the list takes the
    // rest of the height.
    auto *canvas = new QWidget;
    auto *centre = new QHBoxLayout(canvas);
    centre->setContentsMargins(16, 12, 16, 8);
    auto *inner = new QWidget;
    inner->setMaximumWidth(kMaxWidth);
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // The side stretches have factor 0 and the column factor 1, so the column grows first, up to
    // kMaxWidth. Width beyond that goes to the two sides equally, which centres the column.
    centre->addStretch(0);
    centre->addWidget(inner, 1);
    centre->addStretch(0);
    column->addWidget(buildScope());
    column->addWidget(buildChips());
    column->addWidget(buildList(), 1);
    scaffold->setBody(canvas);


    // This check comes after the widgets are built because the message needs body_. Returning here
    // leaves both live queries unset, which the slots and isSettled test for.
    if (!database_ || !orders_ || !menu_) {
        body_->showError(QStringLiteral("Dữ liệu chưa sẵn sàng."));
        return;
    }
    const auto menu = menu_;
    // The query holds its own shared pointer to the repository, so its reads do not go through the
    // page's members.
    tables_ = std::make_unique<LiveQuery<QHash<qint64, QString>>>(*database_,
        QStringList {QStringLiteral("dining_tables")}, [menu] { return menu->tableLabels(); });
    connect(tables_.get(), &LiveQueryBase::changed, this, &HistoryPage::showTableLabels);
    watchOrders();
}

HistoryPage::~HistoryPage() = default;

// Sets exactly one of rangeBar_ and scopeNote_ and leaves the other null. Code that touches the
// bar must therefore test it first, as setRange does.
QWidget *HistoryPage::buildScope()
{
    if (seesAll_) {
        rangeBar_ = new RangeBar(range_, nullptr, services_.clock());
        connect(rangeBar_, &RangeBar::selectionChanged, this, &HistoryPage::setRange);
        return rangeBar_;
    }
    scopeNote_ = wrappedLabel(
        QStringLiteral("Bạn chỉ xem được các đơn do chính mình tạo trong hôm nay."),
        TextRole::bodyMedium);
    scopeNote_->setObjectName(QStringLiteral("historyScopeNote"));
    return scopeNote_;
}

QWidget *HistoryPage::buildChips()
{
    auto *row = new QWidget;
    auto *flow = new FlowLayout(row, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    chips_ = new FilterChips<OrderStatus>(this, flow, QStringLiteral("Tất cả"),
        {
            {OrderStatus::open, orderStatusText(OrderStatus::open)},
            {OrderStatus::paid, orderStatusText(OrderStatus::paid)},
            {OrderStatus::voided, orderStatusText(OrderStatus::voided)},
        },
        [this](std::optional<OrderStatus> status) { setStatusFilter(status); });
    return row;
}

// Stacks the empty text, the list and the summary in one content widget. showOrders switches
// between the empty text and the other two, while body_ switches the whole widget against loading
// and error.
QWidget *HistoryPage::buildList()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    empty_ = new QLabel(QStringLiteral("Không có đơn trong khoảng này."));
    empty_->setObjectName(QStringLiteral("historyEmpty"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    empty_->setMargin(24);
    column->addWidget(empty_, 1);

    model_ = new HistoryModel(this);
    list_ = new QListView;
    list_->setObjectName(QStringLiteral("historyList"));
    list_->setModel(model_);
    list_->setItemDelegate(new HistoryDelegate(list_));
    // Holds because every row is HistoryDelegate::kRowHeight high. showOrders depends on the same
    // fact when it turns a row number into a scroll position.
    list_->setUniformItemSizes(true);
    list_->setLayoutMode(QListView::SinglePass);
    // Per-pixel scrolling makes the scroll bar count pixels. With per-item scrolling it would
    // count rows, and the arithmetic in showOrders would be wrong.
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    measureRowsAtViewportWidth(list_);
    // Nothing gets highlighted, but the view still keeps a current index that the arrow keys move.
    // eventFilter opens the order at that index.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setMouseTracking(true);
    list_->setCursor(Qt::PointingHandCursor);
    setSurfaceRole(list_, SurfaceRole::bareList);
    list_->installEventFilter(this);
    connect(list_, &QListView::clicked, this, [this](const QModelIndex &index) {
        open(index.data(HistoryModel::idRole).toLongLong());
    });
    column->addWidget(list_, 1);

    summary_ = new QWidget;
    summary_->setObjectName(QStringLiteral("historySummary"));
    auto *summaryColumn = new QVBoxLayout(summary_);
    summaryColumn->setContentsMargins(0, 0, 0, 0);
    summaryColumn->setSpacing(0);
    summaryColumn->addWidget(dividerLine());
    auto *line = new QHBoxLayout;
    summaryColumn->addLayout(line);
    line->setContentsMargins(4, 10, 4, 4);
    count_ = new QLabel;
    paid_ = new QLabel;
    for (QLabel *label : {count_, paid_}) {
        label->setTextFormat(Qt::PlainText);
        setTextRole(label, TextRole::titleMedium);
    }
    paid_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(count_);
    line->addStretch(1);
    line->addWidget(paid_);
    column->addWidget(summary_);

    body_ = new AsyncBody;
    // The content is handed over before the loading state so that showOrders can later bring the
    // same widget back through body_->content().
    body_->showContent(content);
    body_->showLoading();
    return body_;
}

QAbstractButton *HistoryPage::statusChip(std::optional<OrderStatus> status) const
{
    return chips_->chip(status);
}

// Also false when the stores could not be reached, because no query exists then.
bool HistoryPage::isSettled() const
{
    return history_ && !history_->isLoading();
}

// Serves the bar's own signal as well as outside callers, so the selection is written back to the
// bar. range_ must be set before watchOrders, which copies its limits into the query.
void HistoryPage::setRange(const DateSelection &range)
{
    range_ = range;
    if (rangeBar_)
        rangeBar_->setSelection(range);
    watchOrders();
}

void HistoryPage::setStatusFilter(std::optional<OrderStatus> status)
{
    status_ = status;
    chips_->check(status);
    watchOrders();
}

// Starts a fresh query for the current range and status. Assigning history_ destroys the previous
// query and its connection, so a late answer for an old filter cannot reach showOrders.
void HistoryPage::watchOrders()
{
    if (!database_ || !orders_)
        return;
    body_->showLoading();
    const auto store = orders_;
    // The limits and the status are captured by value: a re-read after a database change repeats
    // the same filter, and a new filter needs a new query.
    history_ = std::make_unique<LiveQuery<QList<CafeOrder>>>(*database_,
        QStringList {QStringLiteral("orders")},
        [store, from = range_.from(), status = status_, to = range_.to()] {
            return store->history(from, status, to);
        });
    // A long range re-read on every sale would keep the database busy: sales made meanwhile
    // are shown together, a second or so later.
    history_->setMinimumInterval(kHistoryRefreshSpacing);
    connect(history_.get(), &LiveQueryBase::changed, this, &HistoryPage::showOrders);
}

// Runs at each change of the query. A failure puts the message in place of the list but leaves the
// model's rows alone; the next good result shows the content again.
void HistoryPage::showOrders()
{
    if (!history_ || history_->isLoading())
        return;
    if (history_->error()) {
        body_->showError(errorTextOf(history_->error()));
        return;
    }
    const QList<CafeOrder> rows = history_->value().value_or(QList<CafeOrder>());
    const HistorySummary summary = HistorySummary::of(rows);
    // The order at the top of the view stays there when orders come or go above it.
    QScrollBar *scroll = list_->verticalScrollBar();
    // The top row and its offset have to be read before setRows, because a model reset loses the
    // position.
    const QModelIndex top = list_->indexAt(QPoint(0, 0));
    const qint64 topOrder = top.isValid() ? top.data(HistoryModel::idRole).toLongLong() : 0;
    // Pixels of the top row already scrolled out of view. With the bar at 200 and rows of 64, the
    // top row is 3 and the offset 200 - 192 = 8; if two orders arrive above, the row becomes 5 and
    // the bar goes to 5 * 64 + 8 = 328.
    const int offset = top.isValid() ? scroll->value() - top.row() * HistoryDelegate::kRowHeight : 0;
    model_->setRows(rows);
    // When the order has left the list, rowOf gives -1 and no position is restored.
    if (const int row = top.isValid() ? model_->rowOf(topOrder) : -1; row >= 0) {
        // The layout is forced now so that the scroll bar's range covers the new rows; otherwise
        // setValue could be clamped to the old range.
        list_->doItemsLayout();
        scroll->setValue(row * HistoryDelegate::kRowHeight + offset);
    }
    count_->setText(summary.countText());
    paid_->setText(summary.paidText());
    const bool none = rows.isEmpty();
    empty_->setVisible(none);
    list_->setVisible(!none);
    summary_->setVisible(!none);
    body_->showContent(body_->content());
}

void HistoryPage::showTableLabels()
{
    // While the labels load or after a failure the map is empty: dine-in orders read "Bàn".
    model_->setTableLabels(
        tables_ && tables_->value() ? *tables_->value() : QHash<qint64, QString>());
}

// Does nothing for an id that is not among the model's rows. The place is worked out here because
// the dialog has no table labels of its own.
void HistoryPage::open(qint64 orderId)
{
    for (const CafeOrder &order : model_->rows()) {
        if (order.id != orderId)
            continue;
        ScopedDialog<OrderDetailDialog> dialog(this, services_, orderId, model_->placeOf(order));
        dialog.exec();
        // Leaving at once matters: exec runs an event loop in which the live query may replace the
        // model's rows, so neither the loop nor the order reference may be used afterwards.
        return;
    }
}

// Return and the keypad's Enter open the current order, and the key is consumed so the view does
// not handle it too. Without a valid current index the event takes its normal way.
bool HistoryPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && list_->currentIndex().isValid()) {
            open(list_->currentIndex().data(HistoryModel::idRole).toLongLong());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
