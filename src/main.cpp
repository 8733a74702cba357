#include "services/app_services.h"
#include "app/korvane_app.h"
#include "app/single_instance.h"
#include "app/window_placement.h"
#include "ui/theme.h"
#include "app/translations/vietnamese_translator.h"
#include "data/backup/backup_work_files.h"
#include "data/db/app_database.h"
#include "data/device/device_store.h"
#include "data/export/xlsx_book.h"
#include "lan/lan_providers.h"
#include "platform/desktop_platform_services.h"
#include "ui/file_dialogs.h"
#include "ui/keyboard_behaviour.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QSettings>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    QApplication::setApplicationVersion(QStringLiteral(KORVANE_VERSION));
    applyTheme(app);
    installKeyboardBehaviour(app);
    installVietnameseTranslator(app);

    const SingleInstanceLock instance(AppDatabase::defaultFolder());
    if (!instance.acquired()) {
        QMessageBox::information(nullptr, QStringLiteral("Korvane"),
            SingleInstanceLock::alreadyRunningText());
        return 0;
    }
    // No other copy runs on this data folder: the work files a killed backup or restore left
    // (the shop's data in the clear, some of them) are nobody's any more. Before anything
    // could start a backup.
    backup_work::removeLeftovers(backup_work::folderFor(AppDatabase::defaultFolder()));
    // The shared temporary folder holds the work of other programs too (another data folder's):
    // only what programs that have ended left goes.
    XlsxBook::removeLeftovers(QDir::tempPath());

    DesktopPlatformServices platform([](const QByteArray &bytes, const QStringList &extensions,
                                         const QString &suggestedName, const QString &typeLabel) {
        return fileDialogs()
            .saveFile(QApplication::activeWindow(), bytes, extensions, suggestedName, typeLabel)
            .has_value();
    });
    primeLanAppVersion();
    // This machine's own settings; kept in memory for this run when the folder is missing.
    std::shared_ptr<DeviceStore> deviceStore;
    try {
        deviceStore = DeviceStore::open(AppDatabase::defaultFolder());
    } catch (const std::exception &) {
        deviceStore = DeviceStore::memory();
    }
    // The dialogs open where the person last chose a file, this run and the next.
    setFileDialogs(FileDialogs::system(deviceStore));
    AppServices services({AppDatabase::defaultFolder(), deviceStore, systemClock, &platform, {}});

    KorvaneApp window(services);
    // The window's place is this machine's own, kept beside the toolkit's other settings.
    QSettings placement(QSettings::NativeFormat, QSettings::UserScope,
        QStringLiteral("Korvane"), QStringLiteral("window"));
    showPlacedWindow(window, placement);
    QObject::connect(&app, &QApplication::aboutToQuit,
        [&window, &placement] { rememberPlacement(window, placement); });
    services.start();
    return app.exec();
}
