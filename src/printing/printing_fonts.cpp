/*
 * Combines the report files' font family with print settings, and an empty family name stops the
 * printout before any font is built.
 */
#include "printing/printing_fonts.h"

#include "data/export/report_fonts.h"
#include "domain/app_exception.h"

QString printingFontFamily()
{
    const QString family = documentFontFamily();
    if (family.isEmpty())
        throw AppException(QStringLiteral("Không tải được phông chữ để in."));
    return family;
}

QFont printingFont(qreal size, bool bold)
{
    QFont font(printingFontFamily());
    // Rounds to whole pixels, at least 1 because setPixelSize() accepts no less: 0.3 gives 1.
    font.setPixelSize(qMax(1, qRound(size)));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    keepLettersApart(font);
    return font;
}
