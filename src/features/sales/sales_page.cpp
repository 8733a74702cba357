#include "features/sales/sales_page.h"

#include "services/app_services.h"
#include "services/router.h"
#include "services/paths.h"
#include "services/store_graph.h"
#include "data/repositories/menu_repository.h"
#include "data/repositories/order_repository.h"
#include "domain/app_exception.h"
#include "features/auth/lock_button.h"
#include "features/auth/session_actions.h"
#include "features/sales/cart_dialogs.h"
#include "features/printing/take_back_alerts.h"
#include "features/sales/cart_pane.h"
#include "features/sales/new_order.h"
#include "ui/app_icons.h"
#include "ui/async_body.h"
#include "ui/chip_row.h"
#include "ui/confirm_dialog.h"
#include "ui/tab_order.h"
#include "ui/page_scaffold.h"
#include "ui/jobs.h"
#include "ui/style_roles.h"
#include "ui/text_fitting.h"
#include "ui/theme.h"
#include "ui/row_list.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kWideFrom = 960;
// From here the cart is roomy enough for its buttons' words beside their counts.
constexpr int kRoomyFrom = 1280;
constexpr int kNarrowFrom = 720;
constexpr int kCardMaxWidth = 230;
constexpr int kCardGap = 12;

// A card's cell: the card, 104 + 60 × the text-size factor high, and the gap around it.
int cardCellHeight(const QFont &font)
{
    return 104 + qRound(60 * textScale(font)) + kCardGap;
}

QLabel *centredText(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setContentsMargins(16, 16, 16, 16);
    setTextRole(label, TextRole::bodyMedium);
    return label;
}

QFrame *verticalDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedWidth(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, QColor(scheme::outlineVariant));
    line->setPalette(palette);
    return line;
}

} // namespace

SalesPage::SalesPage(AppServices &services, Router &router, QWidget *parent)
    : QWidget(parent)
    , services_(services)
    , db_(services.database())
{
    setObjectName(QStringLiteral("salesPage"));
    auto *scaffold = new PageScaffold(QStringLiteral("Bán hàng"), &router);
    scaffold->addAction(new SessionActions(
        services.session(), [&router] { router.push(paths::changePin); }));
    scaffold->addAction(new LockButton(services.session()));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scaffold);

    if (!db_)
        throw AppException(QStringLiteral("Dữ liệu chưa sẵn sàng. Vui lòng thử lại."));

    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setWidgetResizable(true);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    row_ = new QWidget;
    auto *rowLayout = new QHBoxLayout(row_);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    ordersPane_ = buildOpenOrders();
    rowLayout->addWidget(ordersPane_);
    rowLayout->addWidget(verticalDivider(row_));
    rowLayout->addWidget(buildMenu(), 1);
    rowLayout->addWidget(verticalDivider(row_));
    cart_ = new CartPane(services, row_);
    rowLayout->addWidget(cart_);
    scroll_->setWidget(row_);
    scroll_->viewport()->installEventFilter(this);
    scaffold->setBody(scroll_);
    layoutPanes(QSize(1024, 0));

    const std::shared_ptr<StoreGraph> stores = services.stores();
    openOrders_ = stores->orders()->watchOpenOrders();
    tables_ = stores->menu()->watchTables();
    categories_ = stores->menu()->watchCategories();
    connect(openOrders_.get(), &LiveQueryBase::changed, this, &SalesPage::showOpenOrders);
    connect(tables_.get(), &LiveQueryBase::changed, this, &SalesPage::showOpenOrders);
    connect(categories_.get(), &LiveQueryBase::changed, this, &SalesPage::showCategories);
    connect(&services.selectedOrder(), &SelectedOrderId::changed, this, &SalesPage::showOpenOrders);
    connect(&services, &AppServices::labelsChanged, this, [this] {
        showCategories();
        showProducts();
    });
}

SalesPage::~SalesPage() = default;

QWidget *SalesPage::cartPane() const
{
    return cart_;
}

// ---- The open orders

