/*
 * Gives the screens one settings watch and one printer per open database, both reached through an
 * object hung on AppServices. Each access first compares the open database with the one last seen
 * and drops the old watch and printer when they differ. A print runs on its caller's thread, which
 * hands database steps to the database worker and blocks until they end. Settings come through
 * live queries, which fill optional values and then signal; the yes/no questions at the end read
 * only those values.
 */
#include "features/printing/shop_printers.h"

#include "services/app_services.h"
#include "services/store_graph.h"
#include "data/db/app_database.h"
#include "data/repositories/settings_repository.h"
#include "domain/app_exception.h"
#include "printing/print_service.h"

#include <QCoreApplication>
#include <QPointer>

#include <future>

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
        // Keeps the standard collaborators and replaces just the way database steps are run.
        PrintCollaborators parts = PrintCollaborators::standard();
        std::weak_ptr<AppDatabase> weak = db;
        // Must not be called on the database worker itself: it would wait for a job queued behind
        // it.
        parts.onDatabase = [weak](const std::function<void()> &step) {
            const std::shared_ptr<AppDatabase> database = weak.lock();
            if (!database)
                throw AppException(notReady());
            // Shared by both callbacks, because either the job or the failure handler may be the
            // one that settles it.
            auto finished = std::make_shared<std::promise<void>>();
            std::future<void> outcome = finished->get_future();
            database->run(
                [step, finished] {
                    // A failing step is carried over to the waiting thread instead of escaping
                    // into the worker.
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
                    // Settling a promise twice throws future_error; if the job has already set its
                    // outcome, that first outcome stands.
                    try {
                        finished->set_exception(error);
                    } catch (const std::future_error &) {
                    }
                });
            // Blocks until the step has ended and rethrows its exception here, so the print
            // service sees it as if it had run the step itself.
            outcome.get();
        };
        return parts;
    }

    // Declared before service_, which is built from both and must be destroyed before them.
    std::shared_ptr<AppDatabase> db_;
    std::shared_ptr<SettingsRepository> settings_;
    PrintService service_;
};

// What the printing screens share per open database: the settings watch and the printer. It lives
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
        // The class has no Q_OBJECT, so the lookup cannot tell it from other QObjects by type: the
        // name alone identifies it, and no other direct child may carry that name.
        auto *state = services.findChild<PrintingState *>(
            QStringLiteral("korvane-printing-state"), Qt::FindDirectChildrenOnly);
        if (!state)
            state = new PrintingState(services);
        // Runs on every access, before watch(), printer() or choose(), so none of them works with
        // what belonged to replaced data.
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
        // A printer that was set wins; the program's own is built only when first needed and then
        // reused.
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

private:
    void followDatabase()
    {
        const std::shared_ptr<AppDatabase> current = services_.database();
        if (!current)
            throw AppException(notReady());
        // An expired pointer locks to null, which never equals the non-null current one, so a
        // closed database and the very first call both count as a change.
        if (current == db_.lock())
            return;
        db_ = current;
        // Ends every reference watch() handed out, so a holder that outlives a data change needs a
        // QPointer; the member, being one, turns null by itself.
        delete watch_;
        // Drops only this reference: a print still holding the shared pointer keeps its printer
        // and database until it ends.
        program_.reset();
        chosen_.reset();
    }

    AppServices &services_;
    std::weak_ptr<AppDatabase> db_;
    QPointer<PrinterSettingsWatch> watch_;
    std::shared_ptr<ReceiptPrinter> program_;
    std::shared_ptr<ReceiptPrinter> chosen_;
};

bool isOn(const std::optional<PrinterSettings> &settings)
{
    // Settings that are still loading or failed to load count as off.
    return settings && settings->mode != PrintMode::off;
}

} // namespace

// ---- The watch

PrinterSettingsWatch::PrinterSettingsWatch(AppServices &services, QObject *parent)
    : QObject(parent)
    , services_(services)
    , db_(services.database())
{
    // Must come before the two calls below, which dereference db_.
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
        // The reference points at a member of this object, and the connection ends with this
        // object, so it cannot dangle. Each printer signals separately: at the first
        // printersChanged, the other printer's value may still be empty.
        connect(source, &LiveQueryBase::changed, this, [this, source, &value] {
            value = source->error() ? std::nullopt : source->value();
            emit printersChanged();
        });
        return query;
    };
    // Assigning destroys the previous query and its connection, so only the newest one writes the
    // value.
    cashier_ = read(PrinterRole::cashier, cashierValue_);
    kitchen_ = read(PrinterRole::kitchen, kitchenValue_);
}

void PrinterSettingsWatch::watchFooter()
{
    const std::shared_ptr<SettingsRepository> store = services_.stores()->settings();
    // A blank notice loads as an empty string, which differs from the missing value that means
    // loading or failed.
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
    // The data check runs first and may clear an older choice, so the printer set here survives
    // it.
    PrintingState::of(services).choose(std::move(printer));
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
    // The first test also guards the dereference; with autoPrint true but the mode off, the answer
    // is still false.
    return isOn(cashier) && cashier->autoPrint;
}
