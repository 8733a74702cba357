/*
 * Builds the stock screen, with one tab for the ingredients and one for the history, and runs the
 * flows a person starts from it. InventoryWatch holds the loaded data; its signals lead to
 * showCard and showList, which read the watch again and refill the widgets. Actions go the other
 * way: a button or the row menu opens a dialog or starts a job that writes through the watch's
 * store, and these flows do not touch the list themselves. The build methods create the widgets
 * that the show methods fill, so they have to run first.
 */
#include "features/inventory/inventory_page.h"

#include "services/app_services.h"
#include "ui/page_scaffold.h"
#include "services/router.h"
#include "services/paths.h"
#include "ui/theme.h"
#include "data/repositories/inventory_repository.h"
#include "domain/date_texts.h"
#include "domain/money.h"
#include "features/inventory/ingredient_dialogs.h"
#include "ui/app_icons.h"
#include "features/inventory/inventory_models.h"
#include "features/inventory/inventory_watch.h"
#include "features/inventory/pick_date.h"
#include "features/inventory/stock_dialogs.h"
#include "features/inventory/stock_history_tab.h"
#include "features/inventory/stock_tile_delegate.h"
#include "ui/async_body.h"
#include "ui/flow_layout.h"
#include "ui/modal_windows.h"
#include "ui/notice_host.h"
#include "ui/row_list.h"
#include "ui/jobs.h"
#include "ui/style_roles.h"
#include "ui/wrapped_label.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QPushButton *button(const QString &text, ButtonVariant variant, AppIcon icon)
{
    // Created without a parent; the layout that takes the button gives it one.
    auto *b = new QPushButton(text);
    b->setAutoDefault(false);
    setButtonVariant(b, variant);
    // The icon needs the colour that stands out on the button's fill: onPrimary on a filled
    // button, primary on the other variants.
    b->setIcon(appIcon(
        icon, QColor(variant == ButtonVariant::filled ? scheme::onPrimary : scheme::primary)));
    return b;
}

} // namespace

InventoryPage::InventoryPage(AppServices &services, Router &router, QWidget *parent)
    : QWidget(parent)
    , services_(services)
    , router_(router)
{
    setObjectName(QStringLiteral("inventoryPage"));
    auto *scaffold = PageScaffold::filling(this, QStringLiteral("Kho"), &router);
    auto *count = button(QStringLiteral("Kiểm kê"), ButtonVariant::text, AppIcon::checklist);
    count->setObjectName(QStringLiteral("stockCountButton"));
    connect(count, &QPushButton::clicked, this, [this] { router_.push(paths::stockCount); });
    scaffold->addAction(count);

    // The watch comes before the tabs because the history tab takes a reference to it, and
    // showCard and showList below read from it.
    watch_ = new InventoryWatch(services_, this);
    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("inventoryTabs"));
    tabs_->setDocumentMode(true);
    tabs_->addTab(buildStockTab(), QStringLiteral("Tồn kho"));
    history_ = new StockHistoryTab(*watch_, services_);
    tabs_->addTab(history_, QStringLiteral("Lịch sử kho"));
    scaffold->setBody(tabs_);

    // Connected once the tabs are built, since both slots use widgets that buildStockTab creates.
    connect(watch_, &InventoryWatch::ingredientsChanged, this, &InventoryPage::showList);
    connect(watch_, &InventoryWatch::startDateChanged, this, &InventoryPage::showCard);
    // Both are called once by hand, so the page shows the present state of the queries without
    // waiting for the first signal.
    showCard();
    showList();
}

// ---- Building

QWidget *InventoryPage::buildStockTab()
{
    // One scrolling column with the list as tall as its rows: the card, the buttons and the
    // search scroll away above the ingredients, which then have the tab's whole height, even
    // on a small till screen.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("stockTabScroll"));
    // Lets the column follow the width of the viewport; with the horizontal bar switched off,
    // content that is too wide could not be scrolled to.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No Tab stop that shows nothing: the tab's controls take the focus, the area follows.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *tab = new QWidget;
    auto *column = new QVBoxLayout(tab);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(12);
    column->addWidget(buildCard());
    column->addWidget(buildButtons());
    column->addWidget(buildSearch());
    column->addWidget(buildList());
    // Takes up the spare height, so a short list leaves the card and buttons at the top instead of
    // spreading them out.
    column->addStretch(1);
    scroll->setWidget(tab);
    return scroll;
}

