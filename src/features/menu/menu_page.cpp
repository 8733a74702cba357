/*
 * Shows and edits a shop's categories, products and dining tables on one page with two tabs. Each
 * list follows the same path: a live query of the MenuRepository reports a change, settle decides
 * whether there is a value to show, and the rows are rebuilt from it and handed to the list's
 * model. Clicks and keys come back as row numbers, are turned into ids through that model, and
 * start a dialog or a change on the database worker. A change never edits the rows itself; it
 * becomes visible when the query delivers again.
 */
#include "features/menu/menu_page.h"

#include "services/app_services.h"
#include "services/router.h"
#include "services/store_graph.h"
#include "data/repositories/menu_repository.h"
#include "domain/app_exception.h"
#include "domain/money.h"
#include "domain/permission.h"
#include "features/inventory/recipe_dialog.h"
#include "features/menu/menu_dialogs.h"
#include "features/menu/menu_import.h"
#include "features/menu/menu_list.h"
#include "ui/app_icons.h"
#include "ui/async_body.h"
#include "ui/confirm_dialog.h"
#include "ui/modal_windows.h"
#include "ui/page_scaffold.h"
#include "ui/prompt_text.h"
#include "ui/style_roles.h"
#include "ui/theme.h"
#include "ui/wrapped_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kCategoryPane = 300;
// In pixels. It caps the add button's width and is also the base for the room its text gets in
// addButtonWith, so the two change together.
constexpr int kAddButtonMax = 260;

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

QToolButton *iconButton(AppIcon icon, const QString &tooltip, const QString &objectName)
{
    auto *b = new QToolButton;
    b->setObjectName(objectName);
    b->setIcon(appIcon(icon, QColor(scheme::primary)));
    b->setIconSize(QSize(24, 24));
    b->setToolTip(tooltip);
    // The button has no text of its own, so a screen reader needs the tooltip's words as its name.
    b->setAccessibleName(tooltip);
    b->setAutoRaise(true);
    b->setMinimumSize(44, 44);
    return b;
}

QPushButton *addButtonWith(const QString &text, const QString &objectName)
{
    auto *b = new QPushButton;
    b->setObjectName(objectName);
    b->setIcon(appIcon(AppIcon::plus, QColor(scheme::onPrimary)));
    setButtonVariant(b, ButtonVariant::filled);
    // Keeps the Return key from pressing this button when it stands inside a dialog.
    b->setAutoDefault(false);
    b->setMaximumWidth(kAddButtonMax);
    b->setToolTip(text);
    // One line, cut with an ellipsis when the shop's word is long.
    const int room = kAddButtonMax - 64;
    // The room is 260 - 64 = 196 pixels; a shorter text passes unchanged. The tooltip and the
    // accessible name keep the full text, so a cut label can still be read.
    b->setText(b->fontMetrics().elidedText(text, Qt::ElideRight, room));
    b->setAccessibleName(text);
    return b;
}

// The row has no parent yet; the caller's layout gives it one. The title takes the stretch, which
// pushes `action` to the end, and `action` becomes a child of the row.
QWidget *headerRow(const QString &title, QWidget *action)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 8, 8, 8);
    auto *label = new QLabel(title);
    setTextRole(label, TextRole::titleMedium);
    layout->addWidget(label, 1);
    layout->addWidget(action);
    return row;
}

QLabel *centredText(const QString &text, const QString &objectName)
{
    QLabel *label = wrappedLabel(text, TextRole::bodyMedium);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Shows the live query's state in `body`: loading, its error, or `content` once loaded.
template<class T>
bool settle(AsyncBody *body, const LiveQuery<T> &query, QWidget *content)
{
    // On false the caller must return at once: there may be no value yet, and the show methods
    // dereference value() right after a true.
    if (query.isLoading())
        return false;
    // An error takes over the body only when nothing was ever delivered. With an earlier value at
    // hand the list stays on screen and the function goes on to return true.
    if (query.error() && !query.value()) {
        body->showError(errorTextOf(query.error()));
        return false;
    }
    // A live query delivers many times, so the same content is not put in again on each delivery;
    // after an error has been shown, this is what brings the content back.
    if (body->content() != content)
        body->showContent(content);
    return true;
}

} // namespace

// ---- ProductList

