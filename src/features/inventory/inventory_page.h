#pragma once

#include "data/db/tables/table_classes.h"

#include <QWidget>

#include <optional>

class AppServices;
class AsyncBody;
class IngredientListModel;
class InventoryWatch;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QTabWidget;
class Router;
class StockHistoryTab;

// What the menu of an ingredient row offers.
enum class IngredientAction { receive, waste, edit, packs, toggle };

// "Kho": whether stock tracking is on, the ways into the stock dialogs, and the ingredients
// with their stock, level, value and average cost ("Tồn kho"); the newest movements with their
// reversal ("Lịch sử kho"). Every write runs on the database lane; the lists follow the stored
// state live, also after a refused write.
class InventoryPage : public QWidget
{
    Q_OBJECT

public:
    InventoryPage(AppServices &services, Router &router, QWidget *parent = nullptr);

    QTabWidget *tabs() const { return tabs_; }
    StockHistoryTab *historyTab() const { return history_; }
    QFrame *trackingCard() const { return card_; }
    QLabel *trackingTitle() const { return cardTitle_; }
    QLabel *trackingText() const { return cardText_; }
    QPushButton *startButton() const { return startButton_; }
    QLineEdit *searchField() const { return search_; }
    QPushButton *showHiddenChip() const { return showHidden_; }
    IngredientListModel *model() const { return model_; }
    QListView *list() const { return list_; }
    QLabel *totalLabel() const { return total_; }
    QLabel *emptyLabel() const { return empty_; }
    AsyncBody *listBody() const { return body_; }
    InventoryWatch *watch() const { return watch_; }

    // The entries of an ingredient row's menu, in order, with what each does.
    QList<std::pair<QString, IngredientAction>> actionsFor(const Ingredient &row) const;
    void runAction(const Ingredient &row, IngredientAction action);

    // The flows of the buttons; each writes on the database lane.
    void startTracking();
    void openReceive(const std::optional<Ingredient> &fixed, bool opening);
    void openWriteOff(const std::optional<Ingredient> &fixed);
    void newIngredient();
    void editIngredient(const Ingredient &row);
    void toggleIngredient(const Ingredient &row);

    // Shows the list again from the loaded ingredients and the search state.
    void showList();

private:
    QWidget *buildStockTab();
    QWidget *buildCard();
    QWidget *buildButtons();
    QWidget *buildSearch();
    QWidget *buildList();
    void showCard();
    void openRowMenu(const QModelIndex &index);
    bool ingredientListReady();

    AppServices &services_;
    Router &router_;
    InventoryWatch *watch_ = nullptr;

    QTabWidget *tabs_ = nullptr;
    StockHistoryTab *history_ = nullptr;
    QFrame *card_ = nullptr;
    QLabel *cardIcon_ = nullptr;
    QLabel *cardTitle_ = nullptr;
    QLabel *cardText_ = nullptr;
    QPushButton *startButton_ = nullptr;
    QLineEdit *search_ = nullptr;
    QPushButton *showHidden_ = nullptr;
    IngredientListModel *model_ = nullptr;
    QListView *list_ = nullptr;
    QLabel *total_ = nullptr;
    QLabel *empty_ = nullptr;
    AsyncBody *body_ = nullptr;
};
