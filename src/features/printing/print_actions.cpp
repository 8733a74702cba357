#include "features/printing/print_actions.h"

#include "services/app_services.h"
#include "services/store_graph.h"
#include "data/db/app_database.h"
#include "data/repositories/settings_repository.h"
#include "domain/app_exception.h"
#include "printing/print_service.h"
#include "ui/app_dialog.h"
#include "ui/notice_host.h"
#include "ui/jobs.h"
#include "ui/style_roles.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <future>
#include <optional>

namespace {

const QString kSettingsTable = QStringLiteral("app_settings");

QString notReady()
{
    return QStringLiteral("Dữ liệu chưa sẵn sàng. Vui lòng thử lại.");
}

// The program's print service on one database. It keeps the database and the settings store
// alive while a print holds it, and runs the service's database steps as jobs of the database
// worker, waiting for each, so that the caller's thread (the background lane) does the
// printer input and output and the worker never waits on a printer.
class ProgramPrinter : public ReceiptPrinter
{
public:
    ProgramPrinter(std::shared_ptr<AppDatabase> db, std::shared_ptr<SettingsRepository> settings,
        Clock clock)
        : db_(std::move(db))
        , settings_(std::move(settings))
        , service_(*db_, *settings_, std::move(clock), collaborators(db_))
    { }

    PrintOutcome printOrder(qint64 orderId) override { return service_.printOrder(orderId); }
    PrintOutcome printKitchen(qint64 orderId, bool all) override
    {
        return service_.printKitchen(orderId, all);
    }
    PrintOutcome printKitchenCancels(qint64 orderId) override
    {
        return service_.printKitchenCancels(orderId);
    }
    PrintOutcome printTest(PrinterRole role) override { return service_.printTest(role); }

private:
    static PrintCollaborators collaborators(const std::shared_ptr<AppDatabase> &db)
    {
        PrintCollaborators parts = PrintCollaborators::standard();
        std::weak_ptr<AppDatabase> weak = db;
        parts.onDatabase = [weak](const std::function<void()> &step) {
            const std::shared_ptr<AppDatabase> database = weak.lock();
            if (!database)
                throw AppException(notReady());
            auto finished = std::make_shared<std::promise<void>>();
            std::future<void> outcome = finished->get_future();
            database->run(
                [step, finished] {
                    try {
                        step();
                        finished->set_value();
                    } catch (...) {
                        finished->set_exception(std::current_exception());
                    }
                },
                qApp, [] {},
                // The job never ran (the database closed meanwhile).
                [finished](std::exception_ptr error) {
                    try {
                        finished->set_exception(error);
                    } catch (const std::future_error &) {
                    }
                });
            outcome.get();
        };
        return parts;
    }

    std::shared_ptr<AppDatabase> db_;
    std::shared_ptr<SettingsRepository> settings_;
    PrintService service_;
};

// What the print actions keep per open database: the shared watch and the printer. It lives
// as a child of AppServices and starts afresh when the data is replaced.
class PrintingState : public QObject
{
public:
    explicit PrintingState(AppServices &services)
        : QObject(&services)
        , services_(services)
    {
        setObjectName(QStringLiteral("korvane-printing-state"));
    }

    static PrintingState &of(AppServices &services)
    {
        auto *state = services.findChild<PrintingState *>(
            QStringLiteral("korvane-printing-state"), Qt::FindDirectChildrenOnly);
        if (!state)
            state = new PrintingState(services);
        state->followDatabase();
        return *state;
    }

    PrinterSettingsWatch &watch()
    {
        if (!watch_)
            watch_ = new PrinterSettingsWatch(services_, this);
        return *watch_;
    }

    std::shared_ptr<ReceiptPrinter> printer()
    {
        if (chosen_)
            return chosen_;
        if (!program_) {
            const std::shared_ptr<StoreGraph> stores = services_.stores();
            program_ = std::make_shared<ProgramPrinter>(
                stores->sharedDatabase(), stores->settings(), services_.clock());
        }
        return program_;
    }

    void choose(std::shared_ptr<ReceiptPrinter> printer) { chosen_ = std::move(printer); }

    TakeBackAlerts &alerts()
    {
        if (!alerts_)
            alerts_ = new TakeBackAlerts(services_, this);
        return *alerts_;
    }

private:
    void followDatabase()
    {
        const std::shared_ptr<AppDatabase> current = services_.database();
        if (!current)
            throw AppException(notReady());
        if (current == db_.lock())
            return;
        db_ = current;
        delete watch_;
        delete alerts_;
        program_.reset();
        chosen_.reset();
    }