ProductList::ProductList(AppServices &services, std::shared_ptr<MenuRepository> store,
    qint64 categoryId, const LabelSet &labels, bool withRecipes, QWidget *parent)
    : QWidget(parent)
    , services_(services)
    , store_(std::move(store))
    , categoryId_(categoryId)
    , labels_(labels)
    , withRecipes_(withRecipes)
    , model_(new MenuListModel)
    , empty_(centredText(QStringLiteral("Nhóm này chưa có ") + labels.lc(LabelKey::product) + u'.',
          QStringLiteral("noProductLabel")))
    , stack_(new QStackedWidget)
    , add_(addButtonWith(labels.addItem(), QStringLiteral("addProductButton")))
    , body_(new AsyncBody)
{
    // list_ is made in the body because it needs both model_ and the buttons, whose number depends
    // on withRecipes_.
    setObjectName(QStringLiteral("productList"));
    // The order of the buttons is a contract with rowAction, which gets only a button's place. A
    // button added or moved here needs the same change in the switch there.
    QList<RowButton> buttons;
    if (withRecipes_) {
        buttons.append({AppIcon::checklist, labels.recipe() + QStringLiteral(" (định lượng ")
                + labels.ingredientLc() + u')'});
    }
    buttons.append({AppIcon::tune, labels.option() + QStringLiteral(" (") + labels.optionHint() + u')'});
    buttons.append({AppIcon::edit, QStringLiteral("Sửa ") + labels.lc(LabelKey::product)});
    buttons.append({AppIcon::trash, QStringLiteral("Xóa ") + labels.lc(LabelKey::product)});
    list_ = makeMenuList(QStringLiteral("productListView"), model_, buttons, false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(headerRow(labels.product(), add_));
    // The stack holds the list and the text for an empty category. It is not added to the layout
    // here: settle puts it into body_ once the query has a value.
    stack_->addWidget(list_);
    stack_->addWidget(empty_);
    layout->addWidget(body_, 1);

    connect(add_, &QPushButton::clicked, this, &ProductList::addProduct);
    // The row is resolved to an id at the moment of the click, since row numbers shift with each
    // delivery. value(row) yields a default row with id 0 when the row is out of range.
    connect(menuDelegateOf(list_), &MenuRowDelegate::buttonClicked, this,
        [this](int row, int button) { rowAction(model_->rows().value(row).id, button); });
    // Return, Enter and F2 edit, Delete removes. False hands any other key back to the list, so
    // that arrow keys and the like keep working.
    onListKeys(list_, [this](int key, int row) {
        const qint64 id = model_->rows().value(row).id;
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2)
            editProduct(id);
        else if (key == Qt::Key_Delete)
            removeProduct(id);
        else
            return false;
        return true;
    });

    // Connect first, then call showProducts once by hand: a query that already holds a value would
    // otherwise stay unseen until its next change.
    products_ = store_->watchProducts(categoryId_);
    connect(products_.get(), &LiveQueryBase::changed, this, &ProductList::showProducts);
    showProducts();
}

// The query, a member, is destroyed before QWidget deletes the child widgets, so it can no longer
// call showProducts when the list and labels go.
ProductList::~ProductList() = default;

bool ProductList::isLoaded() const
{
    // Also true after a failed query, because only the loading state is asked; it does not promise
    // that there are products to read.
    return !products_->isLoading();
}

void ProductList::showProducts()
{
    if (!settle(body_, *products_, stack_))
        return;
    QList<MenuListRow> rows;
    for (const Product &product : *products_->value())
        rows.append({product.id, product.name, Money(product.priceVnd).format()});
    // The rows are passed as a copy on purpose, because the next line still asks whether they are
    // empty. The cast there gives the label and the list view a common type for the conditional.
    model_->setRows(rows);
    stack_->setCurrentWidget(rows.isEmpty() ? static_cast<QWidget *>(empty_) : list_);
}

// Looks the product up in the query's latest value and returns a copy, which stays valid while a
// dialog is open and the query delivers a new list. An id no longer listed, or a query without a
// value, gives nullopt, on which the callers do nothing.
std::optional<Product> ProductList::productOf(qint64 id) const
{
    for (const Product &product : products_->value().value_or(QList<Product>())) {
        if (product.id == id)
            return product;
    }
    return std::nullopt;
}

