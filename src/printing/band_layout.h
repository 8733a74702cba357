#pragma once

#include <QFont>
#include <QList>
#include <QPainter>
#include <QString>

#include <functional>
#include <memory>

class QTextLayout;

// A text laid out in lines of exactly 1.25 × its size, wrapping at word boundaries within a
// maximum width; only a word wider than the whole line is broken inside. Units are the
// caller's: dots on a raster, points on a page.
class LaidText
{
public:
    enum class Align { left, center, right };

    // Left-aligned text occupies its content width; centred and right-aligned text is placed
    // across the whole maximum width.
    LaidText(const QString &text, qreal size, bool bold, qreal maxWidth, Align align = Align::left);

    qreal contentWidth() const { return contentWidth_; }
    qreal naturalWidth() const { return naturalWidth_; } // the widest line's ink, any alignment
    qreal height() const { return height_; }
    qreal baseline() const { return baseline_; } // of the first line, from the top
    int lineCount() const;
    void draw(QPainter &painter, qreal x, qreal y) const;

private:
    std::shared_ptr<QTextLayout> layout_;
    qreal contentWidth_ = 0;
    qreal naturalWidth_ = 0;
    qreal height_ = 0;
    qreal baseline_ = 0;
};

// The largest whole size from `size` down to `minSize` at which `text`, laid out `maxWidth`
// wide, is at most `limit` wide; `minSize` when none is.
qreal fitSize(const QString &text, qreal size, bool bold, qreal limit, qreal maxWidth,
    qreal minSize = 14);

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

// Adds a left text and a right text: on one line when both fit on it whole, `gap` apart,
// the right one against the right edge; otherwise the left text across the whole width,
// then the right text right-aligned on a line of its own. Neither is squeezed into what the
// other leaves, so a date, an amount or a receipt number is never broken inside.
void addLeftRight(BandStack &stack, const QString &left, const QString &right, qreal size,
    bool bold, qreal width, qreal gap);

// Adds short texts that read as separate words (a ticket's number, a time, a date) centred side
// by side, `gap` apart, as many on a line as fit whole; the others go on the next lines, each
// centred. The gap is drawn, not a space of the face, so the texts never read as one word.
void addCentredWords(
    BandStack &stack, const QStringList &texts, qreal size, bool bold, qreal width, qreal gap);

// The look of an item row: its size and weight, the smallest size a number shrinks to, and the
// gap kept between numbers on a line of their own.
struct ItemRowStyle
{
    qreal size;
    bool bold;
    qreal minSize;
    qreal gap;
};

// A number of an item row, right-aligned against `right` within `limit` units of its column.
struct RowNumber
{
    QString text;
    qreal right;
    qreal limit;
};

// Adds an item row: the name wrapping in `nameWidth` from the left edge, and the numbers on its
// first line, each shrunk by whole sizes down to the style's smallest to fit its column, all on
// the baseline of the row's size. When one does not fit even then, the numbers go below the
// name on a line of their own at the row's size, each against its column's right edge or the
// gap left of the next number, whichever is further left (all smaller only when they cannot
// share the line otherwise). A number never runs into its neighbour.
void addItemRow(BandStack &stack, const QString &name, qreal nameWidth,
    const QList<RowNumber> &numbers, const ItemRowStyle &style, qreal width);

struct MonoBitmap;

// The stack painted in black on white at one dot per unit, `widthDots` wide and its height
// rounded up, read back as a one-bit picture. Tall pictures are painted in strips, so the
// painter's coordinate limit and the memory of one full-colour image never bind. Refuses
// with AppException "Giá trị không hợp lệ." when the height is not a number of dots a picture
// can have.
MonoBitmap rasterizeBands(const BandStack &bands, int widthDots);
