#pragma once

#include "data/db/live_query.h"
#include "data/repositories/shift_summary.h"

#include <QWidget>

#include <memory>
#include <optional>

class AppServices;
class AsyncBody;
class MoneyField;
class QFrame;
class QPushButton;
class Router;
class ShiftReportView;
class ShiftRepository;

// "Ca làm việc": without an open shift, the card that opens one with the cash in the drawer;
// with one, its live report and "Chốt ca". A shift closed here stays on screen with its final
// report, under the opening card, until a new shift is opened or the screen is left. The open
// shift and the report follow the database live, also when another machine sells or closes.
class ShiftPage : public QWidget
{
    Q_OBJECT

public:
    ShiftPage(AppServices &services, Router &router, QWidget *parent = nullptr);
    ~ShiftPage() override;

    AsyncBody *body() const { return body_; }
    // The opening card; shown only while no shift is open.
    QFrame *openCard() const { return openCard_; }
    MoneyField *openingCashField() const { return openingCash_; }
    QPushButton *openButton() const { return openButton_; }
    // The report of the shown shift: the open one, or the one closed during this visit. Null
    // while there is none.
    ShiftReportView *report() const;
    AsyncBody *reportBody() const { return reportBody_; }
    // The shift the report is about, if any.
    std::optional<qint64> shownShiftId() const;
    // True once the open shift and, when one is shown, its report are read.
    bool isSettled() const;

    // "Mở ca" with the amount of the field (empty counts as 0).
    void openShift();
    // The closing procedure: the closing dialog for the shown summary, then the store's close.
    void closeShift();

private:
    QFrame *buildOpenCard();
    void showCurrent();
    void watchShown();
    void showSummary();

    AppServices &services_;
    Router &router_;
    std::shared_ptr<AppDatabase> database_;
    std::shared_ptr<ShiftRepository> store_;
    std::unique_ptr<LiveQuery<std::optional<Shift>>> current_;
    std::unique_ptr<LiveQuery<std::optional<ShiftSummary>>> summary_;
    std::optional<qint64> summaryId_; // the shift the summary watch follows
    std::optional<qint64> closedHere_; // the shift closed during this visit

    AsyncBody *body_;
    QFrame *openCard_ = nullptr;
    MoneyField *openingCash_ = nullptr;
    QPushButton *openButton_ = nullptr;
    AsyncBody *reportBody_ = nullptr;
    ShiftReportView *report_ = nullptr;
};
