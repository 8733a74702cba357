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
    font.setPixelSize(qMax(1, qRound(size)));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    // The shaper joins "fi", "fl", "ffi" into ligature glyphs that a PDF cannot map back to
    // their letters, so copying or searching a receipt would lose them. Any letter spacing
    // turns ligatures off (kerning and the placing of accents stay); this one is the smallest
    // step the shaper counts, a 64th of a unit, too little to see or to change a line's fit.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.0 / 64);
    return font;
}
