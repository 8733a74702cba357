#pragma once

#include <QFont>
#include <QList>
#include <QPainter>
#include <QString>

#include <functional>
#include <memory>

class QTextLayout;

// A text laid out in lines of exactly 1.25 × its size, wrapping at word boundaries (or inside
// a word too long for a line) within a maximum width. Units are the caller's: dots on a
// raster, points on a page.
class LaidText
{
public:
    enum class Align { left, center, right };

    // Whether a word longer than a line is broken inside, or runs past the line's edge (away
    // from its alignment) in one piece.
    enum class LongWords { breakInside, keepWhole };

    // Left-aligned text occupies its content width; centred and right-aligned text is placed
    // across the whole maximum width.
    LaidText(const QString &text, qreal size, bool bold, qreal maxWidth, Align align = Align::left,
        LongWords longWords = LongWords::breakInside);

    qreal contentWidth() const { return contentWidth_; } // the widest line
    qreal height() const { return height_; }
    int lineCount() const;
    void draw(QPainter &painter, qreal x, qreal y) const;

private:
    std::shared_ptr<QTextLayout> layout_;
    qreal contentWidth_ = 0;
    qreal height_ = 0;
};

// A vertical stack of bands, each of a known height with a routine that paints it from its
// top. The stack's height is known before anything is painted.
class BandStack
{
public:
    using Paint = std::function<void(QPainter &, qreal top)>;

    void add(qreal height, Paint paint);
    void blank(qreal height) { add(height, {}); }
    qreal height() const { return height_; }
    // Paints every band whose extent meets [from, to) at its running top.
    void paint(QPainter &painter, qreal from = -1e300, qreal to = 1e300) const;

private:
    struct Band
    {
        qreal top;
        qreal height;
        Paint paint;
    };
    QList<Band> bands_;
    qreal height_ = 0;
};

struct MonoBitmap;

// The stack painted in black on white at one dot per unit, `widthDots` wide and its height
// rounded up, read back as a one-bit picture. Tall pictures are painted in strips, so the
// painter's coordinate limit and the memory of one full-colour image never bind. Refuses
// with AppException "Giá trị không hợp lệ." when the height is not a number of dots a picture
// can have.
MonoBitmap rasterizeBands(const BandStack &bands, int widthDots);