void ProductList::rowAction(qint64 productId, int button)
{
    // Without the recipe button the places start at options, so they are shifted to the numbering
    // with recipes. A click on the first button, place 0, becomes 1 and opens the options; the
    // trash button, place 2, becomes 3 and falls to the default.
    if (!withRecipes_)
        ++button;
    switch (button) {
    case 0:
        return openRecipe(productId);
    case 1:
        return openOptions(productId);
    case 2:
        return editProduct(productId);
    default:
        return removeProduct(productId);
    }
}

void ProductList::addProduct()
{
    // The job captures the store and the category by value instead of `this`: it runs on the
    // database worker, and this list may be replaced by another category's in the meantime. The
    // nullopt means there is no product to start from.
    askProduct(this, std::nullopt, labels_,
        [store = store_, category = categoryId_](const ProductInput &in) {
            store->addProduct(category, in.name, in.priceVnd);
        },
        services_.jobs());
}

void ProductList::editProduct(qint64 productId)
{
    const std::optional<Product> product = productOf(productId);
    if (!product)
        return;
    // The dialog starts from the copy found above, while the write goes by id alone, so a delivery
    // that arrives during editing does not change which product is written.
    askProduct(
        this, product, labels_,
        [store = store_, productId](const ProductInput &in) {
            store->updateProduct(productId, in.name, in.priceVnd);
        },
        services_.jobs());
}

void ProductList::removeProduct(qint64 productId)
{
    const std::optional<Product> product = productOf(productId);
    if (!product)
        return;
    if (!confirmDialog(this, Yes::actsOnTheWarning,
            QStringLiteral("Xóa ") + labels_.lc(LabelKey::product) + u' '
                + quoted(product->name) + u'?',
            QStringLiteral("Xóa")))
        return;
    // Runs only after a yes. The shared pointer in the job keeps the repository alive until the
    // write is done, and the row stays until the query reports the change.
    runMenuChange(services_.jobs(), this,
        [store = store_, productId] { store->deactivateProduct(productId); });
}

void ProductList::openOptions(qint64 productId)
{
    const std::optional<Product> product = productOf(productId);
    if (!product)
        return;
    ScopedDialog<OptionsDialog> dialog(this, services_, store_, *product, labels_, withRecipes_);
    dialog.exec();
}

void ProductList::openRecipe(qint64 productId)
{
    const std::optional<Product> product = productOf(productId);
    if (!product)
        return;
    showRecipeDialog(this, services_, labels_.recipe() + QStringLiteral(": ") + product->name,
        RecipeTarget {product->id, std::nullopt, product->priceVnd});
}

// ---- MenuTab

MenuTab::MenuTab(AppServices &services, std::shared_ptr<MenuRepository> store,
    const LabelSet &labels, bool withRecipes, QWidget *parent)
    : QWidget(parent)
    , services_(services)
    , store_(std::move(store))
    , labels_(labels)
    , withRecipes_(withRecipes)
    , model_(new MenuListModel)
    , add_(iconButton(AppIcon::plus, QStringLiteral("Thêm nhóm"), QStringLiteral("addCategoryButton")))
    , body_(new AsyncBody)
    , right_(new QStackedWidget)
    , noCategory_(centredText(QStringLiteral("Hãy thêm một ") + labels.categoryLc() + u'.',
          QStringLiteral("noCategoryLabel")))
{
    setObjectName(QStringLiteral("menuTab"));
    // Button 0 renames and button 1 removes; the buttonClicked handler below relies on this order.
    // Unlike the product list, this one is selectable.
    list_ = makeMenuList(QStringLiteral("categoryList"), model_,
        {{AppIcon::edit, QStringLiteral("Đổi tên")}, {AppIcon::trash, QStringLiteral("Xóa nhóm")}},
        true);

    auto *left = new QWidget;
    left->setObjectName(QStringLiteral("categoryPane"));
    left->setFixedWidth(kCategoryPane);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    leftLayout->addWidget(headerRow(labels.category(), add_));
    leftLayout->addWidget(body_, 1);

    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedWidth(1);
    setSurfaceRole(divider, SurfaceRole::divider);

    right_->addWidget(noCategory_);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(left);
    layout->addWidget(divider);
    layout->addWidget(right_, 1);

    connect(add_, &QToolButton::clicked, this, &MenuTab::addCategory);
    auto *delegate = menuDelegateOf(list_);
    // One click can reach select both from here and from currentChanged below; the second call
    // finds the category already selected and returns.
    connect(delegate, &MenuRowDelegate::rowClicked, this,
        [this](int row) { select(model_->rows().value(row).id); });
    connect(delegate, &MenuRowDelegate::buttonClicked, this, [this](int row, int button) {
        const qint64 id = model_->rows().value(row).id;
        if (button == 0)
            renameCategory(id);
        else
            removeCategory(id);
    });
    // Covers the arrow keys. An invalid index, as when the list loses its rows, is ignored so that
    // selected_ survives for showCategories to look up again. The connection belongs to the
    // present selection model; setting another model on the view would replace it.
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex &current) {
            if (current.isValid())
                select(model_->rows().value(current.row()).id);
        });
    onListKeys(list_, [this](int key, int row) {
        const qint64 id = model_->rows().value(row).id;
        if (key == Qt::Key_F2)
            renameCategory(id);
        else if (key == Qt::Key_Delete)
            removeCategory(id);
        else
            return false;
        return true;
    });

    categories_ = store_->watchCategories();
    connect(categories_.get(), &LiveQueryBase::changed, this, &MenuTab::showCategories);
    showCategories();
}

