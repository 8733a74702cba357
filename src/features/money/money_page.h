#pragma once

#include "data/db/live_query.h"
#include "data/db/tables/table_classes.h"
#include "data/repositories/money_repository.h"
#include "domain/date_selection.h"
#include "features/money/money_entries_model.h"

#include <QHash>
#include <QWidget>

#include <memory>
#include <optional>

class AppServices;
class AsyncBody;
class MoneyKpiCard;
class QAbstractButton;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class RangeBar;
class Router;
template<class E> class FilterChips;

// "Thu chi": the balance of each money source (or the invitation to declare the opening
// balances), the vouchers of a range of business days filtered by kind and source with their
// totals, and the starts of new vouchers and of a voucher's detail. The list, the category
// names and the balances follow the database live; filters work on the loaded list.
class MoneyPage : public QWidget
{
    Q_OBJECT

public:
    MoneyPage(AppServices &services, Router &router, QWidget *parent = nullptr);
    ~MoneyPage() override;

    const DateSelection &range() const { return range_; }
    const MoneyFilter &filter() const { return filter_; }
    RangeBar *rangeBar() const { return rangeBar_; }
    MoneyEntriesModel *model() const { return model_; }
    QListView *list() const { return list_; }
    AsyncBody *entriesBody() const { return body_; }
    QLabel *emptyLabel() const { return empty_; }
    // The card of `key` ("money-income", "money-expense", "money-net", "balance-cash", …); null
    // when not shown.
    MoneyKpiCard *card(const QString &key) const;
    // The card "Chưa khai số dư đầu kỳ", shown while the book has not been started.
    QWidget *notStartedCard() const { return notStarted_; }
    QPushButton *declareButton() const { return declare_; }
    QPushButton *newExpenseButton() const { return newExpense_; }
    QPushButton *newIncomeButton() const { return newIncome_; }
    QAbstractButton *kindChip(std::optional<MoneyKind> kind) const;
    QAbstractButton *sourceChip(std::optional<MoneySource> source) const;
    // True once the list of the current range and the balances are shown (or their failure).
    bool isSettled() const;

    void setRange(const DateSelection &range);
    void setKindFilter(std::optional<MoneyKind> kind);
    void setSourceFilter(std::optional<MoneySource> source);

    // "Lập phiếu thu" / "Lập phiếu chi": asks for the voucher, then records it and its pictures.
    void create(MoneyKind kind);
    // Opens the detail of the listed voucher `id`.
    void open(qint64 id);

private:
    QWidget *buildBalances();
    QWidget *buildActions();
    QWidget *buildSources();
    QWidget *buildEntries();
    void watchRange();
    void showEntries();
    void showBalances();

    AppServices &services_;
    Router &router_;
    std::shared_ptr<AppDatabase> database_;
    std::shared_ptr<MoneyRepository> store_;
    DateSelection range_;
    MoneyFilter filter_;
    std::unique_ptr<LiveQuery<QList<MoneyEntry>>> entries_;
    std::unique_ptr<LiveQuery<QList<MoneyCategory>>> categories_;
    std::unique_ptr<LiveQuery<std::optional<MoneyBalances>>> balances_;

    RangeBar *rangeBar_ = nullptr;
    QStackedWidget *balanceArea_ = nullptr;
    QWidget *balanceCards_ = nullptr;
    QWidget *notStarted_ = nullptr;
    QPushButton *declare_ = nullptr;
    QPushButton *newExpense_ = nullptr;
    QPushButton *newIncome_ = nullptr;
    FilterChips<MoneyKind> *kindChips_ = nullptr;
    FilterChips<MoneySource> *sourceChips_ = nullptr;
    AsyncBody *body_ = nullptr;
    MoneyEntriesModel *model_ = nullptr;
    QListView *list_ = nullptr;
    QLabel *empty_ = nullptr;
    QHash<QString, MoneyKpiCard *> cards_;
};
