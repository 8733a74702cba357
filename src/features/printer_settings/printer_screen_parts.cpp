#include "features/printer_settings/printer_screen_parts.h"

#include "services/app_services.h"
#include "domain/app_exception.h"
#include "domain/platform_services.h"
#include "features/printing/print_actions.h"
#include "printing/system_printing.h"
#include "ui/file_dialogs.h"
#include "ui/modal_windows.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace {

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
    parts.printService = [&services] { return receiptPrinter(services); };
    parts.systemPrinters = [platform] {
        return platform ? platform->listSystemPrinters() : listSystemPrinters();
    };
    parts.pickPicturePath = pickWithSystemDialog;
    // The sales screens follow both printers and the notice line through the shared watch; a
    // LAN client keeps its printers on the machine itself, where no change notice is raised.
    parts.printerSettingsSaved = [&services] {
        if (services.database())
            printerSettingsWatch(services).invalidatePrinters();
    };
    parts.receiptTemplateSaved = [&services] {
        if (services.database())
            printerSettingsWatch(services).invalidateReceiptFooter();
    };
    return parts;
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