QWidget *InventoryPage::buildCard()
{
    // The card is built without texts and hidden; showCard fills it and decides whether it
    // appears.
    card_ = new QFrame;
    card_->setObjectName(QStringLiteral("trackingCard"));
    auto *row = new QHBoxLayout(card_);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(16);
    cardIcon_ = new QLabel;
    row->addWidget(cardIcon_, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    cardTitle_ = wrappedLabel(QString(), TextRole::titleMedium);
    cardText_ = wrappedLabel(QString(), TextRole::bodySmall);
    texts->addWidget(cardTitle_);
    texts->addWidget(cardText_);
    row->addLayout(texts, 1);
    startButton_ = button(QStringLiteral("Bật theo dõi"), ButtonVariant::filled, AppIcon::checklist);
    // The helper above sets an icon on whatever it makes, so it is cleared again for this button.
    startButton_->setIcon(QIcon());
    connect(startButton_, &QPushButton::clicked, this, &InventoryPage::startTracking);
    row->addWidget(startButton_, 0, Qt::AlignVCenter);
    card_->hide();
    return card_;
}

QWidget *InventoryPage::buildButtons()
{
    auto *buttons = new QWidget;
    auto *flow = new FlowLayout(buttons, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    auto *receive = button(QStringLiteral("Nhập kho"), ButtonVariant::filled, AppIcon::addBox);
    auto *writeOff
        = button(QStringLiteral("Hủy kho / dùng nội bộ"), ButtonVariant::outlined, AppIcon::sweep);
    auto *add = button(services_.labels().ingredient() + QStringLiteral(" mới"),
        ButtonVariant::outlined, AppIcon::plus);
    auto *opening = button(QStringLiteral("Khai tồn đầu"), ButtonVariant::outlined, AppIcon::box);
    receive->setObjectName(QStringLiteral("receiveButton"));
    writeOff->setObjectName(QStringLiteral("writeOffButton"));
    add->setObjectName(QStringLiteral("newIngredientButton"));
    opening->setObjectName(QStringLiteral("openingButton"));
    // The first argument is the ingredient the dialog is fixed to, and nullopt leaves the choice
    // open. The second selects the opening stock, which is how this button and "Khai tồn đầu"
    // share one flow.
    connect(receive, &QPushButton::clicked, this, [this] { openReceive(std::nullopt, false); });
    connect(writeOff, &QPushButton::clicked, this, [this] { openWriteOff(std::nullopt); });
    connect(add, &QPushButton::clicked, this, &InventoryPage::newIngredient);
    connect(opening, &QPushButton::clicked, this, [this] { openReceive(std::nullopt, true); });
    for (QPushButton *b : {receive, writeOff, add, opening})
        flow->addWidget(b);
    return buttons;
}

QWidget *InventoryPage::buildSearch()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("ingredientSearch"));
    search_->setPlaceholderText(QStringLiteral("Tìm ") + services_.labels().ingredientLc());
    // Copied from the placeholder, so it has to come after that line. It gives screen readers a
    // name for a field that has no text label.
    search_->setAccessibleName(search_->placeholderText());
    search_->setClearButtonEnabled(true);
    // Each change of the text runs the whole of showList, the same path that new data takes, so
    // filter and data cannot drift apart.
    connect(search_, &QLineEdit::textChanged, this, &InventoryPage::showList);
    auto *icon = new QLabel;
    icon->setPixmap(appIconPixmap(AppIcon::search, 24, QColor(scheme::onSurfaceVariant)));
    layout->addWidget(icon);
    layout->addWidget(search_, 1);
    showHidden_ = new QPushButton(QStringLiteral("Hiện cả đã ẩn"));
    showHidden_->setObjectName(QStringLiteral("showHiddenChip"));
    showHidden_->setCheckable(true);
    showHidden_->setAutoDefault(false);
    setButtonVariant(showHidden_, ButtonVariant::chip);
    connect(showHidden_, &QPushButton::toggled, this, &InventoryPage::showList);
    layout->addWidget(showHidden_);
    return row;
}