    AppServices &services_;
    std::weak_ptr<AppDatabase> db_;
    QPointer<PrinterSettingsWatch> watch_;
    QPointer<TakeBackAlerts> alerts_;
    std::shared_ptr<ReceiptPrinter> program_;
    std::shared_ptr<ReceiptPrinter> chosen_;
};

bool isOn(const std::optional<PrinterSettings> &settings)
{
    return settings && settings->mode != PrintMode::off;
}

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

// The alerts of the data a send begins on, told that the send of `orderId` is under way until
// the returned call ends it; none when that data has gone meanwhile.
std::pair<QPointer<TakeBackAlerts>, std::function<void()>> sendingOf(
    AppServices &services, qint64 orderId)
{
    const QPointer<TakeBackAlerts> alerts = &takeBackAlerts(services);
    alerts->sendingStarted(orderId);
    return {alerts, [alerts, orderId] {
                if (alerts)
                    alerts->sendingEnded(orderId);
            }};
}

// "Không có món mới": true when the person asked to print the whole order again.
bool askReprintAll(QWidget *context, const LabelSet &labels, const QString &message)
{
    AppDialog dialog(context,
        QStringLiteral("Không có ") + labels.lc(LabelKey::product) + QStringLiteral(" mới"));
    auto *text = new QLabel(message + QStringLiteral("\n\n") + QStringLiteral("In lại toàn bộ ")
            + labels.of(LabelKey::ticket) + QStringLiteral(" ra máy ")
            + labels.of(LabelKey::kitchenShort) + QStringLiteral("?"),
        &dialog);
    text->setWordWrap(true);
    dialog.body()->addWidget(text);
    QObject::connect(dialog.addButton(QStringLiteral("Không"), ButtonVariant::text),
        &QPushButton::clicked, &dialog, &QDialog::reject);
    QPushButton *yes = dialog.addButton(QStringLiteral("In lại tất cả"), ButtonVariant::filled);
    QObject::connect(yes, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.setInitialFocus(yes);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

// ---- The watch

PrinterSettingsWatch::PrinterSettingsWatch(AppServices &services, QObject *parent)
    : QObject(parent)
    , services_(services)
    , db_(services.database())
{
    if (!db_)
        throw AppException(notReady());
    watchPrinters();
    watchFooter();
}

PrinterSettingsWatch::~PrinterSettingsWatch() = default;

void PrinterSettingsWatch::watchPrinters()
{
    const std::shared_ptr<SettingsRepository> store = services_.stores()->settings();
    const auto read = [this, store](PrinterRole role, std::optional<PrinterSettings> &value) {
        auto query = std::make_unique<LiveQuery<PrinterSettings>>(*db_,
            QStringList {kSettingsTable}, [store, role] { return store->printerSettings(role); });
        LiveQuery<PrinterSettings> *source = query.get();
        connect(source, &LiveQueryBase::changed, this, [this, source, &value] {
            value = source->error() ? std::nullopt : source->value();
            emit printersChanged();
        });
        return query;
    };
    cashier_ = read(PrinterRole::cashier, cashierValue_);
    kitchen_ = read(PrinterRole::kitchen, kitchenValue_);
}

void PrinterSettingsWatch::watchFooter()
{
    const std::shared_ptr<SettingsRepository> store = services_.stores()->settings();
    footer_ = std::make_unique<LiveQuery<QString>>(*db_, QStringList {kSettingsTable},
        [store] { return store->receiptExtras().notice.trimmed(); });
    LiveQuery<QString> *source = footer_.get();
    connect(source, &LiveQueryBase::changed, this, [this, source] {
        footerValue_ = source->error() ? std::nullopt : source->value();
        emit receiptFooterChanged();
    });
}

// A re-read keeps the values read so far until the new ones arrive, so the screens do not
// flicker through "loading".
void PrinterSettingsWatch::invalidatePrinters()
{
    watchPrinters();
}

void PrinterSettingsWatch::invalidateReceiptFooter()
{
    watchFooter();
}

PrinterSettingsWatch &printerSettingsWatch(AppServices &services)
{
    return PrintingState::of(services).watch();
}

std::shared_ptr<ReceiptPrinter> receiptPrinter(AppServices &services)
{
    return PrintingState::of(services).printer();
}

void setReceiptPrinter(AppServices &services, std::shared_ptr<ReceiptPrinter> printer)
{
    PrintingState::of(services).choose(std::move(printer));
}

TakeBackAlerts &takeBackAlerts(AppServices &services)
{
    return PrintingState::of(services).alerts();
}

// ---- The questions

bool printingEnabled(const PrinterSettingsWatch &watch)
{
    return isOn(watch.cashier());
}

bool kitchenPrintingEnabled(const PrinterSettingsWatch &watch)
{
    return isOn(watch.kitchen());
}

bool autoPrintOn(const PrinterSettingsWatch &watch)
{
    const std::optional<PrinterSettings> cashier = watch.cashier();
    return isOn(cashier) && cashier->autoPrint;
}

// ---- The actions

namespace {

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

void printKitchenWithFeedback(QWidget *context, AppServices &services, qint64 orderId, bool all,
    std::function<void()> finished)
{
    const QPointer<QWidget> screen(context);
    const LabelSet labels = services.labels();
    const std::optional<PrintStart> start = startPrinting(context, services, std::move(finished));
    if (!start)
        return;
    const QPointer<NoticeHost> messenger = start->messenger;
    const auto sending = sendingOf(services, orderId);
    const QPointer<TakeBackAlerts> alerts = sending.first;
    const std::function<void()> sent = sending.second;
    const std::function<void()> end = [ended = start->end, sent] {
        sent();
        ended();
    };
    const std::shared_ptr<ReceiptPrinter> printer = start->printer;
    tell(messenger,
        QStringLiteral("Đang gửi ") + labels.of(LabelKey::ticket) + QStringLiteral(" tới ")
            + labels.of(LabelKey::kitchenShort) + QStringLiteral("…"));
    AppServices *owner = &services;
    services.jobs().background(
        messenger.data(), [printer, orderId, all] { return printer->printKitchen(orderId, all); },
        [messenger, labels, all, end](PrintOutcome outcome) {
            if (outcome == PrintOutcome::cancelled)
                tell(messenger, PrintService::cancelledNotice());
            else if (all)
                tell(messenger,
                    QStringLiteral("Đã in lại toàn bộ ") + labels.of(LabelKey::ticket)
                        + QStringLiteral("."));
            else
                tell(messenger,
                    QStringLiteral("Đã gửi ") + labels.of(LabelKey::ticket) + QStringLiteral(" tới ")
                        + labels.lc(LabelKey::kitchen) + QStringLiteral("."));
            end();
        },
        [messenger, screen, labels, orderId, owner, end, alerts](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const NothingNewForKitchen &nothingNew) {
                if (messenger)
                    messenger->hideNotice();
                if (!screen || !screen->isVisible()) {
                    end();
                    return;
                }
                const bool again = askReprintAll(screen, labels, nothingNew.message());
                if (again && screen && screen->isVisible()) {
                    printKitchenWithFeedback(screen, *owner, orderId, true, end);
                    return;
                }
                end();
            } catch (...) {
                const QString reason = errorTextOf(std::current_exception());
                tellFailure(messenger, reason);
                if (alerts)
                    alerts->report(orderId, reason);
                end();
            }
        });
}

void sendTakeBacksWithFeedback(QWidget *context, AppServices &services,
    const KitchenTakeBack &takeBack, std::function<void()> finished)
{
    const LabelSet labels = services.labels();
    const std::optional<PrintStart> start = startPrinting(context, services, std::move(finished));
    if (!start)
        return;
    const QString subject = takeBack.subject(labels);
    tell(start->messenger,
        QStringLiteral("Đang báo hủy ") + subject + QStringLiteral(" tới ")
            + labels.of(LabelKey::kitchenShort) + QStringLiteral("…"));
    const qint64 orderId = takeBack.orderId;
    // While the send runs the order shows no alert; a failure keeps its reason beside it.
    const auto sending = sendingOf(services, orderId);
    const QPointer<TakeBackAlerts> alerts = sending.first;
    const std::function<void()> sent = sending.second;
    PrintStart s = *start;
    s.end = [ended = start->end, sent] {
        sent();
        ended();
    };
    services.jobs().background(
        start->messenger.data(),
        [printer = start->printer, orderId] { return printer->printKitchenCancels(orderId); },
        [s, labels, subject](PrintOutcome outcome) {
            tell(s.messenger,
                outcome == PrintOutcome::cancelled
                    ? PrintService::cancelledNotice()
                    : QStringLiteral("Đã báo hủy ") + subject + QStringLiteral(" tới ")
                        + labels.lc(LabelKey::kitchen) + QStringLiteral("."));
            s.end();
        },
        [s, labels, takeBack, alerts](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const NothingNewForKitchen &) {
                if (s.messenger)
                    s.messenger->hideNotice();
            } catch (...) {
                const QString reason = errorTextOf(std::current_exception());
                TakeBackAlert alert {{takeBack.orderId, takeBack.code,
                                         takeBack.orderVoided ? OrderStatus::voided : OrderStatus::paid,
                                         0, 1},
                    reason};
                tellFailure(s.messenger, alert.text(labels));
                if (alerts)
                    alerts->report(takeBack.orderId, reason);
            }
            s.end();
        });
}

void sendTakeBacksAfterPayment(
    QWidget *context, AppServices &services, const KitchenTakeBack &takeBack)
{
    const PrinterSettingsWatch *watch = nullptr;
    std::shared_ptr<StoreGraph> stores;
    try {
        watch = &printerSettingsWatch(services);
        stores = services.stores();
    } catch (const AppException &) {
        return; // the data went: nothing to send from
    }
    if (!kitchenPrintingEnabled(*watch))
        return;
    const QPointer<QWidget> screen(context);
    AppServices *owner = &services;
    services.jobs().db(
        context,
        [orders = stores->orders(), orderId = takeBack.orderId] {
            return !orders->kitchenDelta(orderId).cancels.isEmpty();
        },
        [screen, owner, takeBack](bool waiting) {
            if (waiting && screen)
                sendTakeBacksWithFeedback(screen, *owner, takeBack);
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
