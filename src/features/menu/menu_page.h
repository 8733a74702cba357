#pragma once

#include "data/db/live_query.h"
#include "data/db/tables/table_classes.h"
#include "domain/label_set.h"
#include "ui/jobs.h"

#include <QWidget>

#include <memory>
#include <optional>

class AppServices;
class AsyncBody;
class MenuListModel;
class MenuRepository;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class Router;

// The products of one category, live, with the add button and, on each row, the recipe
// (with manageInventory), options, edit and remove buttons.
class ProductList : public QWidget
{
    Q_OBJECT

public:
    ProductList(AppServices &services, std::shared_ptr<MenuRepository> store, qint64 categoryId,
        const LabelSet &labels, bool withRecipes, QWidget *parent = nullptr);
    ~ProductList() override;

    qint64 categoryId() const { return categoryId_; }
    MenuListModel *model() const { return model_; }
    QListView *list() const { return list_; }
    QLabel *emptyLabel() const { return empty_; }
    QPushButton *addProductButton() const { return add_; }
    AsyncBody *body() const { return body_; }
    bool isLoaded() const;

    // The flows of the buttons; every write goes through the database worker.
    void addProduct();
    void editProduct(qint64 productId);
    void removeProduct(qint64 productId);
    void openOptions(qint64 productId);
    void openRecipe(qint64 productId);

private:
    std::optional<Product> productOf(qint64 id) const;
    void showProducts();
    void rowAction(qint64 productId, int button);

    AppServices &services_;
    std::shared_ptr<MenuRepository> store_;
    qint64 categoryId_;
    LabelSet labels_;
    bool withRecipes_;
    std::unique_ptr<LiveQuery<QList<Product>>> products_;
    MenuListModel *model_;
    QListView *list_;
    QLabel *empty_;
    QStackedWidget *stack_;
    QPushButton *add_;
    AsyncBody *body_;
};

// The categories on the left, 300 wide, and the products of the selected one on the right.
// The selection is kept while its category is listed, else it falls back to the first.
class MenuTab : public QWidget
{
    Q_OBJECT

public:
    MenuTab(AppServices &services, std::shared_ptr<MenuRepository> store, const LabelSet &labels,
        bool withRecipes, QWidget *parent = nullptr);
    ~MenuTab() override;

    MenuListModel *model() const { return model_; }
    QListView *list() const { return list_; }
    QToolButton *addCategoryButton() const { return add_; }
    QLabel *noCategoryLabel() const { return noCategory_; }
    // The product list shown, or null with no category.
    ProductList *productList() const { return products_; }
    std::optional<qint64> selectedId() const { return selected_; }
    bool isLoaded() const;

    void select(qint64 categoryId);
    void addCategory();
    void renameCategory(qint64 categoryId);
    void removeCategory(qint64 categoryId);

private:
    void showCategories();
    void showSelection();
    QString nameOf(qint64 categoryId) const;

    AppServices &services_;
    std::shared_ptr<MenuRepository> store_;
    LabelSet labels_;
    bool withRecipes_;
    std::unique_ptr<LiveQuery<QList<Category>>> categories_;
    std::optional<qint64> selected_;
    MenuListModel *model_;
    QListView *list_;
    QToolButton *add_;
    AsyncBody *body_;
    QStackedWidget *right_;
    QLabel *noCategory_;
    ProductList *products_ = nullptr;
};

// The dining tables, live: add (a removed table's label brings it back), rename, remove.
class TablesTab : public QWidget
{
    Q_OBJECT

public:
    TablesTab(const Jobs &jobs, std::shared_ptr<MenuRepository> store, const LabelSet &labels,
        QWidget *parent = nullptr);
    ~TablesTab() override;

    MenuListModel *model() const { return model_; }
    QListView *list() const { return list_; }
    QLabel *emptyLabel() const { return empty_; }
    QPushButton *addTableButton() const { return add_; }
    bool isLoaded() const;

    void addTable();
    void renameTable(qint64 tableId);
    void removeTable(qint64 tableId);

private:
    void showTables();
    QString labelOf(qint64 tableId) const;

    Jobs jobs_;
    std::shared_ptr<MenuRepository> store_;
    LabelSet labels_;
    std::unique_ptr<LiveQuery<QList<DiningTable>>> tables_;
    MenuListModel *model_;
    QListView *list_;
    QLabel *empty_;
    QStackedWidget *stack_;
    QPushButton *add_;
    AsyncBody *body_;
};

// "/menu": the menu and the dining tables of the shop, in the shop's words, with the import of
// a menu from a workbook in the app bar. Built again when the shop's words change.
class MenuPage : public QWidget
{
    Q_OBJECT

public:
    MenuPage(AppServices &services, Router &router, QWidget *parent = nullptr);

    QTabWidget *tabs() const { return tabs_; }
    MenuTab *menuTab() const { return menuTab_; }
    TablesTab *tablesTab() const { return tablesTab_; }
    QToolButton *importButton() const { return import_; }

private:
    void build();

    AppServices &services_;
    class PageScaffold *scaffold_;
    QToolButton *import_;
    QTabWidget *tabs_ = nullptr;
    MenuTab *menuTab_ = nullptr;
    TablesTab *tablesTab_ = nullptr;
};
