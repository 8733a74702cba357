/*
 * Passes each request on: saving to the function handed in, printers to Qt's print support, the
 * legacy folder to AppDatabase.
 */
#include "platform/desktop_platform_services.h"

#include "data/db/app_database.h"

#include <QPrinterInfo>

DesktopPlatformServices::DesktopPlatformServices(SaveFileFn saveFile)
    : saveFile_(std::move(saveFile))
{ }

bool DesktopPlatformServices::saveFile(const QByteArray &bytes, const QStringList &extensions,
    const QString &suggestedName, const QString &typeLabel)
{
    // Without a function the answer is false, as calling an empty std::function would throw.
    return saveFile_ && saveFile_(bytes, extensions, suggestedName, typeLabel);
}

QStringList DesktopPlatformServices::listSystemPrinters() const
{
    return QPrinterInfo::availablePrinterNames();
}

QString DesktopPlatformServices::legacyDataDir(const QString &supportDir) const
{
    return AppDatabase::legacyFolderFor(supportDir);
}
