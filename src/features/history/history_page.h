#pragma once

#include "data/db/live_query.h"
#include "data/db/tables/table_classes.h"
#include "domain/date_selection.h"

#include <QHash>
#include <QWidget>

#include <memory>
#include <optional>

class AppServices;
class AsyncBody;
class HistoryModel;
class MenuRepository;
class OrderRepository;
class QAbstractButton;
class QLabel;
class QListView;
class RangeBar;
class Router;
template<class E> class FilterChips;

// "Lịch sử đơn": the orders of a range of business days, of one status or all, newest first,
// with their count and the paid total under the list; a tapped order opens its detail. A
// person who may not see every order gets, in place of the range bar, the sentence saying they
// see only their own orders of today (the order store holds them to that). The list and the
// table labels follow the database live, so a void, a payment or a new order shows at once,
// also when it happens on another machine.
class HistoryPage : public QWidget
{
    Q_OBJECT

public:
    HistoryPage(AppServices &services, Router &router, QWidget *parent = nullptr);
    ~HistoryPage() override;

    const DateSelection &range() const { return range_; }
    std::optional<OrderStatus> statusFilter() const { return status_; }

    // Null for a person who may not choose the range.
    RangeBar *rangeBar() const { return rangeBar_; }
    // The sentence shown in place of the range bar; null for a person who may choose the range.
    QLabel *scopeNote() const { return scopeNote_; }
    QAbstractButton *statusChip(std::optional<OrderStatus> status) const;
    HistoryModel *model() const { return model_; }
    QListView *list() const { return list_; }
    AsyncBody *body() const { return body_; }
    QLabel *emptyLabel() const { return empty_; }
    QWidget *summaryLine() const { return summary_; }
    QLabel *countLabel() const { return count_; }
    QLabel *paidLabel() const { return paid_; }
    // True once the list of the current range and filter is shown (or its failure).
    bool isSettled() const;

    void setRange(const DateSelection &range);
    void setStatusFilter(std::optional<OrderStatus> status);
    // Opens the detail of the listed order `orderId`.
    void open(qint64 orderId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildScope();
    QWidget *buildChips();
    QWidget *buildList();
    void watchOrders();
    void showOrders();
    void showTableLabels();

    AppServices &services_;
    Router &router_;
    std::shared_ptr<AppDatabase> database_;
    std::shared_ptr<OrderRepository> orders_;
    std::shared_ptr<MenuRepository> menu_;
    bool seesAll_ = false;
    DateSelection range_;
    std::optional<OrderStatus> status_;
    std::unique_ptr<LiveQuery<QList<CafeOrder>>> history_;
    std::unique_ptr<LiveQuery<QHash<qint64, QString>>> tables_;

    RangeBar *rangeBar_ = nullptr;
    QLabel *scopeNote_ = nullptr;
    FilterChips<OrderStatus> *chips_ = nullptr;
    AsyncBody *body_ = nullptr;
    HistoryModel *model_ = nullptr;
    QListView *list_ = nullptr;
    QLabel *empty_ = nullptr;
    QWidget *summary_ = nullptr;
    QLabel *count_ = nullptr;
    QLabel *paid_ = nullptr;
};
