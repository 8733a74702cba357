#pragma once

#include "data/db/tables/table_classes.h"
#include "data/repositories/inventory_repository.h"
#include "ui/filter_chips.h"

#include <QWidget>

class AppServices;
class AsyncBody;
class InventoryWatch;
class MovementListModel;
class QLabel;
class QListView;
class QPushButton;

// "Lịch sử kho": the newest movements of every ingredient, newest first, each with its
// reversal button while it may still be reversed by hand: 300 at first, of every kind or
// ("Phiếu nhập tay") only those a person entered, and 300 more on "Xem thêm" while older ones
// remain, so every movement a person may reverse stays within reach on a year of sales. It
// holds no state: it shows the inventory values again whenever one of them changes.
class StockHistoryTab : public QWidget
{
    Q_OBJECT

public:
    StockHistoryTab(InventoryWatch &watch, AppServices &services, QWidget *parent = nullptr);

    MovementListModel *model() const { return model_; }
    QListView *list() const { return list_; }
    QLabel *emptyLabel() const { return empty_; }
    AsyncBody *body() const { return body_; }
    QAbstractButton *kindChip(MovementKinds kinds) const;
    QPushButton *moreButton() const { return more_; }
    QLabel *note() const { return note_; }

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
    QPushButton *more_;
    QLabel *note_ = nullptr;
    FilterChips<MovementKinds> *kindChips_ = nullptr;
};