QWidget *InventoryPage::buildList()
{
    // The page owns the model, because setModel does not take ownership.
    model_ = new IngredientListModel(this);
    list_ = new FullHeightList;
    setUpTileList(list_, QStringLiteral("ingredientList"));
    list_->setModel(model_);
    // The cast is unchecked and relies on setUpTileList having installed a StockTileDelegate, so
    // it must stay after that call.
    auto *delegate = static_cast<StockTileDelegate *>(list_->itemDelegate());
    // The action button, a click on the row and the keyboard all lead to the same menu.
    connect(delegate, &StockTileDelegate::actionClicked, this, &InventoryPage::openRowMenu);
    connect(delegate, &StockTileDelegate::rowClicked, this, &InventoryPage::openRowMenu);
    openRowsByKeyboard(list_, [this](const QModelIndex &index) { openRowMenu(index); });

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    total_ = wrappedLabel(QString(), TextRole::title);
    total_->setObjectName(QStringLiteral("stockValueTotal"));
    column->addWidget(total_);
    empty_ = new QLabel;
    empty_->setObjectName(QStringLiteral("ingredientsEmpty"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    // Holds the list and the empty text, of which one shows at a time. showList reaches this stack
    // through the parent of list_, so the list has to remain a direct page of it.
    auto *stack = new QStackedWidget;
    stack->addWidget(list_);
    stack->addWidget(empty_);
    column->addWidget(stack);
    body_ = new AsyncBody;
    // The content is handed over before the loading state is shown, so that showList can later
    // bring it back through body_->content().
    body_->showContent(content);
    body_->showLoading();
    return body_;
}

// ---- Showing

void InventoryPage::showCard()
{
    const LiveQuery<std::optional<QString>> &start = watch_->startDate();
    // While it loads or when it failed, nothing stands in its place.
    if (start.isLoading() || start.error() || !start.value()) {
        card_->hide();
        return;
    }
    const LabelSet words = services_.labels();
    const std::optional<QString> date = *start.value();
    // Both branches set the surface, icon, title, text and button, because the card can change
    // from one state to the other while the page is open. Leaving one out would keep it from the
    // former state.
    if (!date) {
        setSurfaceRole(card_, SurfaceRole::tonalCard);
        cardIcon_->setPixmap(appIconPixmap(AppIcon::info, 24, QColor(scheme::onSecondaryContainer)));
        cardTitle_->setText(QStringLiteral("Chưa bật theo dõi kho"));
        cardText_->setText(QStringLiteral("Khi bật, mỗi đơn thanh toán từ ngày bắt đầu sẽ tự trừ ")
            + words.ingredientLc() + QStringLiteral(" theo ") + words.recipeLc() + u' '
            + words.lc(LabelKey::product) + QStringLiteral(". Hãy khai tồn đầu các ")
            + words.ingredientLc() + QStringLiteral(" trước."));
        startButton_->show();
    } else {
        setSurfaceRole(card_, SurfaceRole::card);
        cardIcon_->setPixmap(appIconPixmap(AppIcon::checkCircle, 24, QColor(scheme::primary)));
        cardTitle_->setText(QStringLiteral("Đang theo dõi kho từ ")
            + dmy(QDate::fromString(*date, Qt::ISODate)));
        cardText_->setText(QStringLiteral("Bán hàng tự trừ ") + words.ingredientLc()
            + QStringLiteral(" theo ") + words.recipeLc() + QStringLiteral(". ") + words.product()
            + QStringLiteral(" chưa có ") + words.recipeLc() + QStringLiteral(" bị bỏ qua."));
        startButton_->hide();
    }
    card_->show();
}

void InventoryPage::showList()
{
    const LiveQuery<QList<Ingredient>> &ingredients = watch_->ingredients();
    // The error and loading cases return before the model is touched, so the rows listed earlier
    // stay in it. An error is tested first and wins over loading.
    if (ingredients.error()) {
        body_->showError(errorTextOf(ingredients.error()));
        return;
    }
    if (ingredients.isLoading()) {
        body_->showLoading();
        return;
    }
    // Blanks around the text are dropped and both sides are lowercased: " Sữa " finds "sữa tươi".
    // Text of blanks alone counts as no filter.
    const QString query = search_->text().trimmed().toLower();
    const bool withHidden = showHidden_->isChecked();
    QList<Ingredient> listed;
    qint64 total = 0;
    for (const Ingredient &row : watch_->ingredientList()) {
        // The total covers all active ingredients, whatever the search lists. With active rows
        // worth 100000 and 50000 and a hidden one worth 20000, it is 150000, even if the search
        // leaves one row or hidden rows are shown.
        if (row.isActive)
            total += row.stockValueVnd;
        // A row must pass both tests: be active, unless hidden ones are asked for, and contain the
        // search text, unless that is empty.
        if ((withHidden || row.isActive) && (query.isEmpty() || row.name.toLower().contains(query)))
            listed.append(row);
    }
    model_->setRows(listed);
    const LabelSet words = services_.labels();
    total_->setText(QStringLiteral("Giá trị tồn kho: ") + money(total));
    total_->setVisible(!listed.isEmpty());
    empty_->setText(QStringLiteral("Chưa có ") + words.ingredientLc() + QStringLiteral(". Bấm \"")
        + words.ingredient() + QStringLiteral(" mới\"."));
    // QStackedWidget is the parent of its pages, which is what this unchecked cast relies on.
    // Wrapping the list in another widget would break it.
    auto *stack = static_cast<QStackedWidget *>(list_->parentWidget());
    // One side is cast to QWidget because the two pointer types have no common type the
    // conditional could pick by itself.
    stack->setCurrentWidget(listed.isEmpty() ? static_cast<QWidget *>(empty_) : list_);
    // Brings the content back in place of a loading or error view shown earlier.
    body_->showContent(body_->content());
}

// ---- Row menu

QList<std::pair<QString, IngredientAction>> InventoryPage::actionsFor(const Ingredient &row) const
{
    const QString word = services_.labels().ingredientLc();
    QList<std::pair<QString, IngredientAction>> entries;
    // A hidden ingredient can be neither received nor written off. An active row gets five
    // entries, a hidden one three, the last of which shows it again.
    if (row.isActive) {
        entries.append({QStringLiteral("Nhập kho"), IngredientAction::receive});
        entries.append({QStringLiteral("Hủy kho / dùng nội bộ"), IngredientAction::waste});
    }
    entries.append({QStringLiteral("Sửa tên / ngưỡng tồn"), IngredientAction::edit});
    entries.append({QStringLiteral("Quy cách nhập"), IngredientAction::packs});
    entries.append({(row.isActive ? QStringLiteral("Ẩn ") : QStringLiteral("Hiện ")) + word,
        IngredientAction::toggle});
    return entries;
}

void InventoryPage::openRowMenu(const QModelIndex &index)
{
    // The row is checked against the model's present list, since the index is used to read from it
    // directly.
    if (!index.isValid() || index.row() >= model_->rows().size())
        return;
    // A copy, not a reference: setRows may replace the list while the menu is open, and the chosen
    // action still needs the row it was opened for.
    const Ingredient row = model_->rows().at(index.row());
    auto *menu = new QMenu(this);
    // popup() returns at once, so the menu cannot be a local object; it deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const auto &[text, action] : actionsFor(row)) {
        // Queued: the flow must not start while the menu still delivers its signal, since the
        // list may be replaced meanwhile.
        connect(menu->addAction(text), &QAction::triggered, this, [this, row, action = action] {
            // The page is the context object of the queued call, so the call is dropped if the
            // page is destroyed before it runs.
            QMetaObject::invokeMethod(
                this, [this, row, action] { runAction(row, action); }, Qt::QueuedConnection);
        });
    }
    // visualRect gives viewport coordinates, so the viewport, not the list, maps them to the
    // screen. The menu opens at the left edge of the action button and halfway down the row, also
    // when a row click or the keyboard opened it.
    const QRect rect = list_->visualRect(index);
    menu->popup(list_->viewport()->mapToGlobal(
        QPoint(StockTileDelegate::actionRect(rect).left(), rect.center().y())));
}

void InventoryPage::runAction(const Ingredient &row, IngredientAction action)
{
    switch (action) {
    // From the row menu the ingredient is passed on as the fixed one, while the buttons above the
    // list pass nullopt.
    case IngredientAction::receive:
        return openReceive(row, false);
    case IngredientAction::waste:
        return openWriteOff(row);
    case IngredientAction::edit:
        return editIngredient(row);
    case IngredientAction::packs:
        return showPacksDialog(this, services_.jobs(), row, watch_->store());
    case IngredientAction::toggle:
        return toggleIngredient(row);
    }
}

// ---- Flows

void InventoryPage::startTracking()
{
    // Today comes from the services' clock, the same one the receive dialog gets, and not straight
    // from the system.
    const QDate today = services_.clock()().date();
    const std::optional<QDate> day = pickDate(
        this, QStringLiteral("Ngày bắt đầu theo dõi kho"), today, QDate(2020, 1, 1), today);
    // No day means the choice was cancelled, and nothing is written.
    if (!day)
        return;
    // The job captures the store and the start time, not the page. startOfDay gives the first
    // moment of the chosen day in local time. The card is not updated here; it changes when the
    // watch reports startDateChanged.
    services_.jobs().db(this, [store = watch_->store(), start = day->startOfDay()] {
        store->setStartDate(start);
    });
}

// The stock dialogs choose among the loaded ingredients. Until the list has loaded, or when
// its read failed, an empty list says nothing about the shop's ingredients: the person is told
// which of the two it is, never that there are none.
bool InventoryPage::ingredientListReady()
{
    const LiveQuery<QList<Ingredient>> &ingredients = watch_->ingredients();
    const QString list = QStringLiteral("danh sách ") + services_.labels().ingredientLc();
    // Loading is tested first, so a query that is being read gets the request to wait rather than
    // an error.
    if (ingredients.isLoading()) {
        showNotice(this,
            QStringLiteral("Đang tải ") + list + QStringLiteral(", vui lòng thử lại sau giây lát."));
        return false;
    }
    if (ingredients.error()) {
        showErrorNotice(this,
            QStringLiteral("Không tải được ") + list + QStringLiteral(". Lỗi: ")
                + errorTextOf(ingredients.error()));
        return false;
    }
    return true;
}

void InventoryPage::openReceive(const std::optional<Ingredient> &fixed, bool opening)
{
    // This check has to precede the empty test below; otherwise a list that is still loading would
    // bring up the advice to add an ingredient.
    if (!ingredientListReady())
        return;
    const QList<Ingredient> active = watch_->activeIngredients();
    if (active.isEmpty()) {
        showNotice(this,
            QStringLiteral("Hãy thêm ") + services_.labels().ingredientLc() + QStringLiteral(" trước."));
        return;
    }
    // The dialog gets the active ingredients as they are now. exec() runs its own event loop, so
    // this method stays on the stack until the dialog closes, and what fixed refers to lives that
    // long as well.
    ScopedDialog<ReceiveDialog> dialog(this, services_.jobs(), active, watch_->store(), fixed,
        opening, services_.labels(), services_.clock());
    dialog.exec();
}

void InventoryPage::openWriteOff(const std::optional<Ingredient> &fixed)
{
    if (!ingredientListReady())
        return;
    // Hidden ingredients are left out of the choice, in line with the row menu, which does not
    // offer them a write-off.
    const QList<Ingredient> active = watch_->activeIngredients();
    if (active.isEmpty())
        return;
    ScopedDialog<WriteOffDialog> dialog(
        this, services_.jobs(), active, watch_->store(), fixed, services_.labels());
    dialog.exec();
}

void InventoryPage::newIngredient()
{
    // nullopt asks for a new ingredient, where editIngredient passes the existing row. The write
    // is handed over as a callback that holds the store and not the page.
    askIngredient(this, std::nullopt, services_.labels(),
        [store = watch_->store()](const IngredientInput &input) {
            store->addIngredient(input.name, input.unit, input.minStock);
        },
        services_.jobs());
}

void InventoryPage::editIngredient(const Ingredient &row)
{
    // The unit is fixed once the ingredient exists: it is never sent.
    askIngredient(this, row, services_.labels(),
        [store = watch_->store(), id = row.id](const IngredientInput &input) {
            // The id was copied when the dialog was asked for, so the update goes to that
            // ingredient even if the list has been replaced since.
            store->updateIngredient(id, input.minStock, input.name);
        },
        services_.jobs());
}

void InventoryPage::toggleIngredient(const Ingredient &row)
{
    // The new state is worked out from the row as it was when the menu opened and sent as a fixed
    // value: an active row sends false. Running the job twice would therefore give the same
    // result, not flip it back.
    services_.jobs().db(this, [store = watch_->store(), id = row.id, active = !row.isActive] {
        store->setIngredientActive(id, active);
    });
}