MenuTab::~MenuTab() = default;

bool MenuTab::isLoaded() const
{
    return !categories_->isLoading();
}

void MenuTab::showCategories()
{
    // The list itself is the content here, with no stack around it: the text for having no
    // category is shown on the right, by showSelection.
    if (!settle(body_, *categories_, list_))
        return;
    QList<MenuListRow> rows;
    for (const Category &category : *categories_->value())
        rows.append({category.id, category.name, {}});
    // The new rows must be in the model before the check below, because rowOf searches the model.
    // With 5 selected and rows 3, 5, 8, the selection stays 5; once 5 is gone, rowOf gives -1 and
    // 3 is taken.
    model_->setRows(rows);
    // The remembered category while it is listed, else the first one, else none.
    if (!selected_ || model_->rowOf(*selected_) < 0)
        selected_ = rows.isEmpty() ? std::nullopt : std::optional<qint64>(rows.first().id);
    showSelection();
}

// Ignores an id that is not listed, such as the 0 of a row out of range, and a repeated selection,
// so selected_ always names a row of the model at the time it is set.
void MenuTab::select(qint64 categoryId)
{
    if (model_->rowOf(categoryId) < 0 || selected_ == categoryId)
        return;
    selected_ = categoryId;
    showSelection();
}

// Brings the list's highlight and the right side into line with selected_. It runs after each
// delivery as well as after each selection, so it must do nothing costly when the category is the
// same. Afterwards products_ is null exactly when there is no selection.
void MenuTab::showSelection()
{
    const int row = selected_ ? model_->rowOf(*selected_) : -1;
    if (row >= 0) {
        const QModelIndex index = model_->index(row);
        // Moving the current row would emit currentChanged and lead back into select; the blocker
        // holds the selection model's signals until the end of this block.
        const QSignalBlocker blocker(list_->selectionModel());
        list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }
    if (!selected_) {
        if (products_) {
            // deleteLater leaves the old list alive until control returns to the event loop; the
            // pointer is cleared at once so that productList() no longer hands it out.
            products_->deleteLater();
            products_ = nullptr;
        }
        right_->setCurrentWidget(noCategory_);
        return;
    }
    // A delivery that only renames or adds categories ends here, so the product list keeps its
    // query, its scroll position and any dialog it has open.
    if (products_ && products_->categoryId() == *selected_)
        return;
    // Each category gets a fresh ProductList with its own query, as a list is bound to its
    // category for life. The old one remains a page of the stack until it is deleted, but is no
    // longer the current page.
    if (products_)
        products_->deleteLater();
    products_ = new ProductList(services_, store_, *selected_, labels_, withRecipes_);
    right_->addWidget(products_);
    right_->setCurrentWidget(products_);
}

