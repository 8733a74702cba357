#pragma once

#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

// `text` in at most `lines` lines of `width` pixels, broken between words as the font lays it
// out, the last line cut with "…" when the text runs over.
QString fitInLines(const QString &text, const QFont &font, int width, int lines);

// How a painted list row sets a line apart: struck through for a voided entry, slanted for a note.
enum class FontLook { plain, struck, italic };

inline FontLook struckWhen(bool voided) { return voided ? FontLook::struck : FontLook::plain; }

// How large `font` is against the program's body text size: the text-size factor that painted
// texts and the boxes sized for them follow. 1 at the body size.
qreal textScale(const QFont &font);

// `base` at `pixels` pixels and `weight`, in `look`: the fonts of painted list rows.
QFont rowFont(QFont base, int pixels, QFont::Weight weight = QFont::Normal,
    FontLook look = FontLook::plain);

// The height `text` takes in `font` wrapped at the width of `area`, breaking between words and
// inside a word too long for a line; draws it at the top left of `area` when `painter` is given.
int layOutWrapped(QPainter *painter, const QString &text, const QFont &font, const QRect &area);
