#pragma once

#include "data/db/tables/table_classes.h"

#include <QWidget>

class AppServices;
class AsyncBody;
class InventoryWatch;
class MovementListModel;
class QLabel;
class QListView;

// "Lịch sử kho": the 300 newest movements of every ingredient, newest first, each with its
// reversal button while it may still be reversed by hand. It holds no state: it shows the
// inventory values again whenever one of them changes.
class StockHistoryTab : public QWidget
{
    Q_OBJECT

public:
    StockHistoryTab(InventoryWatch &watch, AppServices &services, QWidget *parent = nullptr);

    MovementListModel *model() const { return model_; }
    QListView *list() const { return list_; }
    QLabel *emptyLabel() const { return empty_; }
    AsyncBody *body() const { return body_; }

    // Asks for the reason, then reverses the movement on the database lane.
    void reverse(const StockMovement &movement);

private:
    void showMovements();

    InventoryWatch &watch_;
    AppServices &services_;
    MovementListModel *model_;
    QListView *list_;
    QLabel *empty_;
    AsyncBody *body_;
};
