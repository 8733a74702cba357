#pragma once

#include "data/db/live_query.h"
#include "data/db/tables/table_classes.h"
#include "features/sales/sales_models.h"

#include <QHash>
#include <QWidget>

#include <memory>
#include <optional>

class AppServices;
class AsyncBody;
class CartPane;
class ChipRow;
class QAbstractButton;
class QButtonGroup;
class QLabel;
class QListView;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class Router;
class TakeBackAlertBar;

// "Bán hàng": the open orders, the menu and the cart of the selected order side by side. The
// panes are 260 and 380 wide from 960 pixels on, 200 and 300 below; under 720 the row is laid
// out 720 wide and scrolls sideways. The row never scrolls up or down: the product grid, the
// open orders and the cart's lines scroll each within their pane, and the categories stand in
// one row that scrolls sideways, so the grid keeps its room whatever their number. Tapping a
// product adds it to the selected order, opening a take-away order first when none is
// selected.
class SalesPage : public QWidget
{
    Q_OBJECT

public:
    SalesPage(AppServices &services, Router &router, QWidget *parent = nullptr);
    ~SalesPage() override;

    // Adds one unit of `product`: asks for its option when it has active ones (dismissing adds
    // nothing), opens a take-away order when none is selected and selects it before adding.
    void addProduct(const Product &product);
    // Shows category `id` (the first one when the list does not hold it).
    void chooseCategory(qint64 id);
    // Opens the new-order chooser.
    void newOrder();

    OpenOrdersModel *openOrdersModel() const { return ordersModel_; }
    QListView *openOrdersView() const { return ordersView_; }
    QLabel *openOrdersEmpty() const { return ordersEmpty_; }
    QPushButton *newOrderButton() const { return newOrder_; }
    QList<QAbstractButton *> categoryChips() const;
    ChipRow *categoryRow() const { return chips_; }
    std::optional<qint64> shownCategory() const { return shownCategory_; }
    ProductGridModel *productModel() const { return productsModel_; }
    QListView *productGrid() const { return grid_; }
    QLabel *menuEmpty() const { return menuEmpty_; }
    QLabel *productsEmpty() const { return productsEmpty_; }
    CartPane *cart() const { return cart_; }
    QScrollArea *rowScroll() const { return scroll_; }
    TakeBackAlertBar *takeBackAlerts() const { return takeBackAlerts_; }
    QWidget *openOrdersPane() const { return ordersPane_; }
    QWidget *cartPane() const;
    // True once the open orders, the categories and the shown products are on screen.
    bool isSettled() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildOpenOrders();
    QWidget *buildMenu();
    void layoutPanes(QSize viewport);
    void showOpenOrders();
    // The open orders keep the height of three rows below any alerts.
    void keepThreeOrderRows();
    void showCategories();
    void showProducts();
    void watchProducts();
    void fitGrid();
    // Adds `product` at once when it has no option, else once one is picked.
    void chooseAndAdd(const Product &product, const QList<ProductOption> &options);
    void addToOrder(const Product &product, const std::optional<ProductOption> &option);
    // A tap with no order chosen: opens a take-away holding `product` (see openOrderAsking).
    void openTakeawayWith(const Product &product, const std::optional<ProductOption> &option);
    QHash<qint64, QString> tableNames() const;

    AppServices &services_;
    std::shared_ptr<AppDatabase> db_;
    std::unique_ptr<LiveQuery<QList<CafeOrder>>> openOrders_;
    std::unique_ptr<LiveQuery<QList<DiningTable>>> tables_;
    std::unique_ptr<LiveQuery<QList<Category>>> categories_;
    std::unique_ptr<LiveQuery<QList<Product>>> products_;
    // The options of the shown category's products, so a tap need not ask the store first.
    std::unique_ptr<LiveQuery<QList<ProductOption>>> options_;
    std::optional<qint64> chosenCategory_;
    std::optional<qint64> shownCategory_;
    std::optional<qint64> productsOf_;
    QList<Category> chipCategories_;
    // The take-away order a tap is opening, until it is selected: its id once the database
    // worker made it (written and read there only).
    std::shared_ptr<std::optional<qint64>> opening_;

    QScrollArea *scroll_ = nullptr;
    TakeBackAlertBar *takeBackAlerts_ = nullptr;
    QWidget *row_ = nullptr;
    QWidget *ordersPane_ = nullptr;
    QPushButton *newOrder_ = nullptr;
    AsyncBody *ordersBody_ = nullptr;
    QStackedWidget *ordersStack_ = nullptr;
    OpenOrdersModel *ordersModel_ = nullptr;
    QListView *ordersView_ = nullptr;
    QLabel *ordersEmpty_ = nullptr;
    ChipRow *chips_ = nullptr;
    QButtonGroup *chipGroup_ = nullptr;
    QLabel *menuEmpty_ = nullptr;
    QLabel *categoriesError_ = nullptr;
    AsyncBody *productsBody_ = nullptr;
    QStackedWidget *productsStack_ = nullptr;
    ProductGridModel *productsModel_ = nullptr;
    QListView *grid_ = nullptr;
    QLabel *productsEmpty_ = nullptr;
    CartPane *cart_ = nullptr;
};