QWidget *SalesPage::buildOpenOrders()
{
    auto *pane = new QWidget(row_);
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(8, 12, 8, 8);
    column->setSpacing(8);
    newOrder_ = new QPushButton(QStringLiteral("Đơn mới"), pane);
    newOrder_->setIcon(appIcon(AppIcon::plus, QColor(scheme::onPrimary)));
    newOrder_->setMinimumHeight(48);
    newOrder_->setAutoDefault(false);
    setButtonVariant(newOrder_, ButtonVariant::filled);
    connect(newOrder_, &QPushButton::clicked, this, &SalesPage::newOrder);
    column->addWidget(newOrder_);

    ordersBody_ = new AsyncBody(pane);
    ordersStack_ = new QStackedWidget;
    ordersModel_ = new OpenOrdersModel(this);
    ordersView_ = new QListView(ordersStack_);
    ordersView_->setModel(ordersModel_);
    ordersView_->setItemDelegate(new OpenOrderDelegate(ordersView_));
    ordersView_->setFrameShape(QFrame::NoFrame);
    measureRowsAtViewportWidth(ordersView_);
    ordersView_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    ordersView_->setResizeMode(QListView::Adjust);
    ordersView_->setSelectionMode(QAbstractItemView::SingleSelection);
    ordersView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const auto pick = [this](const QModelIndex &index) {
        if (index.isValid())
            services_.selectedOrder().set(index.data(OpenOrdersModel::idRole).toLongLong());
    };
    connect(ordersView_, &QListView::clicked, this, pick);
    connect(ordersView_, &QListView::activated, this, pick);
    ordersEmpty_ = centredText(ordersStack_);
    ordersEmpty_->setText(QStringLiteral("Chưa có đơn đang mở"));
    ordersStack_->addWidget(ordersView_);
    ordersStack_->addWidget(ordersEmpty_);
    ordersBody_->showContent(ordersStack_);
    ordersBody_->showLoading();
    column->addWidget(ordersBody_, 1);
    // What the kitchen has not been told stays at the foot of the open orders until sent or
    // dismissed: the list gives it room from below, and nothing else moves.
    takeBackAlerts_ = new TakeBackAlertBar(services_, pane);
    column->addWidget(takeBackAlerts_);
    return pane;
}

QHash<qint64, QString> SalesPage::tableNames() const
{
    QHash<qint64, QString> names;
    if (tables_ && !tables_->error() && tables_->value())
        for (const DiningTable &table : *tables_->value())
            names.insert(table.id, table.label);
    return names;
}

void SalesPage::showOpenOrders()
{
    if (!openOrders_)
        return;
    if (!openOrders_->value()) {
        if (openOrders_->error())
            ordersBody_->showError(errorTextOf(openOrders_->error()));
        return;
    }
    const QList<CafeOrder> &orders = *openOrders_->value();
    ordersModel_->setRows(orders, tableNames());
    keepThreeOrderRows();
    ordersStack_->setCurrentWidget(orders.isEmpty() ? static_cast<QWidget *>(ordersEmpty_)
                                                    : ordersView_);
    ordersBody_->showContent(ordersStack_);
    const std::optional<qint64> selected = services_.selectedOrder().value();
    const int row = selected ? ordersModel_->rowOf(*selected) : -1;
    if (row >= 0)
        ordersView_->setCurrentIndex(ordersModel_->index(row));
    else
        ordersView_->clearSelection();
}

void SalesPage::keepThreeOrderRows()
{
    // The alerts below the list grow into what it does not need: it keeps room for three
    // orders, so the till still shows the orders it serves.
    int rows = 0;
    for (int row = 0; row < 3; ++row)
        rows += ordersModel_->rowCount() > row ? ordersView_->sizeHintForRow(row)
                                               : ordersView_->fontMetrics().height() * 3;
    ordersBody_->setMinimumHeight(rows + 2 * ordersView_->frameWidth());
}

void SalesPage::newOrder()
{
    QList<DiningTable> tables;
    if (tables_ && tables_->value() && !tables_->error())
        tables = *tables_->value();
    const QList<CafeOrder> orders
        = openOrders_ && openOrders_->value() ? *openOrders_->value() : QList<CafeOrder>();
    createNewOrder(this, services_, tables, orders);
}

// ---- The menu

