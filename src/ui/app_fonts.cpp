/*
 * Registers four font files from the program's resources with Qt and returns the family name of
 * the first one that loads.
 */
#include "ui/app_fonts.h"

#include <QFontDatabase>
#include <QStringList>

QString loadAppFonts()
{
    static const QStringList files = {
        QStringLiteral(":/assets/fonts/BeVietnamPro_400Regular.ttf"),
        QStringLiteral(":/assets/fonts/BeVietnamPro_500Medium.ttf"),
        QStringLiteral(":/assets/fonts/BeVietnamPro_600SemiBold.ttf"),
        QStringLiteral(":/assets/fonts/BeVietnamPro_700Bold.ttf"),
    };
    QString family;
    for (const QString &file : files) {
        const int id = QFontDatabase::addApplicationFont(file);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        // A file that fails to load has id -1 and an empty family list, so the loop passes over
        // it.
        if (!families.isEmpty() && family.isEmpty())
            family = families.first();
    }
    return family;
}
