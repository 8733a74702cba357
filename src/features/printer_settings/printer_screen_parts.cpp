#include "features/printer_settings/printer_screen_parts.h"

#include "app/app_services.h"
#include "app/store_graph.h"
#include "data/repositories/settings_repository.h"
#include "domain/app_exception.h"
#include "domain/platform_services.h"
#include "printing/print_service.h"
#include "printing/system_printing.h"
#include "ui/file_dialogs.h"
#include "ui/modal_windows.h"
#include "ui/run_guarded.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include <future>

namespace {

// The print service with what it is built on, kept alive together.
struct HeldPrintService
{
    HeldPrintService(std::shared_ptr<StoreGraph> graph, const Clock &clock,
        PrintCollaborators parts)
        : graph(std::move(graph))
        , settings(this->graph->settings())
        , service(this->graph->database(), *settings, clock, std::move(parts))
    { }

    std::shared_ptr<StoreGraph> graph;
    std::shared_ptr<SettingsRepository> settings;
    PrintService service;
};

std::optional<QString> pickWithSystemDialog(
    QWidget *parent, const QStringList &extensions, const QString &typeLabel)
{
    ScopedDialog<QFileDialog> dialog(parent);
    dialog->setObjectName(QStringLiteral("openPictureDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(fileTypeFilter(typeLabel, extensions));
    if (!dialog.exec() || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    return dialog->selectedFiles().first();
}

} // namespace

PrinterScreenParts PrinterScreenParts::standard(AppServices &services)
{
    PrinterScreenParts parts;
    PlatformServices *platform = services.platform();
    parts.printService = [&services, platform]() -> std::shared_ptr<ReceiptPrinter> {
        BluetoothPrinterTransport::BluetoothSend bluetooth;
        if (platform) {
            bluetooth = [platform](const QString &address, const QByteArray &bytes) {
                platform->sendToBluetooth(address, bytes);
            };
        }
        PrintCollaborators collaborators = PrintCollaborators::standard(bluetooth);
        collaborators.onDatabase = waitForDatabaseStep;
        auto held = std::make_shared<HeldPrintService>(
            services.stores(), services.clock(), std::move(collaborators));
        return std::shared_ptr<ReceiptPrinter>(held, &held->service);
    };
    parts.systemPrinters = [platform] {
        return platform ? platform->listSystemPrinters() : listSystemPrinters();
    };
    parts.pickPicturePath = pickWithSystemDialog;
    parts.printerSettingsSaved = [] { };
    parts.receiptTemplateSaved = [] { };
    return parts;
}

void waitForDatabaseStep(const std::function<void()> &step)
{
    // A job the worker drops unrun (the data closed meanwhile) destroys its promise, which
    // ends the wait with a broken-promise error instead of hanging the print job.
    auto promise = std::make_shared<std::promise<void>>();
    std::future<void> done = promise->get_future();
    databaseJobRunner()([promise, &step] {
        try {
            step();
            promise->set_value();
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    });
    done.get();
}

QByteArray readPictureFile(const QString &path)
{
    constexpr qint64 maxBytes = 3 * 1024 * 1024;
    const QFileInfo info(path);
    if (info.size() > maxBytes)
        throw AppException(QStringLiteral("Ảnh quá lớn (tối đa 3 MB)."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Không đọc được ảnh. Hãy chọn tệp PNG hoặc JPG."));
    // Read no more than the limit allows, should the file have grown since it was measured.
    const QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes)
        throw AppException(QStringLiteral("Ảnh quá lớn (tối đa 3 MB)."));
    return bytes;
}