QWidget *SalesPage::buildMenu()
{
    auto *pane = new QWidget(row_);
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(12, 12, 12, 0);
    column->setSpacing(12);

    // The chips take one row whatever their number (the rest scroll sideways into it), so
    // the grid below keeps room for its cards.
    chips_ = new ChipRow(pane);
    chipGroup_ = new QButtonGroup(this);
    chipGroup_->setExclusive(true);
    column->addWidget(chips_);
    menuEmpty_ = centredText(pane);
    menuEmpty_->hide();
    column->addWidget(menuEmpty_);
    categoriesError_ = centredText(pane);
    categoriesError_->setTextFormat(Qt::PlainText);
    categoriesError_->hide();
    column->addWidget(categoriesError_);

    productsBody_ = new AsyncBody(pane);
    productsStack_ = new QStackedWidget;
    productsModel_ = new ProductGridModel(this);
    grid_ = new QListView(productsStack_);
    grid_->setModel(productsModel_);
    grid_->setItemDelegate(new ProductCardDelegate(grid_));
    grid_->setViewMode(QListView::IconMode);
    grid_->setFlow(QListView::LeftToRight);
    grid_->setWrapping(true);
    grid_->setMovement(QListView::Static);
    grid_->setResizeMode(QListView::Adjust);
    grid_->setUniformItemSizes(true);
    grid_->setSpacing(0);
    grid_->setFrameShape(QFrame::NoFrame);
    grid_->setMouseTracking(true);
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->installEventFilter(this);
    // Every tap adds: the second press of a quick double tap arrives as a double click.
    const auto tap = [this](const QModelIndex &index) {
        if (index.isValid())
            addProduct(productsModel_->rows().value(index.row()));
    };
    connect(grid_, &QListView::clicked, this, tap);
    connect(grid_, &QListView::doubleClicked, this, tap);
    productsEmpty_ = centredText(productsStack_);
    productsStack_->addWidget(grid_);
    productsStack_->addWidget(productsEmpty_);
    productsBody_->showContent(productsStack_);
    productsBody_->showLoading();
    column->addWidget(productsBody_, 1);
    return pane;
}

QList<QAbstractButton *> SalesPage::categoryChips() const
{
    return chipGroup_->buttons();
}

void SalesPage::showCategories()
{
    if (!categories_)
        return;
    const LabelSet labels = services_.labels();
    if (!categories_->value()) {
        if (categories_->error()) {
            // Said as a loading screen says it.
            categoriesError_->setText(QStringLiteral("Lỗi: ") + errorTextOf(categories_->error()));
            chips_->hide();
            menuEmpty_->hide();
            categoriesError_->show();
        }
        return;
    }
    const QList<Category> &list = *categories_->value();
    categoriesError_->hide();
    productsBody_->setVisible(!list.isEmpty());
    chips_->setVisible(!list.isEmpty());
    menuEmpty_->setVisible(list.isEmpty());
    if (list.isEmpty())
        menuEmpty_->setText(QStringLiteral("Chưa có ") + labels.lc(LabelKey::product)
            + QStringLiteral(". Vào ") + labels.of(LabelKey::menu) + QStringLiteral(" để thêm nhóm và ")
            + labels.lc(LabelKey::product) + QStringLiteral("."));

    // The chips are made again only when the categories themselves changed.
    const bool sameChips = list.size() == chipCategories_.size()
        && std::equal(list.begin(), list.end(), chipCategories_.begin(),
            [](const Category &a, const Category &b) { return a.id == b.id && a.name == b.name; });
    if (!sameChips) {
        for (QAbstractButton *chip : chipGroup_->buttons()) {
            chipGroup_->removeButton(chip);
            delete chip;
        }
        for (const Category &category : list) {
            // A "&" in a name is text, not a shortcut mark.
            auto *chip = new QPushButton(QString(category.name).replace(u'&', QStringLiteral("&&")), chips_);
            chip->setCheckable(true);
            chip->setAutoDefault(false);
            setButtonVariant(chip, ButtonVariant::chip);
            chipGroup_->addButton(chip);
            chips_->chipLayout()->addWidget(chip);
            const qint64 id = category.id;
            connect(chip, &QPushButton::clicked, this, [this, id] { chooseCategory(id); });
        }
        chipCategories_ = list;
        // Made after the rest of the screen, the chips would come last in the Tab order: they
        // follow the open orders, as the eye reads the screen, and the products follow them.
        QList<QWidget *> chain {ordersView_};
        for (QAbstractButton *chip : chipGroup_->buttons())
            chain << chip;
        setTabChain(chain);
    }

    // The shown category: the chosen one while it is listed, else the first.
    const bool chosenListed = chosenCategory_
        && std::any_of(list.begin(), list.end(),
            [&](const Category &c) { return c.id == *chosenCategory_; });
    shownCategory_ = chosenListed ? chosenCategory_
                                  : (list.isEmpty() ? std::nullopt : std::optional(list.first().id));
    for (int i = 0; i < list.size(); ++i)
        chipGroup_->buttons().value(i)->setChecked(shownCategory_ == list[i].id);
    watchProducts();
}

