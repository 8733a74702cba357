#include "data/export/report_fonts.h"

#include "domain/app_exception.h"

#include <QFontDatabase>
#include <QStringList>

#include <mutex>

using namespace Qt::StringLiterals;

namespace {

QString loadFaces()
{
    static const QStringList files = {
        u":/documents/assets/fonts/BeVietnamPro_400Regular.ttf"_s,
        u":/documents/assets/fonts/BeVietnamPro_700Bold.ttf"_s,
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

QString documentFontFamily()
{
    static std::once_flag once;
    static QString family;
    std::call_once(once, [] { family = loadFaces(); });
    return family;
}

QString reportFontFamily()
{
    const QString family = documentFontFamily();
    if (family.isEmpty())
        throw AppException(u"Không tải được phông chữ để xuất báo cáo."_s);
    return family;
}

QFont reportFont(qreal size, bool bold, bool italic)
{
    QFont font(reportFontFamily());
    font.setPointSizeF(size);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    keepLettersApart(font);
    return font;
}

void keepLettersApart(QFont &font)
{
    // Any letter spacing turns ligatures off while kerning and the placing of accents stay. A
    // spacing in percent, because Qt drops an absolute one on devices of fewer than 96 dots
    // per inch (the report writer works in points); a ten-thousandth of each letter's width is
    // too little to see or to change where a line breaks.
    font.setLetterSpacing(QFont::PercentageSpacing, 100.01);
}
