#include "app/app_services.h"
#include "app/korvane_app.h"
#include "ui/theme.h"
#include "app/translations/vietnamese_translator.h"
#include "data/db/app_database.h"
#include "data/device/device_store.h"
#include "lan/lan_providers.h"
#include "platform/desktop_platform_services.h"
#include "ui/file_dialogs.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    QApplication::setApplicationVersion(QStringLiteral(KORVANE_VERSION));
    applyTheme(app);
    installVietnameseTranslator(app);

    DesktopPlatformServices platform([](const QByteArray &bytes, const QStringList &extensions,
                                         const QString &suggestedName, const QString &typeLabel) {
        return fileDialogs().saveFile(
            QApplication::activeWindow(), bytes, extensions, suggestedName, typeLabel);
    });
    primeLanAppVersion();
    // This machine's own settings; kept in memory for this run when the folder is missing.
    std::shared_ptr<DeviceStore> deviceStore;
    try {
        deviceStore = DeviceStore::open(AppDatabase::defaultFolder());
    } catch (const std::exception &) {
        deviceStore = DeviceStore::memory();
    }
    AppServices services({AppDatabase::defaultFolder(), deviceStore, systemClock, &platform});

    KorvaneApp window(services);
    window.resize(1280, 800);
    window.show();
    services.start();
    return app.exec();
}