void SalesPage::chooseCategory(qint64 id)
{
    chosenCategory_ = id;
    showCategories();
}

void SalesPage::watchProducts()
{
    if (shownCategory_ == productsOf_ && (products_ || !shownCategory_))
        return;
    productsOf_ = shownCategory_;
    products_.reset();
    options_.reset();
    productsModel_->setRows({});
    // Another category starts at its first card, where the keyboard lands in it: left where the
    // one before was scrolled, the grid would show other cards than the one with the focus.
    grid_->scrollToTop();
    if (!shownCategory_)
        return;
    // A late result after the data was closed (the screen is about to go) reads nothing more.
    if (services_.database() != db_)
        return;
    productsBody_->showLoading();
    products_ = services_.stores()->menu()->watchProducts(*shownCategory_);
    options_ = services_.stores()->menu()->watchCategoryOptions(*shownCategory_);
    connect(products_.get(), &LiveQueryBase::changed, this, &SalesPage::showProducts);
}

void SalesPage::showProducts()
{
    if (!products_)
        return;
    if (!products_->value()) {
        if (products_->error())
            productsBody_->showError(errorTextOf(products_->error()));
        return;
    }
    const QList<Product> &list = *products_->value();
    // The same category read anew: the keyboard stays on its card, which keeps its place.
    const QModelIndex current = grid_->currentIndex();
    const qint64 keptProduct
        = current.isValid() ? productsModel_->rows().value(current.row()).id : 0;
    productsModel_->setRows(list);
    for (int row = 0; keptProduct != 0 && row < list.size(); ++row) {
        if (list.at(row).id == keptProduct)
            grid_->setCurrentIndex(productsModel_->index(row, 0));
    }
    productsEmpty_->setText(QStringLiteral("Nhóm này chưa có ") + services_.labels().lc(LabelKey::product)
        + QStringLiteral("."));
    productsStack_->setCurrentWidget(list.isEmpty() ? static_cast<QWidget *>(productsEmpty_) : grid_);
    productsBody_->showContent(productsStack_);
    fitGrid();
}

void SalesPage::fitGrid()
{
    // The columns follow the grid's own width only. The view lays cards out in its width less
    // the style's scroll bar extent whether the bar shows or not; measured the same way, a grid
    // growing past its height (or shrinking back) never changes them under a finger.
    const int width = grid_->maximumViewportSize().width()
        - grid_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid_->verticalScrollBar());
    if (width <= 0)
        return;
    // As many columns as fit with cards at most 230 wide, 12 apart.
    const int columns = std::max(1, int(std::ceil(double(width + kCardGap) / (kCardMaxWidth + kCardGap))));
    // A pixel short of the exact share, or the last card of a row wraps onto the next.
    const int cell = (width - 2) / columns;
    const int height = cardCellHeight(grid_->font());
    if (grid_->gridSize() != QSize(cell, height)) {
        grid_->setGridSize(QSize(cell, height));
        // A notch of the wheel (three steps) moves three quarters of a card: a card at the fold
        // comes whole into view, even in the short grid of the small till.
        grid_->verticalScrollBar()->setSingleStep(height / 4);
        grid_->doItemsLayout();
    }
}

bool SalesPage::isSettled() const
{
    const auto loaded = [](const LiveQueryBase *query) { return query && !query->isLoading(); };
    return loaded(openOrders_.get()) && loaded(tables_.get()) && loaded(categories_.get())
        && (!shownCategory_ || loaded(products_.get())) && cart_->isSettled();
}

// ---- Adding a product

