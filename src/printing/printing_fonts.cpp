#include "printing/printing_fonts.h"

#include "domain/app_exception.h"

#include <QFontDatabase>
#include <QStringList>

#include <mutex>

namespace {

QString loadFaces()
{
    static const QStringList files = {
        QStringLiteral(":/printing/assets/fonts/BeVietnamPro_400Regular.ttf"),
        QStringLiteral(":/printing/assets/fonts/BeVietnamPro_700Bold.ttf"),
    };
    QString family;
    for (const QString &file : files) {
        const QStringList families
            = QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(file));
        if (families.isEmpty())
            return {};
        family = families.first();
    }
    return family;
}

} // namespace

QString printingFontFamily()
{
    static std::once_flag once;
    static QString family;
    std::call_once(once, [] { family = loadFaces(); });
    if (family.isEmpty())
        throw AppException(QStringLiteral("Không tải được phông chữ để in."));
    return family;
}

QFont printingFont(qreal size, bool bold)
{
    QFont font(printingFontFamily());
    font.setPixelSize(qMax(1, qRound(size)));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}
