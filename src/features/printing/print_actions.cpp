#include "features/printing/print_actions.h"

#include "services/app_services.h"
#include "domain/app_exception.h"
#include "printing/print_service.h"
#include "ui/notice_host.h"
#include "ui/jobs.h"
#include "ui/style_roles.h"

#include <QPointer>

#include <optional>

namespace {

// Where the outcome of a print goes: the notice of the window that started it, which outlives
// the screen, so the outcome is still reported after the screen has gone.
QPointer<NoticeHost> messengerOf(QWidget *context)
{
    return context ? NoticeHost::forWindow(context) : nullptr;
}

// News goes by itself; a failure stays until the person closes it.
void tell(const QPointer<NoticeHost> &messenger, const QString &text,
    NoticeKind kind = NoticeKind::news)
{
    if (messenger)
        messenger->showNotice(text, kind);
}

void tellFailure(const QPointer<NoticeHost> &messenger, const QString &text)
{
    tell(messenger, text, NoticeKind::error);
}

// What both print actions start from: where their notices go, the call that ends them and the
// printer.
struct PrintStart
{
    QPointer<NoticeHost> messenger;
    std::function<void()> end;
    std::shared_ptr<ReceiptPrinter> printer;
};

// The start of a print action for `context`, or none when the printer cannot be had: then the
// reason was told and `finished` called.
std::optional<PrintStart> startPrinting(
    QWidget *context, AppServices &services, std::function<void()> finished)
{
    PrintStart start {messengerOf(context), [finished = std::move(finished)] {
                          if (finished)
                              finished();
                      }, nullptr};
    try {
        start.printer = receiptPrinter(services);
    } catch (...) {
        tellFailure(start.messenger, errorTextOf(std::current_exception()));
        start.end();
        return std::nullopt;
    }
    return start;
}

} // namespace

// ---- The actions

void printOrderWithFeedback(
    QWidget *context, AppServices &services, qint64 orderId, std::function<void()> finished)
{
    const std::optional<PrintStart> start = startPrinting(context, services, std::move(finished));
    if (!start)
        return;
    tell(start->messenger, QStringLiteral("Đang gửi lệnh in…"));
    services.jobs().background(
        start->messenger.data(),
        [printer = start->printer, orderId] { return printer->printOrder(orderId); },
        [s = *start](PrintOutcome outcome) {
            tell(s.messenger,
                outcome == PrintOutcome::printed ? QStringLiteral("Đã gửi lệnh in.")
                                                 : PrintService::cancelledNotice());
            s.end();
        },
        [s = *start](std::exception_ptr error) {
            tellFailure(s.messenger, errorTextOf(error));
            s.end();
        });
}

// ---- The notice line

ReceiptNoticeText::ReceiptNoticeText(AppServices &services, QMargins insets, QWidget *parent)
    : QLabel(parent)
{
    setTextRole(this, TextRole::bodySmall);
    setWordWrap(true);
    setContentsMargins(insets);
    setVisible(false);
    try {
        watch_ = &printerSettingsWatch(services);
    } catch (const AppException &) {
        return; // no data: nothing to show
    }
    connect(watch_, &PrinterSettingsWatch::receiptFooterChanged, this, &ReceiptNoticeText::refresh);
    refresh();
}

void ReceiptNoticeText::refresh()
{
    const std::optional<QString> footer = watch_ ? watch_->receiptFooter() : std::nullopt;
    const QString text = footer.value_or(QString());
    setText(text);
    setVisible(!text.isEmpty());
}