void SalesPage::addProduct(const Product &product)
{
    if (options_ && options_->value() && product.categoryId == productsOf_) {
        QList<ProductOption> own;
        for (const ProductOption &option : *options_->value()) {
            if (option.productId == product.id)
                own.append(option);
        }
        // From the event loop, as the store's answer came before: a picker is never opened
        // inside the tap's own event.
        QMetaObject::invokeMethod(
            this, [this, product, own] { chooseAndAdd(product, own); }, Qt::QueuedConnection);
        return;
    }
    const auto menu = reachStore(this, [this] { return services_.stores()->menu(); });
    if (!menu)
        return;
    const qint64 productId = product.id;
    services_.jobs().db(
        this, [menu, productId] { return menu->optionsOf(productId); },
        [this, product](const QList<ProductOption> &options) { chooseAndAdd(product, options); });
}

void SalesPage::chooseAndAdd(const Product &product, const QList<ProductOption> &options)
{
    if (options.isEmpty()) {
        addToOrder(product, std::nullopt);
        return;
    }
    const QPointer<SalesPage> self(this);
    const std::optional<OptionChoice> choice = OptionPickerDialog(product, options, this).ask();
    if (!self || !choice)
        return;
    addToOrder(product, choice->option);
}

void SalesPage::addToOrder(const Product &product, const std::optional<ProductOption> &option)
{
    const auto orders = reachStore(this, [this] { return services_.stores()->orders(); });
    if (!orders)
        return;
    const std::optional<qint64> selected = services_.selectedOrder().value();
    if (selected) {
        const qint64 orderId = *selected;
        cart_->sendChange(
            [orders, orderId, product, option] { orders->addItem(orderId, product, option); });
        return;
    }
    // Taps made before the new take-away order is selected go to that one order: their adds
    // queue behind its opening on the database lane and read its id there.
    if (!opening_) {
        openTakeawayWith(product, option);
        return;
    }
    cart_->sendChange([orders, opening = opening_, product, option] {
        // Nothing to add to when the order could not be opened (its refusal is shown).
        if (*opening)
            orders->addItem(**opening, product, option);
    });
}

void SalesPage::openTakeawayWith(const Product &product, const std::optional<ProductOption> &option)
{
    const auto orders = reachStore(this, [this] { return services_.stores()->orders(); });
    if (!orders)
        return;
    const auto opening = std::make_shared<std::optional<qint64>>();
    opening_ = opening;
    const auto answered = [this, opening] {
        cart_->changeAnswered();
        if (opening_ == opening)
            opening_.reset();
    };
    // The order opens with its first line, so a tap that fails or whose answer is lost leaves
    // no empty order behind. When the answer is lost, the store learns from the host whether
    // the order was made before it answers; the taps that follow wait for that on the lane. An
    // earlier opening whose outcome was not known is settled first: the order it made is
    // chosen, this tap (most likely that one tried again) adding nothing to it.
    cart_->changeSent();
    openOrderAsking(
        this, services_.jobs(),
        [orders, opening, product, option](EarlierOpening earlier) {
            *opening = orders->openTakeawayWith(product, option, earlier);
            return **opening;
        },
        {
            .opened =
                [this, answered](qint64 orderId) {
                    answered();
                    services_.selectedOrder().set(orderId);
                },
            .failed =
                [answered](std::exception_ptr error) {
                    answered();
                    std::rethrow_exception(error); // shown as every refusal is
                },
            .declined = answered,
        });
}

// ---- Layout

void SalesPage::layoutPanes(QSize viewport)
{
    const bool wide = viewport.width() >= kWideFrom;
    ordersPane_->setFixedWidth(wide ? 260 : 200);
    cart_->setFixedWidth(viewport.width() >= kRoomyFrom ? 420 : wide ? 380 : 300);
    row_->setMinimumWidth(viewport.width() < kNarrowFrom ? kNarrowFrom : 0);
    // The row only ever scrolls sideways: it is exactly as tall as the place it has, whatever
    // its panes would like, so the grid and the cart's lines scroll within it and nothing
    // slides under the chips. (Left to itself the area would grow the row to the height its
    // wrapping texts ask for at its width.)
    row_->setFixedHeight(std::max(viewport.height(), 0));
}

bool SalesPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize)
        layoutPanes(scroll_->viewport()->size());
    if (watched == grid_ && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange))
        fitGrid();
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && grid_->currentIndex().isValid()) {
            addProduct(productsModel_->rows().value(grid_->currentIndex().row()));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
