#pragma once

#include "data/db/live_query.h"
#include "data/db/tables/table_classes.h"

#include <QDate>
#include <QHash>
#include <QWidget>

#include <memory>

class AppServices;
class AsyncBody;
class MoneyField;
class MoneyRepository;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class Router;

// "Danh mục thu chi": the income and expense categories (hidden ones too) with add, rename and
// hide/show, and the book's opening balances with the day it starts. The categories follow the
// database live.
class MoneyCategoriesPage : public QWidget
{
    Q_OBJECT

public:
    MoneyCategoriesPage(AppServices &services, Router &router, QWidget *parent = nullptr);
    ~MoneyCategoriesPage() override;

    MoneyField *cashField() const { return cash_; }
    MoneyField *bankField() const { return bank_; }
    MoneyField *ewalletField() const { return ewallet_; }
    QPushButton *dateButton() const { return dateButton_; }
    QPushButton *saveButton() const { return save_; }
    QPushButton *addButton(MoneyKind kind) const;
    QDate startDate() const { return start_; }
    bool isLoaded() const { return loaded_; }
    bool categoriesShown() const;
    AsyncBody *categoriesBody(MoneyKind kind) const;

    // The row of category `id`: its name label, the "Đã ẩn" line (null when active) and its two
    // buttons; null while not listed.
    QWidget *rowOf(qint64 id) const;

    void setStartDate(QDate day);
    // "Lưu số dư": stores the three amounts (empty = 0) from the start date.
    void saveOpening();
    // "Thêm": asks for a name and adds a category of `kind`.
    void add(MoneyKind kind);
    void rename(const MoneyCategory &category);
    void toggle(const MoneyCategory &category);

private:
    QWidget *buildKind(MoneyKind kind);
    QWidget *buildOpening(QVBoxLayout *column);
    QWidget *categoryRow(const MoneyCategory &category);
    void showCategories();
    void loadOpening();
    void pickDate();

    AppServices &services_;
    std::shared_ptr<AppDatabase> database_;
    std::shared_ptr<MoneyRepository> store_;
    std::unique_ptr<LiveQuery<QList<MoneyCategory>>> categories_;
    QDate start_;
    bool loaded_ = false;

    AsyncBody *incomeBody_ = nullptr;
    AsyncBody *expenseBody_ = nullptr;
    QPushButton *addIncome_ = nullptr;
    QPushButton *addExpense_ = nullptr;
    QWidget *opening_ = nullptr;
    MoneyField *cash_ = nullptr;
    MoneyField *bank_ = nullptr;
    MoneyField *ewallet_ = nullptr;
    QPushButton *dateButton_ = nullptr;
    QPushButton *save_ = nullptr;
    QHash<qint64, QWidget *> rows_;
};
