#pragma once

#include "features/printing/shop_printers.h"

#include <QLabel>
#include <QMargins>
#include <QObject>
#include <QPointer>

#include <functional>

class AppServices;
class QWidget;

// Prints the receipt of `orderId` on the cashier printer, showing "Đang gửi lệnh in…" and then
// "Đã gửi lệnh in.", "Đã hủy lệnh in." or the failure's own text in the floating notice of
// `context`'s window; a failure is an error there, which stays until closed. The outcome is reported even when `context` has gone meanwhile, as long
// as its window lives. `finished` follows the outcome on the UI thread, whatever it was.
void printOrderWithFeedback(QWidget *context, AppServices &services, qint64 orderId,
    std::function<void()> finished = {});

// The receipt's notice line on a screen, in small body text with `insets` around it; it takes
// no space while the line loads, when reading it failed or when the line is empty.
class ReceiptNoticeText : public QLabel
{
    Q_OBJECT

public:
    ReceiptNoticeText(AppServices &services, QMargins insets, QWidget *parent = nullptr);

private:
    void refresh();

    QPointer<PrinterSettingsWatch> watch_;
};