// The name comes from the rows on display. An id that is not listed gives an empty string, with
// which the rename prompt then starts.
QString MenuTab::nameOf(qint64 categoryId) const
{
    const int row = model_->rowOf(categoryId);
    return row < 0 ? QString() : model_->rows()[row].title;
}

void MenuTab::addCategory()
{
    // The new category is not selected by this; showCategories keeps the present selection and
    // turns to the first row only when there was none.
    promptText(this, QStringLiteral("Tên nhóm"), QStringLiteral("Thêm ") + labels_.categoryLc(),
        QString(), services_.jobs(), [store = store_](const QString &name) { store->addCategory(name); },
        menuFailureText);
}

void MenuTab::renameCategory(qint64 categoryId)
{
    promptText(this, QStringLiteral("Tên nhóm"), QStringLiteral("Đổi tên nhóm"), nameOf(categoryId),
        services_.jobs(), [store = store_, categoryId](const QString &name) { store->renameCategory(categoryId, name); },
        menuFailureText);
}

void MenuTab::removeCategory(qint64 categoryId)
{
    if (!confirmDialog(this, Yes::actsOnTheWarning,
            QStringLiteral("Xóa nhóm ") + quoted(nameOf(categoryId))
                + QStringLiteral(" và các ") + labels_.lc(LabelKey::product)
                + QStringLiteral(" trong nhóm? (Lịch sử đơn vẫn được giữ.)"),
            QStringLiteral("Xóa")))
        return;
    // If the removed category was the selected one, the next delivery no longer lists it and
    // showCategories moves the selection to the first that is left.
    runMenuChange(services_.jobs(), this,
        [store = store_, categoryId] { store->deactivateCategory(categoryId); });
}

// ---- TablesTab

