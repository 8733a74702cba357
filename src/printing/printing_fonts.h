#pragma once

#include <QFont>
#include <QString>

// The family of the regular and bold faces printouts are set in (the report files' own,
// documentFontFamily()). Throws AppException when the faces cannot be loaded.
QString printingFontFamily();

// The printing face at `size` units (dots on a raster, points on a page), bold or regular,
// without hinting so that widths scale exactly, and without ligatures so that every letter of
// a PDF's text reads back.
QFont printingFont(qreal size, bool bold);
