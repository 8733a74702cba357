#include "app/app_services.h"
#include "app/korvane_app.h"
#include "ui/theme.h"
#include "app/translations/vietnamese_translator.h"
#include "data/db/app_database.h"
#include "data/device/device_store.h"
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
    // The machine's own settings file comes with LAN sharing; until then they live in memory.
    AppServices services({AppDatabase::defaultFolder(), std::make_shared<MemoryDeviceStore>(),
        systemClock, &platform});

    KorvaneApp window(services);
    window.resize(1280, 800);
    window.show();
    services.start();
    return app.exec();
}
