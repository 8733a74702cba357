/*
 * Carries a print request from an order id to a printer. Each request checks the printer's
 * settings, gathers its data in a database step, and only then renders and sends outside that
 * step, either as a page for the system's printing or as a raster job through a transport. Kitchen
 * requests add two things: a turn that keeps requests for one order apart, and a second database
 * step that records what the ticket carried once it has printed. The turn must span both steps,
 * because the next request works out what is new from that record.
 */
#include "printing/print_service.h"

#include "data/db/app_database.h"
#include "data/repositories/menu_repository.h"
#include "data/repositories/order_repository.h"
#include "data/repositories/settings_repository.h"
#include "domain/app_exception.h"
#include "domain/log_categories.h"
#include "printing/esc_pos.h"
#include "printing/raster_layout.h"

namespace {

QString capitalised(const QString &text)
{
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1);
}

ShopProfileData shopProfile(AppDatabase &db)
{
    const auto &shop = db.shopProfile();
    return shop.select().where(shop.id.equals(1)).getSingle();
}

} // namespace

KitchenPrintedNotRecorded::KitchenPrintedNotRecorded(const LabelSet &labels, qint64 orderCode,
    qint64 orderId, KitchenSent carried, std::exception_ptr recordFailure)
    : AppException(stateOf(labels, orderCode) + QStringLiteral("."))
    , orderId_(orderId)
    , carried_(std::move(carried))
    , recordFailure_(std::move(recordFailure))
{ }

QString KitchenPrintedNotRecorded::stateOf(const LabelSet &labels, qint64 orderCode)
{
    return capitalised(labels.of(LabelKey::ticket)) + QStringLiteral(" của đơn #")
        + QString::number(orderCode) + QStringLiteral(" đã in nhưng chưa ghi nhận");
}

// A lock per order id, built from one mutex, one condition variable and the set of busy ids.
// Requests for different orders hold the mutex only briefly and print side by side; a second
// request for the same order waits in the constructor until the first turn is destroyed, which
// also happens when printing throws.
class PrintService::OrderTurn
{
public:
    OrderTurn(PrintService &service, qint64 orderId)
        : service_(service)
        , orderId_(orderId)
    {
        std::unique_lock lock(service_.turnsMutex_);
        // The wait gives up the mutex while the id is busy and holds it again on return, so
        // checking and inserting are one step and two waiters cannot both take the same order.
        service_.turnFreed_.wait(lock, [&] { return !service_.busyOrders_.contains(orderId_); });
        service_.busyOrders_.insert(orderId_);
    }
    ~OrderTurn()
    {
        {
            std::lock_guard lock(service_.turnsMutex_);
            service_.busyOrders_.remove(orderId_);
        }
        // Waiters for all orders share this variable. Waking just one could pick a thread whose
        // order is still busy and leave the one that can now run asleep.
        service_.turnFreed_.notify_all();
    }
    OrderTurn(const OrderTurn &) = delete;
    OrderTurn &operator=(const OrderTurn &) = delete;

private:
    PrintService &service_;
    qint64 orderId_;
};

PrintCollaborators PrintCollaborators::standard(BluetoothPrinterTransport::BluetoothSend bluetoothSend)
{
    PrintCollaborators parts;
    parts.rasterizer = renderReceiptBitmap;
    parts.kitchenRasterizer = renderKitchenBitmap;
    parts.transportFactory = [](const QString &host, int port) -> std::unique_ptr<PrinterTransport> {
        return std::make_unique<TcpPrinterTransport>(
            host, port, std::chrono::seconds(5), std::chrono::seconds(15));
    };
    // The send function is captured by value, since the factory outlives this call's parameter.
    parts.bluetoothTransportFactory
        = [bluetoothSend](const QString &address) -> std::unique_ptr<PrinterTransport> {
        return std::make_unique<BluetoothPrinterTransport>(address, bluetoothSend);
    };
    parts.systemPrint = ::systemPrint;
    parts.receiptPdf = buildReceiptPage;
    parts.kitchenPdf = buildKitchenPage;
    // The onDatabase part stays empty, so database steps run on the calling thread unless the
    // caller sets it.
    return parts;
}

// The order and menu stores are built from program_, so it must stay declared before them in the
// class. The settings are held by reference, also inside the labels callback, and must outlive the
// service.
PrintService::PrintService(
    AppDatabase &db, SettingsRepository &settings, Clock clock, PrintCollaborators collaborators)
    : settings_(settings)
    , program_(StoreContext::internal(
          db, std::move(clock), [&settings] { return settings.labels(); }))
    , orders_(program_)
    , menu_(program_)
    , parts_(std::move(collaborators))
{ }

