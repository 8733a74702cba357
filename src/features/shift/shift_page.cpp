/*
 * Lets staff open a shift, follow its live report and close it. Two live queries drive the screen:
 * `current_` tells which shift is open, and `summary_` reads the report of the shift that
 * `shownShiftId` picks. A change of the first runs through `showCurrent` to `watchShown`, which
 * starts or drops the second; its results reach the report view in `showSummary`. Opening and
 * closing write through the store and then call `watchShown` themselves, because they also change
 * `closedHere_`, which no query reports.
 */
#include "features/shift/shift_page.h"

#include "services/app_services.h"
#include "services/router.h"
#include "services/store_graph.h"
#include "data/repositories/shift_repository.h"
#include "domain/money.h"
#include "features/money/money_cards.h"
#include "features/shift/shift_close_dialog.h"
#include "features/shift/shift_report_view.h"
#include "features/shift/shift_summary_watch.h"
#include "ui/async_body.h"
#include "ui/modal_windows.h"
#include "ui/money_field.h"
#include "ui/page_scaffold.h"
#include "ui/jobs.h"
#include "ui/wrapped_label.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kMaxWidth = 720;

} // namespace

ShiftPage::ShiftPage(AppServices &services, Router &router, QWidget *parent)
    : QWidget(parent)
    , services_(services)
    , router_(router)
    , database_(services.database())
    , store_(reachStore(this, [&services] { return services.stores()->shifts(); }))
    , body_(new AsyncBody)
{
    setObjectName(QStringLiteral("shiftPage"));
    auto *scaffold = PageScaffold::filling(this, QStringLiteral("Ca làm việc"), &router);

    QVBoxLayout *column = nullptr;
    QWidget *scroll = centredColumn(kMaxWidth, 16, &column);
    column->setSpacing(16);
    column->addWidget(buildOpenCard());
    reportBody_ = new AsyncBody;
    report_ = new ShiftReportView;
    connect(report_, &ShiftReportView::closeRequested, this, &ShiftPage::closeShift);
    reportBody_->showContent(report_);
    reportBody_->hide();
    column->addWidget(reportBody_);
    column->addStretch(1);
    // The content is handed over first and then covered by the loading state; `showCurrent`
    // uncovers it through `body_->content()`.
    body_->showContent(scroll);
    body_->showLoading();
    scaffold->setBody(body_);


    // No query starts in this case. `current_` stays null, and `shownShiftId` and `isSettled`
    // check for that.
    if (!database_ || !store_) {
        body_->showError(QStringLiteral("Dữ liệu chưa sẵn sàng."));
        return;
    }
    current_ = watchCurrentShift(*database_, store_);
    connect(current_.get(), &LiveQueryBase::changed, this, &ShiftPage::showCurrent);
}

ShiftPage::~ShiftPage() = default;

QFrame *ShiftPage::buildOpenCard()
{
    openCard_ = new QFrame;
    openCard_->setObjectName(QStringLiteral("shiftOpenCard"));
    styleAsCard(openCard_);
    auto *column = new QVBoxLayout(openCard_);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(10);
    column->addWidget(wrappedLabel(QStringLiteral("Chưa mở ca"), TextRole::titleMedium));
    column->addWidget(wrappedLabel(
        QStringLiteral("Mở ca để ghi nhận tiền mặt đầu ca. Đơn thanh toán khi ca đang mở được "
                       "tính vào ca. Bán hàng vẫn dùng được khi chưa mở ca, nhưng đơn đó không "
                       "thuộc ca nào."),
        TextRole::bodyMedium));
    openingCash_ = new MoneyField(QStringLiteral("Tiền mặt đầu ca (để trống = 0)"));
    openingCash_->setMaximumWidth(320);
    column->addWidget(openingCash_);
    openButton_ = new QPushButton(QStringLiteral("Mở ca"));
    openButton_->setAutoDefault(false);
    setButtonVariant(openButton_, ButtonVariant::filled);
    column->addWidget(openButton_, 0, Qt::AlignLeft);
    connect(openButton_, &QPushButton::clicked, this, &ShiftPage::openShift);
    connect(openingCash_->lineEdit(), &QLineEdit::returnPressed, this, &ShiftPage::openShift);
    openCard_->hide();
    return openCard_;
}

