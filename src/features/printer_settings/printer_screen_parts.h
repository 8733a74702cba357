#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class AppServices;
class QWidget;
class ReceiptPrinter;

// What the printer and receipt template screens reach besides the stores: the print service,
// the system's printers, the picture picker, and what must follow a save. The program's forms
// come from `standard`; tests replace single members.
struct PrinterScreenParts
{
    // The print service of the open data. Throws AppException while the data is not open.
    // The service blocks while it prints, so it is only called on the background lane.
    std::function<std::shared_ptr<ReceiptPrinter>()> printService;

    // The names of the printers installed on this machine, in the system's order; empty when
    // none are installed or they cannot be listed. Called on the background lane.
    std::function<QStringList()> systemPrinters;

    // Asks for a picture file on the UI thread and returns its path; none when cancelled.
    std::function<std::optional<QString>(
        QWidget *parent, const QStringList &extensions, const QString &typeLabel)>
        pickPicturePath;

    // Called on the UI thread after a printer's settings were saved, so that screens holding
    // the printer settings read them again.
    std::function<void()> printerSettingsSaved;

    // Called on the UI thread after the receipt template was saved, so that screens showing
    // the receipt's notice line read it again.
    std::function<void()> receiptTemplateSaved;

    // The program's parts over `services`: the print actions' printer of the open data, the
    // system's printer list, the system's open dialog, and the shared printer settings watch
    // told to read again after each save.
    static PrinterScreenParts standard(AppServices &services);
};

// The bytes of the picture file at `path`. Refuses a file above 3 MiB with "Ảnh quá lớn (tối
// đa 3 MB)." before reading any of it; a file that cannot be read gives "Không đọc được ảnh.
// Hãy chọn tệp PNG hoặc JPG.".
QByteArray readPictureFile(const QString &path);