// Callers let the step fill their local variables by reference, which works only because this
// returns after the step has finished. A replacement executor must keep to that.
void PrintService::onDatabase(const std::function<void()> &step) const
{
    if (parts_.onDatabase)
        parts_.onDatabase(step);
    else
        step();
}

PrinterSettings PrintService::requireConfigured(PrinterRole role) const
{
    PrinterSettings settings;
    LabelSet labels = LabelSet::cafe();
    // The words are needed only for the refusal, so they are read only when the printer is off, in
    // the same step as the settings.
    onDatabase([&] {
        settings = settings_.printerSettings(role);
        if (settings.mode == PrintMode::off)
            labels = settings_.labels();
    });
    if (settings.mode != PrintMode::off)
        return settings;
    if (role == PrinterRole::kitchen)
        throw AppException(QStringLiteral("Chưa bật máy in ") + labels.of(LabelKey::kitchenShort)
            + QStringLiteral(". Vào Cài đặt → Máy in → ") + labels.kitchen()
            + QStringLiteral(" để cấu hình."));
    throw AppException(QStringLiteral("Chưa bật máy in. Vào Cài đặt → Máy in để cấu hình."));
}

PrintOutcome PrintService::printOrder(qint64 orderId)
{
    const PrinterSettings settings = requireConfigured(PrinterRole::cashier);
    std::optional<ReceiptData> data;
    qint64 code = 0;
    // One step gathers everything the receipt needs, so a slow printer later does not hold up
    // database work.
    onDatabase([&] {
        const OrderWithItems order = orders_.getOrder(orderId);
        const QHash<qint64, QString> tables = menu_.tableLabels();
        data = ReceiptData::fromOrder(order, settings_.receiptExtras(), settings_.labels(),
            shopProfile(program_.db()), placeLabel(order.order, tables));
        code = order.order.code;
    });
    const QString jobName = (data->status == OrderStatus::open ? QStringLiteral("Phiếu tạm tính")
                                                               : QStringLiteral("Phiếu tính tiền"))
        + QStringLiteral(" #") + QString::number(code);
    return print(*data, settings, jobName);
}

PrintOutcome PrintService::printKitchen(qint64 orderId, bool all)
{
    return printKitchenScope(orderId, all ? KitchenScope::wholeOrder : KitchenScope::whatIsNew);
}

PrintOutcome PrintService::printKitchenCancels(qint64 orderId)
{
    return printKitchenScope(orderId, KitchenScope::takeBacks);
}

// The common path of all kitchen tickets. It reads the order and its delta, builds the ticket
// together with a matching record of what it carries, prints, and marks that record as sent only
// after the printer took the ticket. An exception thrown inside the first step, such as
// NothingNewForKitchen, ends the request before anything is printed.
PrintOutcome PrintService::printKitchenScope(qint64 orderId, KitchenScope scope)
{
    const PrinterSettings settings = requireConfigured(PrinterRole::kitchen);
    // Taken before the delta is read and held until the record is written. Otherwise two requests
    // could read the same pending units and print them twice.
    const OrderTurn turn(*this, orderId);

    std::optional<KitchenTicket> ticket;
    KitchenSent carried;
    QString jobName;
    LabelSet ticketLabels = LabelSet::cafe();
    qint64 orderCode = 0;
    onDatabase([&] {
        const OrderWithItems order = orders_.getOrder(orderId);
        const LabelSet labels = settings_.labels();
        KitchenDelta delta = orders_.kitchenDelta(orderId);
        const bool all = scope == KitchenScope::wholeOrder;
        // Cancellations still to print are something to print, even with no line left.
        const bool nothing = scope != KitchenScope::takeBacks && order.items.isEmpty()
            && (all || delta.cancels.isEmpty());
        // A take-backs request skips this check; without any cancellation it is answered further
        // down by NothingNewForKitchen.
        if (nothing)
            throw AppException(QStringLiteral("Đơn chưa có ") + labels.lc(LabelKey::product)
                + QStringLiteral(" nào để in ") + labels.of(LabelKey::ticket) + QStringLiteral("."));
        const QHash<qint64, QString> tables = menu_.tableLabels();
        const QString code = QStringLiteral(" #") + QString::number(order.order.code);
        const QString ticketWord = capitalised(labels.of(LabelKey::ticket));
        const QString first = ticketWord + QStringLiteral(" ") + labels.of(LabelKey::kitchenShort);
        ticketLabels = labels;
        orderCode = order.order.code;
        // Whatever becomes of this send (a printer that is off, the program stopped before it
        // answers), the order now waits for the kitchen until a ticket carries it.
        if (scope != KitchenScope::takeBacks && !delta.sentBefore && !order.items.isEmpty())
            orders_.markKitchenSendStarted(orderId);
        if (all) {
            ticket = KitchenTicket::fromOrder(order, tables, program_.now(), labels);
            carried = KitchenSent::ofWholeOrder(order.items, delta);
            jobName = first + (delta.sentBefore ? QStringLiteral(" (in lại)") : QString()) + code;
            return;
        }
        // Dropping the lines here keeps them out of both the ticket and the record, so unsent
        // items stay pending.
        if (scope == KitchenScope::takeBacks)
            delta.lines.clear();
        if (delta.isEmpty())
            throw NothingNewForKitchen(labels);
        ticket = KitchenTicket::fromDelta(order, delta, tables, program_.now(), labels);
        // Taken from the same delta as the ticket, so units ordered while it prints are not marked
        // as sent.
        carried = KitchenSent::of(delta);
        jobName = (delta.sentBefore ? ticketWord + QStringLiteral(" bổ sung") : first) + code;
    });

    const PrintOutcome outcome = printTicket(*ticket, settings, jobName);
    // A print that was called off ends here without a record, and the same lines come up again
    // next time.
    if (outcome != PrintOutcome::printed)
        return outcome;
    try {
        onDatabase([&] { orders_.markKitchenSent(orderId, carried); });
    } catch (...) {
        // The kitchen has the ticket: what failed is only the record of it.
        qCWarning(lcPrinting) << "A kitchen ticket printed but its record failed";
        throw KitchenPrintedNotRecorded(
            ticketLabels, orderCode, orderId, carried, std::current_exception());
    }
    return outcome;
}

