#pragma once

#include <QFont>
#include <QString>

// `text` in at most `lines` lines of `width` pixels, broken between words as the font lays it
// out, the last line cut with "…" when the text runs over.
QString fitInLines(const QString &text, const QFont &font, int width, int lines);