ShiftReportView *ShiftPage::report() const
{
    // `isVisibleTo` asks whether the report would show if the page did, so the answer also holds
    // before the page is on screen. A report still loading or replaced by an error gives null.
    return reportBody_->isVisibleTo(this) && reportBody_->state() == AsyncBody::State::content
        ? report_
        : nullptr;
}

std::optional<qint64> ShiftPage::shownShiftId() const
{
    // The outer optional is empty until the first read; the inner one is empty when no shift is
    // open.
    if (!current_ || !current_->value())
        return std::nullopt;
    const std::optional<Shift> &open = *current_->value();
    // An open shift comes before the one closed here: with 7 closed on this visit and 8 now open,
    // the report is about 8.
    return open ? std::optional(open->id) : closedHere_;
}

bool ShiftPage::isSettled() const
{
    if (!current_ || current_->isLoading())
        return false;
    // With no shift to show there is no report to wait for.
    return !summaryId_ || (summary_ && !summary_->isLoading());
}

void ShiftPage::showCurrent()
{
    // An error takes over the page only when nothing was ever read; after that, the last known
    // state stays on screen.
    if (current_->error() && !current_->value()) {
        body_->showError(errorTextOf(current_->error()));
        return;
    }
    const bool anyOpen = current_->value() && current_->value()->has_value();
    openCard_->setVisible(!anyOpen);
    body_->showContent(body_->content());
    watchShown();
}

void ShiftPage::watchShown()
{
    const std::optional<qint64> shown = shownShiftId();
    // Keeps a running watch when the shift is the same. If shift 7 is closed here and
    // `closedHere_` is already 7 when `current_` reports none open, the shown id is still 7 and
    // the report stays without a reload.
    if (shown == summaryId_ && (summary_ || !shown))
        return;
    summaryId_ = shown;
    summary_.reset();
    reportBody_->setVisible(shown.has_value());
    if (!shown || !database_)
        return;
    // Covers the report of the previous shift until the new one is read.
    reportBody_->showLoading();
    summary_ = watchShiftSummary(*database_, store_, shown);
    connect(summary_.get(), &LiveQueryBase::changed, this, &ShiftPage::showSummary);
}

void ShiftPage::showSummary()
{
    if (!summary_ || summary_->isLoading())
        return;
    if (summary_->error()) {
        reportBody_->showError(errorTextOf(summary_->error()));
        return;
    }
    // Two levels again: a query without a value and a shift that was not found both end up as an
    // empty summary, which hides the report.
    const std::optional<ShiftSummary> &summary = summary_->value().value_or(std::nullopt);
    reportBody_->setVisible(summary.has_value());
    if (!summary)
        return;
    // Only a shift without a closing time gets the closing button.
    report_->setSummary(*summary, !summary->shift.closedAt.has_value());
    reportBody_->showContent(report_);
}

void ShiftPage::openShift()
{
    // An amount the field finds unclear stops here, with the field explaining it, so it is not
    // taken for 0.
    if (!store_ || openingCash_->explainIfUnclear())
        return;
    const qint64 amount = Money::tryParse(openingCash_->text()).value_or(Money()).amount();
    const QPointer<ShiftPage> self(this);
    services_.jobs().db(this, [store = store_, amount] { return store->open(amount); },
        [self](const Shift &) {
            // Lets go of the shift closed earlier. If `current_` has not seen the new shift yet,
            // `watchShown` hides the old report until it does.
            self->closedHere_.reset();
            self->openingCash_->setText(QString());
            self->watchShown();
        });
}

void ShiftPage::closeShift()
{
    if (!store_ || !report_)
        return;
    // A copy, because the live report can change while the dialog is open; the id to close and the
    // expected cash stay those of the moment the dialog was opened.
    const ShiftSummary summary = report_->summary();
    // The report may be of a shift that is closed already, here or on another machine.
    if (summary.shift.closedAt)
        return;
    const QPointer<ShiftPage> self(this);
    ScopedDialog<ShiftCloseDialog> dialog(this, summary,
        [store = store_, id = summary.shift.id](const ShiftClosing &closing) {
            store->close(id, closing.countedCashVnd, closing.handoverVnd, closing.note);
        },
        services_.jobs());
    // `exec` runs its own event loop, in which the page can be destroyed; `self` is then null and
    // no member may be touched.
    if (!dialog.exec() || !self)
        return;
    // `current_` may already have reported that no shift is open and dropped the report; with the
    // id noted, `watchShown` starts it again.
    closedHere_ = summary.shift.id;
    watchShown();
}