// Works without an order, so it takes no turn and records nothing as sent.
PrintOutcome PrintService::printTest(PrinterRole role)
{
    const PrinterSettings settings = requireConfigured(role);
    if (role == PrinterRole::kitchen) {
        LabelSet labels = LabelSet::cafe();
        onDatabase([&] { labels = settings_.labels(); });
        return printTicket(KitchenTicket::sample(program_.now(), labels), settings,
            QStringLiteral("In thử ") + labels.of(LabelKey::ticket) + QStringLiteral(" ")
                + labels.of(LabelKey::kitchenShort));
    }
    std::optional<ReceiptData> data;
    onDatabase([&] {
        data = ReceiptData::sample(
            shopProfile(program_.db()), program_.now(), settings_.receiptExtras(), settings_.labels());
    });
    return print(*data, settings, QStringLiteral("In thử Korvane"));
}

// System printing reports its own outcome, which may be a cancelled dialog. The raster path has no
// such answer: it reports printed once send returns, and a failure leaves as an exception.
PrintOutcome PrintService::print(
    const ReceiptData &data, const PrinterSettings &settings, const QString &jobName) const
{
    switch (settings.mode) {
    case PrintMode::windows:
        return parts_.systemPrint(
            parts_.receiptPdf(data, settings.paperMm), jobName, settings.windowsPrinter);
    case PrintMode::lan:
    case PrintMode::bluetooth: {
        const MonoBitmap image = parts_.rasterizer(data, widthDotsFor(settings.paperMm));
        rawTransport(settings)->send(buildReceiptJob(image));
        return PrintOutcome::printed;
    }
    // Both callers have already refused this mode through requireConfigured; the throw covers a
    // call that did not.
    case PrintMode::off:
        break;
    }
    throw AppException(QStringLiteral("Chưa bật máy in."));
}

// Chooses the path as print does, with the kitchen's page and raster. Its outcome decides whether
// printKitchenScope records the ticket, so printed must be returned only after the job was handed
// over.
PrintOutcome PrintService::printTicket(
    const KitchenTicket &ticket, const PrinterSettings &settings, const QString &jobName) const
{
    switch (settings.mode) {
    case PrintMode::windows:
        return parts_.systemPrint(
            parts_.kitchenPdf(ticket, settings.paperMm), jobName, settings.windowsPrinter);
    case PrintMode::lan:
    case PrintMode::bluetooth: {
        const MonoBitmap image = parts_.kitchenRasterizer(ticket, widthDotsFor(settings.paperMm));
        rawTransport(settings)->send(buildReceiptJob(image));
        return PrintOutcome::printed;
    }
    case PrintMode::off:
        break;
    }
    throw AppException(QStringLiteral("Chưa bật máy in cho nơi thực hiện."));
}

// Hands ownership to the caller, whose temporary pointer destroys the transport as soon as send
// returns or throws. Any mode but Bluetooth gets the host and port transport, so callers ask only
// for the two raster modes.
std::unique_ptr<PrinterTransport> PrintService::rawTransport(const PrinterSettings &settings) const
{
    if (settings.mode == PrintMode::bluetooth)
        return parts_.bluetoothTransportFactory(settings.bluetoothAddress);
    return parts_.transportFactory(settings.host, settings.port);
}
