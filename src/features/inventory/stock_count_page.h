#pragma once

#include "data/db/tables/table_classes.h"
#include "ui/back_navigation.h"

#include <QHash>
#include <QWidget>

#include <memory>

class AppServices;
class AsyncBody;
class InventoryWatch;
class LimitedTextField;
class QuantityField;
class PageScaffold;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTreeView;
class QVBoxLayout;
class Router;
template<class T> class LiveQuery;

// A confirmed count with its lines, as the list of past counts shows it.
struct CountWithLines
{
    StockCount count;
    QList<StockCountLine> lines;
};

// "Kiểm kê kho": the counted quantity of each active ingredient, the difference from the stock
// on record and an estimate of what the differences are worth; confirming brings the ledger to
// the counts. Below, the confirmed counts with their lines. Typed counts stay while the screen
// is open, also across changes of the list; a refused count keeps them all. Leaving with counts
// or a note typed and not confirmed asks first, whichever way the screen is left.
class StockCountPage : public QWidget, public LeaveGuard
{
    Q_OBJECT

public:
    StockCountPage(AppServices &services, Router &router, QWidget *parent = nullptr);
    ~StockCountPage() override;

    // The count field of an ingredient, null while its row was never shown.
    QuantityField *countField(qint64 ingredientId) const;
    // The difference shown beside it: "", "Khớp", "+70 g", "-300 g".
    QLabel *differenceLabel(qint64 ingredientId) const;
    QLabel *estimateLabel() const { return estimate_; }
    QLabel *emptyLabel() const { return empty_; }
    LimitedTextField *noteField() const { return note_; }
    QPushButton *confirmButton() const { return confirm_; }
    QStandardItemModel *countsModel() const { return countsModel_; }
    QTreeView *countsView() const { return countsView_; }
    bool isBusy() const { return busy_; }

    // The question asked before a count of the typed lines; empty when none is typed.
    QString confirmQuestion() const;
    // Asks, then confirms the typed counts.
    void confirm();

    // Whether a count or the note holds typed text not confirmed (a confirmation under way
    // counts as confirmed).
    bool hasUnsavedChanges() const;
    // True without unsaved changes; otherwise asks whether to throw them away.
    bool mayLeave() override;

private:
    struct Row;

    void showIngredients();
    void showCounts();
    void refreshEstimate();
    Row &rowFor(const Ingredient &ingredient);
    // Enter in a count field: the focus moves to the next count, after the last to the note.
    void focusAfterCount(qint64 ingredientId);
    // Puts the cursor in `control` (or its focus proxy) and scrolls the page to all of it.
    void focusOn(QWidget *control, Qt::FocusReason reason);
    // Shows, under each shown count that reads as more than one number ("7.5"), that it does;
    // the first of them, if any.
    QuantityField *explainUnclearCounts();
    // The shown ingredients with a typed count, in screen order.
    QList<std::pair<Ingredient, qint64>> typedCounts() const;

    AppServices &services_;
    InventoryWatch *watch_;
    std::unique_ptr<LiveQuery<QList<CountWithLines>>> counts_;
    QList<Ingredient> shown_;
    QHash<qint64, Row *> rows_;
    bool busy_ = false;

    PageScaffold *scaffold_ = nullptr;
    AsyncBody *countBody_;
    QVBoxLayout *rowsLayout_;
    QWidget *form_;
    QLabel *empty_;
    QLabel *estimate_;
    LimitedTextField *note_;
    QPushButton *confirm_;
    AsyncBody *countsBody_;
    QStandardItemModel *countsModel_;
    QTreeView *countsView_;
    QLabel *noCounts_;
};
