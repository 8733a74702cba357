#pragma once

#include "data/db/live_query.h"
#include "data/db/tables/table_classes.h"
#include "domain/order_calculator.h"
#include "features/sales/cart_lines_view.h"
#include "features/sales/sales_models.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppServices;
class AsyncBody;
class OrderRepository;
class PrinterSettingsWatch;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class TakeBackAlerts;
class WaitingLine;

// The cart of the selected order: its lines with their quantity and note controls, the totals,
// the receipt's notice line and the order's actions (discount, void, provisional bill, kitchen
// ticket, payment). It keeps no state of its own: the selection is the application's, the order
// and its lines are live queries of the order store, so a change made anywhere shows at once.
// A refused action leaves the selection and the order as they were, its reason in a notice.
// While a change of the order (a tap of the menu, "+", "−", a line removed) has waited for the
// store longer than a moment, a line over the top of the cart says that it is on its way; it
// covers the header rather than move anything under the cashier's finger.
class CartPane : public QWidget
{
    Q_OBJECT

public:
    explicit CartPane(AppServices &services, QWidget *parent = nullptr);
    ~CartPane() override;

    // The flows of the buttons.
    void pay();
    void voidOrder();
    void discount();
    // One tap on a line's "+" (1) or "−" (-1): the store adds it to the quantity the line has
    // when the change runs, so quick taps each count, in order.
    void changeQuantity(qint64 itemId, qint64 delta);
    void removeLine(qint64 itemId);
    void editNote(qint64 itemId);
    // A change of the cart's order went to the store, and its answer came (or its failure).
    void changeSent();
    void changeAnswered();
    // Runs `change` on the database lane as such a change; a refusal shows as every one does.
    void sendChange(std::function<void()> change);
    // The line that says a change is on its way.
    WaitingLine *onItsWayLine() const { return onItsWay_; }
    static QString onItsWayText();

    // What is on screen, for the tests and the benchmark.
    QLabel *placeholder() const { return placeholder_; }
    QLabel *header() const { return header_; }
    CartItemsModel *model() const { return model_; }
    CartLinesView *lines() const { return lines_; }
    QLabel *emptyLines() const { return emptyLines_; }
    // The label and the amount of each totals row shown, top to bottom.
    QList<std::pair<QString, QString>> totalsRows() const;
    QPushButton *discountButton() const { return discount_; }
    QPushButton *voidButton() const { return void_; }
    QPushButton *printButton() const { return print_; }
    QPushButton *kitchenButton() const { return kitchen_; }
    QWidget *printRow() const { return printRow_; }
    QPushButton *payButton() const { return pay_; }
    // The order shown, once loaded.
    std::optional<CafeOrder> order() const;
    // True once the selected order and its lines are on screen (or there is no selection).
    bool isSettled() const;

    // The kitchen button's text: the kitchen word, then what waits for the kitchen in brackets:
    // "+N" when N units wait and something was sent before, "N" when nothing was yet but the
    // order owes the kitchen all the same (`kitchenOwed`: a first send failed), "-M" when M
    // units taken back wait, both as "(+N, -M)".
    static QString kitchenText(const QString &kitchenWord, const QList<OrderItem> &items,
        const QList<KitchenCancel> &cancels = {}, bool kitchenOwed = false);

signals:
    // The order, its lines or the selection changed on screen.
    void refreshed();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void follow();
    void refresh();
    void showPaid(qint64 orderId, qint64 change);
    // Scrolls the lines to line `itemId` unless its controls are in sight.
    void revealLine(qint64 itemId);
    // Lets go of the selected order once it is no longer open (paid or voided on another till,
    // or by a payment whose answer was lost) and says why; true when it did.
    bool dropIfNotOpen();
    // Whether the kitchen still has to be told of units taken back from the order.
    bool hasUnprintedCancels() const;
    // The kitchen cancellations of the order still to be printed; none while they load.
    QList<KitchenCancel> unprintedCancels() const;
    std::shared_ptr<OrderRepository> store();
    QWidget *buildContent();

    AppServices &services_;
    QPointer<PrinterSettingsWatch> printers_;
    std::shared_ptr<AppDatabase> db_;
    std::optional<qint64> shownId_;
    // The shown order's lines were read at least once.
    bool linesRead_ = false;
    // Shared with the payment dialog, which follows the same order without reading it again.
    std::shared_ptr<LiveQuery<CafeOrder>> order_;
    std::unique_ptr<LiveQuery<QList<OrderItem>>> items_;
    std::unique_ptr<LiveQuery<QList<KitchenCancel>>> cancels_;
    std::unique_ptr<LiveQueryBase> paymentReads_;
    std::unique_ptr<LiveQuery<QList<DiningTable>>> tables_;
    QHash<qint64, QString> tableNames_;
    // The payment or void dialog of this cart is open: its answer decides what becomes of the
    // order, and a change of the order it causes is no news to the cashier.
    bool ending_ = false;
    // Changes sent to the store and not answered yet.
    int changesOnTheirWay_ = 0;

    QStackedWidget *stack_ = nullptr;
    QLabel *placeholder_ = nullptr;
    AsyncBody *body_ = nullptr;
    QLabel *header_ = nullptr;
    CartItemsModel *model_ = nullptr;
    CartLinesView *lines_ = nullptr;
    QLabel *emptyLines_ = nullptr;
    QStackedWidget *linesStack_ = nullptr;
    QWidget *totals_ = nullptr;
    QList<std::pair<QLabel *, QLabel *>> totalsLabels_;
    QPushButton *discount_ = nullptr;
    QPushButton *void_ = nullptr;
    QWidget *printRow_ = nullptr;
    QPushButton *print_ = nullptr;
    QPushButton *kitchen_ = nullptr;
    QPointer<TakeBackAlerts> kitchenDebts_;
    QPushButton *pay_ = nullptr;
    WaitingLine *onItsWay_ = nullptr;
};