TablesTab::TablesTab(const Jobs &jobs, std::shared_ptr<MenuRepository> store,
    const LabelSet &labels, QWidget *parent)
    : QWidget(parent)
    , jobs_(jobs)
    , store_(std::move(store))
    , labels_(labels)
    , model_(new MenuListModel)
    , empty_(centredText(QStringLiteral("Chưa có ") + labels.tableLc()
              + QStringLiteral(". Có thể bán mang đi không cần ") + labels.tableLc() + u'.',
          QStringLiteral("noTableLabel")))
    , stack_(new QStackedWidget)
    , add_(addButtonWith(
          QStringLiteral("Thêm ") + labels.tableLc(), QStringLiteral("addTableButton")))
    , body_(new AsyncBody)
{
    setObjectName(QStringLiteral("tablesTab"));
    // Rows cannot be selected, as there is nothing to show beside them; the tab listens to the
    // buttons and keys only. Place 0 renames and place 1 removes.
    list_ = makeMenuList(QStringLiteral("tableList"), model_,
        {{AppIcon::edit, QStringLiteral("Đổi tên")},
            {AppIcon::trash, QStringLiteral("Xóa ") + labels.tableLc()}},
        false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(headerRow(labels.table(), add_));
    stack_->addWidget(list_);
    stack_->addWidget(empty_);
    layout->addWidget(body_, 1);

    connect(add_, &QPushButton::clicked, this, &TablesTab::addTable);
    connect(menuDelegateOf(list_), &MenuRowDelegate::buttonClicked, this, [this](int row, int button) {
        const qint64 id = model_->rows().value(row).id;
        if (button == 0)
            renameTable(id);
        else
            removeTable(id);
    });
    onListKeys(list_, [this](int key, int row) {
        const qint64 id = model_->rows().value(row).id;
        if (key == Qt::Key_F2 || key == Qt::Key_Return || key == Qt::Key_Enter)
            renameTable(id);
        else if (key == Qt::Key_Delete)
            removeTable(id);
        else
            return false;
        return true;
    });

    // As in the other lists, the handler is connected before the first call, which shows whatever
    // state the query has already reached.
    tables_ = store_->watchTables();
    connect(tables_.get(), &LiveQueryBase::changed, this, &TablesTab::showTables);
    showTables();
}

TablesTab::~TablesTab() = default;

bool TablesTab::isLoaded() const
{
    return !tables_->isLoading();
}

void TablesTab::showTables()
{
    if (!settle(body_, *tables_, stack_))
        return;
    QList<MenuListRow> rows;
    for (const DiningTable &table : *tables_->value())
        rows.append({table.id, table.label, {}});
    model_->setRows(rows);
    // The empty text replaces the list only for a delivered but empty result; loading and errors
    // are handled by settle before this point.
    stack_->setCurrentWidget(rows.isEmpty() ? static_cast<QWidget *>(empty_) : list_);
}

QString TablesTab::labelOf(qint64 tableId) const
{
    const int row = model_->rowOf(tableId);
    return row < 0 ? QString() : model_->rows()[row].title;
}

void TablesTab::addTable()
{
    promptText(this,
        QStringLiteral("Tên ") + labels_.tableLc() + QStringLiteral(" (vd. ") + labels_.tableExample() + u')',
        QStringLiteral("Thêm ") + labels_.tableLc(), QString(),
        jobs_, [store = store_](const QString &label) { store->addTable(label); }, menuFailureText);
}

void TablesTab::renameTable(qint64 tableId)
{
    promptText(this, QStringLiteral("Tên ") + labels_.tableLc(),
        QStringLiteral("Đổi tên ") + labels_.tableLc(), labelOf(tableId),
        jobs_, [store = store_, tableId](const QString &label) { store->renameTable(tableId, label); },
        menuFailureText);
}

void TablesTab::removeTable(qint64 tableId)
{
    if (!confirmDialog(this, Yes::actsOnTheWarning,
            QStringLiteral("Xóa ") + quoted(labelOf(tableId)) + u'?', QStringLiteral("Xóa")))
        return;
    // The question above names the table by its label, but the change goes by id, so a rename
    // arriving in between does not redirect it.
    runMenuChange(jobs_, this, [store = store_, tableId] { store->deactivateTable(tableId); });
}

// ---- MenuPage

MenuPage::MenuPage(AppServices &services, Router &router, QWidget *parent)
    : QWidget(parent)
    , services_(services)
    , scaffold_(new PageScaffold(services.labels().menu(), &router))
    , import_(new QToolButton)
{
    setObjectName(QStringLiteral("menuPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scaffold_);
    import_->setObjectName(QStringLiteral("menuImportButton"));
    import_->setIcon(appIcon(AppIcon::upload, QColor(scheme::onSurface)));
    import_->setIconSize(QSize(24, 24));
    import_->setMinimumSize(44, 44);
    import_->setAutoRaise(true);
    connect(import_, &QToolButton::clicked, this, [this] { importMenuFromExcel(this, services_); });
    scaffold_->addAction(import_);
    // The scaffold and the import button are made once and kept; build renews only their texts and
    // the tabs, so it can run again on each change of labels.
    connect(&services_, &AppServices::labelsChanged, this, &MenuPage::build);
    build();
}

void MenuPage::build()
{
    const LabelSet labels = services_.labels();
    scaffold_->setTitle(labels.menu());
    const QString importText = QStringLiteral("Nạp ") + labels.menu().toLower() + QStringLiteral(" từ Excel");
    import_->setToolTip(importText);
    import_->setAccessibleName(importText);

    const std::shared_ptr<MenuRepository> store = services_.stores()->menu();
    const std::optional<StaffUser> user = services_.session().user();
    // With no signed-in user the role is nullopt, and roleCan decides on that. The answer is fixed
    // into the new MenuTab, which passes it on to each ProductList.
    const bool withRecipes
        = roleCan(user ? std::optional<StaffRole>(user->role) : std::nullopt, Permission::manageInventory);
    // Read before tabs_ is replaced below, so the open tab survives a rebuild: with the tables
    // open the index is 1, and the new widget opens on 1 too. The first build has no tabs and
    // starts at 0.
    const int tab = tabs_ ? tabs_->currentIndex() : 0;
    auto *tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("menuTabs"));
    tabs->setDocumentMode(true);
    // Both tabs get their own copy of the labels and share one repository. They never update their
    // words themselves, which is why a change of labels needs new tabs.
    menuTab_ = new MenuTab(services_, store, labels, withRecipes);
    tablesTab_ = new TablesTab(services_.jobs(), store, labels);
    tabs->addTab(menuTab_, labels.product());
    tabs->addTab(tablesTab_, labels.table());
    tabs->setCurrentIndex(tab);
    tabs_ = tabs;
    scaffold_->setBody(tabs);
}
