/*
 * Drives the shift screen from opening the till to closing it, and checks what the person reads at
 * each step. Two tests feed a hand-made ShiftSummary straight to the report view or the closing
 * dialog, so their figures need no sales behind them. The others open a ShiftPage on the fixture's
 * services, act through the page, the fixture's sales helpers or the store, and wait until the
 * report shows the result. That waiting is needed because the page catches up after the call that
 * changed the data has returned.
 */
#include "history/sales_records_fixture.h"

#include "domain/money.h"
#include "features/settings/limited_text_field.h"
#include "features/shift/shift_close_dialog.h"
#include "features/shift/shift_page.h"
#include "features/shift/shift_report_view.h"
#include "ui/async_body.h"
#include "ui/money_field.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The closing values stay at their defaults, so the row stands for a shift still open until a test
// fills them in.
Shift shiftRow(qint64 id, qint64 opening)
{
    Shift shift {};
    shift.id = id;
    shift.openedAt = QDateTime(QDate(2026, 12, 14), QTime(7, 30));
    shift.openedByName = QStringLiteral("Lan");
    shift.openingCashVnd = opening;
    return shift;
}

// `id` is also the order's code, which is why order 1 reads "#1" in the report lines. A `method`
// of std::nullopt stands for a paid order with no method recorded.
CafeOrder paidRow(qint64 id, qint64 total, std::optional<PaymentMethod> method,
    OrderStatus status = OrderStatus::paid)
{
    CafeOrder order {};
    order.id = id;
    order.code = id;
    order.status = status;
    order.totalVnd = total;
    order.paymentMethod = method;
    order.createdAt = QDateTime(QDate(2026, 12, 14), QTime(8, 0));
    return order;
}

// Puts a cashier in the session before each test and offers the waits that the page's late updates
// call for.
class ShiftPageTest : public SalesRecordsFixture
{
protected:
    void SetUp() override
    {
        // The base comes first: signing in and opening pages both use what it sets up.
        SalesRecordsFixture::SetUp();
        signInAs(StaffRole::cashier);
    }
    // The caller owns the page, and a second one may be opened beside it to act as a fresh visit.
    // The assertion in settle() leaves only settle(), so a page that does not settle marks the
    // test failed but is still returned.
    std::unique_ptr<ShiftPage> open()
    {
        auto page = std::make_unique<ShiftPage>(services(), router);
        show(*page);
        settle(*page);
        return page;
    }
    static void settle(ShiftPage &page)
    {
        ASSERT_TRUE(waitFor([&] { return page.isSettled(); }));
        // Delivers what was queued by the time the page settled, so the test's first look sees the
        // finished widgets.
        QCoreApplication::processEvents();
    }
    // Waits until the page's report reads `title`.
    static bool reportReads(ShiftPage &page, const QString &title)
    {
        // report() is null while the page shows no shift, hence the check before the title is
        // read. A timeout gives false, so callers wrap this in ASSERT_TRUE and stop there.
        return waitFor([&] {
            return page.isSettled() && page.report() && page.report()->titleLabel()->text() == title;
        });
    }
    // Answers the closing dialog that shows next with `counted`, `handover` and `note`.
    static void answerClosing(const QString &counted, const QString &handover, const QString &note = {})
    {
        whenDialogOpens(QStringLiteral("shiftCloseDialog"), [=](QDialog *shown) {
            auto *dialog = static_cast<ShiftCloseDialog *>(shown);
            dialog->countedField()->setText(counted);
            dialog->handoverField()->setText(handover);
            dialog->noteField()->setText(note);
            dialog->confirmButton()->click();
        });
    }
};

} // namespace

