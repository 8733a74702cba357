#pragma once

#include "admin/admin_fixture.h"
#include "data/db/app_database.h"
#include "features/printer_settings/printer_screen_parts.h"

#include <QImage>
#include <QTemporaryDir>

#include <optional>

// The administration fixture with the printer screens' parts: the program's print service on
// the real data, a stand-in list of installed printers and a stand-in picture dialog that
// answers with a chosen path and notes how it was asked.
class PrinterScreensFixture : public AdminFixture
{
protected:
    PrinterScreenParts parts()
    {
        PrinterScreenParts parts = PrinterScreenParts::standard(services());
        parts.systemPrinters = [this] { return installedPrinters; };
        parts.pickPicturePath = [this](QWidget *, const QStringList &extensions,
                                    const QString &typeLabel) -> std::optional<QString> {
            askedExtensions = extensions;
            askedTypeLabel = typeLabel;
            return pickedPath;
        };
        // Counted on the way to the program's own follow-up.
        parts.printerSettingsSaved = [this, then = parts.printerSettingsSaved] {
            ++printerSavedCalls;
            then();
        };
        parts.receiptTemplateSaved = [this, then = parts.receiptTemplateSaved] {
            ++receiptSavedCalls;
            then();
        };
        return parts;
    }

    PrinterSettings storedPrinter(PrinterRole role)
    {
        auto store = settings();
        return onWorker([store, role] { return store->printerSettings(role); });
    }
    void storePrinter(PrinterRole role, const PrinterSettings &value)
    {
        auto store = settings();
        onWorker([store, role, value] { store->savePrinterSettings(value, role); });
    }
    ReceiptExtras storedExtras()
    {
        auto store = settings();
        return onWorker([store] { return store->receiptExtras(); });
    }
    void storeExtras(const ReceiptExtras &extras)
    {
        auto store = settings();
        onWorker([store, extras] { store->saveReceiptExtras(extras); });
    }
    // Runs plain SQL on the open data.
    void execute(const QString &sql)
    {
        AppDatabase &db = *services().database();
        onWorker([&db, sql] { db.execute(sql); });
    }

    // A PNG file of `size` in the test folder: black squares on white, like a QR code.
    QString pictureFile(const QString &name, QSize size = {200, 200})
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        const int cell = qMax(1, size.width() / 10);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                if ((x / cell + y / cell) % 2 == 0)
                    image.setPixel(x, y, qRgb(0, 0, 0));
        const QString path = files.filePath(name);
        image.save(path, "PNG");
        return path;
    }

    QTemporaryDir files;
    QStringList installedPrinters;
    std::optional<QString> pickedPath;
    QStringList askedExtensions;
    QString askedTypeLabel;
    int printerSavedCalls = 0;
    int receiptSavedCalls = 0;
};
