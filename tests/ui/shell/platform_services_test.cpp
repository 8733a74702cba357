/*
 * Exercises the desktop platform services directly: a refused Bluetooth print, the legacy folder
 * path, the save dialog call and the printer listing.
 */
#include "domain/app_exception.h"
#include "platform/desktop_platform_services.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

TEST(DesktopPlatformServices, BluetoothPrintingIsRefusedWhateverItIsGiven)
{
    DesktopPlatformServices platform({});
    try {
        platform.sendToBluetooth(QStringLiteral("00:1A:7d:DA:71:13"), QByteArray("x"));
        // Reached only when the call returns normally, so a print that does not throw fails the
        // test.
        FAIL() << "no refusal";
    } catch (const AppException &refusal) {
        EXPECT_EQ(refusal.message(), QStringLiteral("Thiết bị này không hỗ trợ in qua Bluetooth."));
    }
}

TEST(DesktopPlatformServices, TheLegacyFolderIsDraveloBesideTheSupportFolder)
{
    DesktopPlatformServices platform({});
    EXPECT_EQ(platform.legacyDataDir(QStringLiteral("/data/apps/pos")),
        QStringLiteral("/data/apps/Dravelo"));
}

TEST(DesktopPlatformServices, SavingGoesThroughTheSharedDialogAndACancelIsFalse)
{
    QStringList seen;
    // Stands in for the save dialog: it records what it was asked and returns false, as a cancel
    // would.
    DesktopPlatformServices platform([&](const QByteArray &, const QStringList &extensions,
                                         const QString &name, const QString &type) {
        seen << extensions.join(u',') << name << type;
        return false;
    });
    EXPECT_FALSE(platform.saveFile(QByteArray("a"), {QStringLiteral("csv")},
        QStringLiteral("korvane_don.csv"), QStringLiteral("Tệp CSV")));
    // The extensions are joined into one string, so one call leaves exactly three entries.
    EXPECT_EQ(seen,
        (QStringList {
            QStringLiteral("csv"), QStringLiteral("korvane_don.csv"), QStringLiteral("Tệp CSV")}));
    // With `{}` in place of a dialog, saving must report false too.
    EXPECT_FALSE(DesktopPlatformServices({}).saveFile({}, {}, {}, {}));
}

TEST(DesktopPlatformServices, ListingPrintersNeverFails)
{
    DesktopPlatformServices platform({});
    EXPECT_NO_THROW(platform.listSystemPrinters());
}

} // namespace