TEST(ShiftReport, AClosedShiftShowsItsCountDifferenceAndWhatStays)
{
    ShiftSummary summary;
    summary.shift = shiftRow(4, 500'000);
    summary.shift.closedAt = QDateTime(QDate(2026, 12, 14), QTime(22, 15));
    summary.shift.closedByName = QStringLiteral("Minh");
    // The figure frozen at closing: 500'000 opening cash, 100'000 from the cash sale still paid
    // and 50'000 from the one voided since make 650'000. Worked out afresh from the paid orders it
    // would be 600'000, so the two can be told apart below.
    summary.shift.expectedCashVnd = 650'000;
    summary.shift.countedCashVnd = 640'000;
    summary.shift.handoverVnd = 600'000;
    summary.shift.note = QStringLiteral("Thiếu tiền lẻ");
    // Voided after closing: the live cash sales drop, the frozen expectation stays.
    summary.paidOrders = {paidRow(1, 100'000, PaymentMethod::cash),
        paidRow(2, 80'000, PaymentMethod::transfer), paidRow(3, 20'000, std::nullopt)};
    summary.voidedOrders = {paidRow(5, 50'000, PaymentMethod::cash, OrderStatus::voided)};
    summary.voidedOrders[0].voidReason = QStringLiteral("Khách trả");

    ShiftReportView view;
    view.setSummary(summary, false);
    EXPECT_EQ(view.titleLabel()->text(), QStringLiteral("Ca #4 (đã chốt)"));
    EXPECT_EQ(view.openedLabel()->text(), QStringLiteral("Mở: 14/12/2026 07:30 · Lan"));
    EXPECT_EQ(view.closedLabel()->text(), QStringLiteral("Chốt: 14/12/2026 22:15 · Minh"));
    EXPECT_EQ(view.rowValue(QStringLiteral("Tiền mặt bán được")), money(100'000));
    EXPECT_EQ(view.rowValue(QStringLiteral("Tiền mặt dự kiến trong két")), money(650'000));
    EXPECT_EQ(view.rowValue(QStringLiteral("Tiền mặt đếm thực tế")), money(640'000));
    // 640'000 counted less 650'000 expected leaves 10'000 missing, shown with a minus.
    EXPECT_EQ(view.rowValue(QStringLiteral("Chênh lệch")), QStringLiteral("-") + money(10'000));
    EXPECT_EQ(view.rowValue(QStringLiteral("Bàn giao ca sau / nộp chủ")), money(600'000));
    // What stays is taken from the count, not from the expectation: 640'000 - 600'000 = 40'000.
    EXPECT_EQ(view.rowValue(QStringLiteral("Còn lại trong két")), money(40'000));
    EXPECT_EQ(view.rowValue(QStringLiteral("Ghi chú")), QStringLiteral("Thiếu tiền lẻ"));
    // 100'000 + 80'000 + 20'000 from the three paid orders; the voided 50'000 is in neither the
    // sum nor the number of orders.
    EXPECT_EQ(view.rowValue(QStringLiteral("Doanh thu ca (3 đơn)")), money(200'000));
    // Methods in their fixed order, only those with a sum; no method counts as "Khác".
    EXPECT_EQ(view.rowLabels().mid(view.rowLabels().indexOf(QStringLiteral("Doanh thu ca (3 đơn)")) + 1),
        (QStringList {QStringLiteral("  Tiền mặt"), QStringLiteral("  Chuyển khoản"),
            QStringLiteral("  Khác")}));
    // The voided order comes after the paid ones, with its state in place of the method and the
    // reason at the end. Order 3 has no method, so its middle part is empty here, although the
    // breakdown above puts its sum under a name.
    EXPECT_EQ(view.orderLines(),
        (QStringList {QStringLiteral("#1 · Tiền mặt · ") + money(100'000),
            QStringLiteral("#2 · Chuyển khoản · ") + money(80'000), QStringLiteral("#3 ·  · ") + money(20'000),
            QStringLiteral("#5 · ĐÃ HỦY · ") + money(50'000) + QStringLiteral(" · Khách trả")}));
    EXPECT_EQ(view.closeButton(), nullptr);
    EXPECT_TRUE(view.openOrdersNote()->isHidden());

    // A difference of 0 has no sign; nothing stored reads 0.
    summary.shift.countedCashVnd = 650'000;
    // With no handover stored the whole count stays in the till: 650'000 - 0. A missing note is
    // treated differently: its row is left out, so rowValue() finds nothing.
    summary.shift.handoverVnd.reset();
    summary.shift.note.reset();
    // The same view takes a second summary, so rows of the first must not linger: the note's row
    // has to be gone.
    view.setSummary(summary, false);
    EXPECT_EQ(view.rowValue(QStringLiteral("Chênh lệch")), money(0));
    EXPECT_EQ(view.rowValue(QStringLiteral("Bàn giao ca sau / nộp chủ")), money(0));
    EXPECT_EQ(view.rowValue(QStringLiteral("Còn lại trong két")), money(650'000));
    EXPECT_EQ(view.rowValue(QStringLiteral("Ghi chú")), std::nullopt);
    EXPECT_EQ(ShiftReportView::signedAmount(10'000), QStringLiteral("+") + money(10'000));
}

TEST_F(ShiftPageTest, AnEmptyFieldOpensWithNothingAndTheReportFollowsTheSales)
{
    auto page = open();
    EXPECT_TRUE(page->openCard()->isVisible());
    EXPECT_EQ(page->report(), nullptr);
    // The cash field is left untouched, and the shift then starts with 0 rather than being
    // refused.
    QTest::mouseClick(page->openButton(), Qt::LeftButton);
    ASSERT_TRUE(reportReads(*page, QStringLiteral("Ca #1 đang mở")));
    ASSERT_TRUE(waitFor([&] { return page->openCard()->isHidden(); }));
    // Held across all the sales below, so the page has to update this view in place while the
    // shift runs; a replaced view would leave the pointer dangling.
    ShiftReportView *report = page->report();
    EXPECT_EQ(report->rowValue(QStringLiteral("Tiền mặt đầu ca")), money(0));
    // Nothing has been counted in an open shift, so the row is absent, not 0.
    EXPECT_EQ(report->rowValue(QStringLiteral("Tiền mặt đếm thực tế")), std::nullopt);
    EXPECT_EQ(report->orderLines(), QStringList {QStringLiteral("Chưa có đơn.")});
    EXPECT_NE(report->closeButton(), nullptr);
    // With no sales the revenue row is the last one: no method has a sum to list under it.
    EXPECT_EQ(report->rowLabels().last(), QStringLiteral("Doanh thu ca (0 đơn)"));

    const Product coffee = product(QStringLiteral("Cà phê"), 30'000);
    const qint64 transfer = openOrder(coffee);
    pay(transfer, PaymentMethod::transfer);
    const qint64 unpaid = openOrder(coffee, 2);
    // Both conditions are needed, as the two orders may arrive in separate updates. Revenue counts
    // the paid order alone, 30'000, while the list already holds the unpaid one too.
    ASSERT_TRUE(waitFor([&] {
        return report->rowValue(QStringLiteral("Doanh thu ca (1 đơn)")) == money(30'000)
            && report->orderLines().size() == 2;
    }));
    EXPECT_EQ(report->rowLabels().mid(report->rowLabels().size() - 1),
        QStringList {QStringLiteral("  Chuyển khoản")});
    // A transfer adds to revenue but puts nothing in the till.
    EXPECT_EQ(report->rowValue(QStringLiteral("Tiền mặt bán được")), money(0));
    EXPECT_EQ(report->orderLines(),
        (QStringList {QStringLiteral("#1 · Chuyển khoản · ") + money(30'000),
            QStringLiteral("#2 · chưa thanh toán · ") + money(60'000)}));
    EXPECT_EQ(report->openOrdersNote()->text(),
        QStringLiteral("Còn 1 đơn chưa thanh toán. Đơn này sẽ được tính vào ca khi thanh toán."));
    EXPECT_TRUE(report->openOrdersNote()->isVisible());

    // 100'000 is given for a bill of 60'000, yet the expected cash grows by the bill: 0 + 60'000.
    pay(unpaid, PaymentMethod::cash, 100'000);
    ASSERT_TRUE(waitFor([&] {
        return report->rowValue(QStringLiteral("Tiền mặt dự kiến trong két")) == money(60'000);
    }));
    // Cash stands first although the transfer was paid earlier: the rows do not follow the order
    // of payment.
    EXPECT_EQ(report->rowLabels().mid(report->rowLabels().size() - 2),
        (QStringList {QStringLiteral("  Tiền mặt"), QStringLiteral("  Chuyển khoản")}));
    EXPECT_TRUE(report->openOrdersNote()->isHidden());
}

TEST_F(ShiftPageTest, TheClosingDialogChecksTheCountAndShowsTheDifference)
{
    ShiftSummary summary;
    summary.shift = shiftRow(2, 200'000);
    // The dialog expects the opening 200'000 plus this cash sale of 50'000, so 250'000.
    summary.paidOrders = {paidRow(1, 50'000, PaymentMethod::cash)};
    ShiftCloseDialog dialog(nullptr, summary);
    dialog.show();
    EXPECT_EQ(dialog.expectedLabel()->text(),
        QStringLiteral("Tiền mặt dự kiến trong két: ") + money(250'000));
    // The person can type the count at once, without a click or Tab.
    EXPECT_EQ(dialog.focusWidget(), dialog.countedField()->lineEdit());

    // An empty count is not taken as 0: the dialog stays open and asks, and shows no difference
    // since there is nothing to compare.
    dialog.confirmButton()->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.errorLabel()->isVisible());
    EXPECT_EQ(dialog.errorLabel()->text(),
        QStringLiteral("Hãy nhập số tiền mặt đã đếm (nhập 0 nếu két trống)."));
    EXPECT_TRUE(dialog.differenceLabel()->isHidden());

    // Each count is set against the expected 250'000: equal, 10'000 under and 10'000 over.
    const struct
    {
        QString typed;
        QString shown;
    } cases[] = {
        {QStringLiteral("250000"), QStringLiteral("Khớp.")},
        {QStringLiteral("240000"), QStringLiteral("Chênh lệch: -") + money(10'000)},
        {QStringLiteral("260000"), QStringLiteral("Chênh lệch: +") + money(10'000)},
    };
    for (const auto &c : cases) {
        // Emptied first because keyClicks() adds to what the field holds.
        dialog.countedField()->lineEdit()->clear();
        QTest::keyClicks(dialog.countedField()->lineEdit(), c.typed);
        EXPECT_TRUE(dialog.errorLabel()->isHidden()) << "typing clears the error";
        EXPECT_EQ(dialog.differenceLabel()->text(), c.shown) << c.typed.toStdString();
    }

    // Enter submits; an empty handover counts as 0 and the note goes as typed.
    dialog.noteField()->setText(QStringLiteral("  hết ca  "));
    // The field still holds 260000 from the last case, which is the count that closing() returns
    // below.
    QTest::keyClick(dialog.countedField()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.closing().countedCashVnd, 260'000);
    EXPECT_EQ(dialog.closing().handoverVnd, 0);
    // The spaces are kept: the dialog does not trim the note.
    EXPECT_EQ(dialog.closing().note, QStringLiteral("  hết ca  "));
}

TEST_F(ShiftPageTest, AClosedShiftStaysUnderTheOpeningCardUntilTheScreenIsLeft)
{
    auto page = open();
    page->openingCashField()->setText(QStringLiteral("500000"));
    QTest::keyClick(page->openingCashField()->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(reportReads(*page, QStringLiteral("Ca #1 đang mở")));
    const Product coffee = product(QStringLiteral("Cà phê"), 45'000);
    pay(openOrder(coffee), PaymentMethod::cash);
    // 500'000 opening cash and the 45'000 sale. The closing below relies on this sum, so the sale
    // must have reached the page first.
    ASSERT_TRUE(waitFor([&] {
        return page->report()->rowValue(QStringLiteral("Tiền mặt dự kiến trong két")) == money(545'000);
    }));

    // A handover above the count is the store's refusal: the dialog stays with the sentence and
    // what was typed, and the shift stays open; corrected, it closes the shift.
    QString refusal;
    bool kept = false;
    // Set up before the click that opens the dialog. The locals are captured by reference and read
    // right after that click, which counts on it returning only once the dialog is done.
    whenDialogOpens(QStringLiteral("shiftCloseDialog"), [&](QDialog *shown) {
        auto *dialog = static_cast<ShiftCloseDialog *>(shown);
        dialog->countedField()->setText(QStringLiteral("545000"));
        dialog->handoverField()->setText(QStringLiteral("600000"));
        dialog->confirmButton()->click();
        waitFor([dialog] { return !dialog->errorLabel()->isHidden(); });
        refusal = dialog->errorLabel()->text();
        // The field groups digits, so 600000 reads back as "600.000".
        kept = dialog->isVisible() && dialog->handoverField()->text() == QStringLiteral("600.000");
        EXPECT_NE(page->report()->closeButton(), nullptr);
        dialog->handoverField()->setText(QStringLiteral("500000"));
        dialog->noteField()->setText(QStringLiteral("Bàn giao cho Minh"));
        QTest::keyClick(dialog->noteField()->edit(), Qt::Key_Return);
    });
    page->report()->closeButton()->click();
    EXPECT_EQ(refusal, QStringLiteral("Số tiền bàn giao không được lớn hơn tiền mặt đếm được."));
    EXPECT_TRUE(kept);
    // The refusal was told in the dialog alone; the page carries no notice of it.
    EXPECT_EQ(noticeOf(*page), QString());
    ASSERT_TRUE(reportReads(*page, QStringLiteral("Ca #1 (đã chốt)")));
    ASSERT_TRUE(waitFor([&] { return page->openCard()->isVisible(); }));
    ShiftReportView *report = page->report();
    EXPECT_EQ(report->closeButton(), nullptr);
    EXPECT_EQ(report->rowValue(QStringLiteral("Chênh lệch")), money(0));
    // The corrected handover: 545'000 - 500'000 = 45'000.
    EXPECT_EQ(report->rowValue(QStringLiteral("Còn lại trong két")), money(45'000));
    EXPECT_EQ(report->rowValue(QStringLiteral("Ghi chú")), QStringLiteral("Bàn giao cho Minh"));
    // Exactly one entry: the refused attempt must leave none.
    EXPECT_EQ(auditCount(QStringLiteral("shift_closed")), 1);

    // A new visit starts with the opening card alone.
    auto again = open();
    EXPECT_TRUE(again->openCard()->isVisible());
    EXPECT_EQ(again->report(), nullptr);
    // Opening a new shift replaces the closed one's report.
    page->openButton()->click();
    ASSERT_TRUE(reportReads(*page, QStringLiteral("Ca #2 đang mở")));
}

TEST_F(ShiftPageTest, AShiftOpenedElsewhereShowsWithoutTheOpeningCard)
{
    auto page = open();
    auto store = shifts();
    // Goes straight to the store without touching the page, as another till would; the page has to
    // notice by itself. The lambda holds its own copy of `store`.
    onWorker([store] { store->open(120'000); });
    ASSERT_TRUE(reportReads(*page, QStringLiteral("Ca #1 đang mở")));
    EXPECT_TRUE(page->openCard()->isHidden());
    EXPECT_EQ(page->report()->rowValue(QStringLiteral("Tiền mặt đầu ca")), money(120'000));
    // Pressed on a stale screen, "Mở ca" is refused by the store.
    page->openShift();
    ASSERT_TRUE(waitFor([&] {
        return noticeOf(*page) == QStringLiteral("Đã có ca đang mở. Hãy chốt ca hiện tại trước.");
    }));
}
