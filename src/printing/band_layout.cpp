/*
 * Turns text into a stack of bands and the stack into a one-bit image. The add functions measure
 * their text at once through LaidText, then give BandStack a height and a closure that draws
 * later. rasterizeBands replays those closures strip by strip, so a closure may run more than once
 * and long after its add function returned; it therefore holds its own LaidText copies. One layout
 * unit is one dot of the image.
 */
#include "printing/band_layout.h"

#include "domain/app_exception.h"
#include "printing/mono_bitmap.h"
#include "printing/printing_fonts.h"

#include <QImage>
#include <QTextLayout>

#include <cmath>
#include <limits>
#include <optional>

namespace {
constexpr qreal lineFactor = 1.25;
// Bounds the memory for drawing whatever the height: at 576 dots wide, a strip takes 576 × 4096 ×
// 4 bytes, about 9.4 MB.
constexpr int stripRows = 4096;
// A receipt taller than this is no receipt: about 35 metres of paper.
constexpr qreal maxRasterHeight = 200000;
} // namespace

LaidText::LaidText(const QString &text, qreal size, bool bold, qreal maxWidth, Align align)
    : layout_(std::make_shared<QTextLayout>(text, printingFont(size, bold)))
{
    QTextOption option;
    // Between words; inside a word only when it alone is wider than the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    option.setAlignment(align == Align::center ? Qt::AlignHCenter
            : align == Align::right            ? Qt::AlignRight
                                               : Qt::AlignLeft);
    layout_->setTextOption(option);
    // Keeps the shaped text after layout, since the same layout may be drawn again for another
    // strip.
    layout_->setCacheEnabled(true);
    const qreal lineHeight = lineFactor * size;
    const qreal width = std::max<qreal>(maxWidth, 0);
    layout_->beginLayout();
    int index = 0;
    for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine()) {
        line.setLineWidth(width);
        // Each line is centred in its box of 1.25 × size, whatever the face's own metrics.
        line.setPosition(QPointF(0, index * lineHeight + (lineHeight - line.height()) / 2));
        if (index == 0)
            baseline_ = line.y() + line.ascent();
        naturalWidth_ = std::max(naturalWidth_, line.naturalTextWidth());
        ++index;
    }
    layout_->endLayout();
    // Text that yields no line still takes the height of one.
    height_ = std::max(index, 1) * lineHeight;
    // Centred and right-aligned lines are placed within the full width and so occupy it;
    // left-aligned text ends with its widest line.
    contentWidth_ = align == Align::left ? naturalWidth_ : std::max(naturalWidth_, width);
}

int LaidText::lineCount() const
{
    return layout_->lineCount();
}

void LaidText::draw(QPainter &painter, qreal x, qreal y) const
{
    painter.setPen(Qt::black);
    layout_->draw(&painter, QPointF(x, y));
}

namespace {

struct Fitted
{
    LaidText text;
    qreal size;
};

// Lays the text out again one size smaller until it fits `limit` or the size reaches `minSize`. It
// can return text that is still too wide, so a caller that needs the fit must check the width.
Fitted fitted(const QString &text, qreal size, bool bold, qreal limit, qreal maxWidth, qreal minSize)
{
    Fitted result {LaidText(text, size, bold, maxWidth), size};
    while (result.text.contentWidth() > limit && result.size > minSize) {
        result.size -= 1;
        result.text = LaidText(text, result.size, bold, maxWidth);
    }
    return result;
}

} // namespace

qreal fitSize(const QString &text, qreal size, bool bold, qreal limit, qreal maxWidth, qreal minSize)
{
    return fitted(text, size, bold, limit, maxWidth, minSize).size;
}

void addLeftRight(BandStack &stack, const QString &left, const QString &right, qreal size,
    bool bold, qreal width, qreal gap)
{
    const LaidText l(left, size, bold, width);
    // Left out entirely, because even an empty LaidText would add a line's height.
    if (right.isEmpty()) {
        stack.add(l.height(), [l](QPainter &p, qreal top) { l.draw(p, 0, top); });
        return;
    }
    const LaidText r(right, size, bold, width, LaidText::Align::right);
    // Side by side only when both are single lines and fit with the gap: in a width of 384 with
    // gap 8, 200 and 176 just fit, while 200 and 177 put the right text below the left one.
    const bool alongside = l.lineCount() <= 1 && r.lineCount() == 1
        && l.naturalWidth() + gap + r.naturalWidth() <= width;
    const qreal rightTop = alongside ? 0 : l.height();
    stack.add(alongside ? std::max(l.height(), r.height()) : l.height() + r.height(),
        [l, r, rightTop](QPainter &p, qreal top) {
            l.draw(p, 0, top);
            r.draw(p, 0, top + rightTop);
        });
}

void addCentredWords(
    BandStack &stack, const QStringList &texts, qreal size, bool bold, qreal width, qreal gap)
{
    struct Line
    {
        QList<LaidText> words;
        qreal width = 0;
        qreal height = 0;
    };
    QList<Line> lines;
    for (const QString &text : texts) {
        const LaidText word(text, size, bold, width);
        const qreal needed = word.naturalWidth();
        // Fills lines greedily without splitting a text between two of them. With width 300 and
        // gap 10, three texts of 120 give a line of 250, drawn from x = 25, and a line of 120,
        // drawn from x = 90.
        if (lines.isEmpty() || lines.last().width + gap + needed > width)
            lines.append(Line {});
        Line &line = lines.last();
        line.width += (line.words.isEmpty() ? 0 : gap) + needed;
        line.height = std::max(line.height, word.height());
        line.words.append(word);
    }
    for (const Line &line : lines) {
        stack.add(line.height, [line, width, gap](QPainter &p, qreal top) {
            qreal x = std::max<qreal>((width - line.width) / 2, 0);
            for (const LaidText &word : line.words) {
                word.draw(p, x, top);
                x += word.naturalWidth() + gap;
            }
        });
    }
}

namespace {

struct PlacedNumber
{
    LaidText text;
    qreal x;
    qreal y;
};

// The numbers in their columns on the row's first line, or none when one does not fit even at
// the smallest size.
std::optional<QList<PlacedNumber>> numbersInColumns(
    const QList<RowNumber> &numbers, const ItemRowStyle &style, qreal width)
{
    std::optional<qreal> rowBaseline; // measured only once a number is shrunk
    QList<PlacedNumber> placed;
    for (const RowNumber &number : numbers) {
        const auto [laid, size]
            = fitted(number.text, style.size, style.bold, number.limit, width, style.minSize);
        // One number that does not fit rejects the columns for the whole row, so addItemRow moves
        // all of them to a line below the name.
        if (laid.contentWidth() > number.limit)
            return std::nullopt;
        qreal y = 0;
        if (size != style.size) {
            if (!rowBaseline)
                rowBaseline = LaidText(QStringLiteral("0"), style.size, style.bold, width).baseline();
            // Lowers a shrunk number onto the baseline of the full-size ones: with baselines at 22
            // and 18 it moves down by 4.
            y = *rowBaseline - laid.baseline();
        }
        placed.append({laid, number.right - laid.contentWidth(), y});
    }
    return placed;
}

// The numbers on a line of their own, placed from the right edge leftwards.
QList<PlacedNumber> numbersOnOwnLine(
    const QList<RowNumber> &numbers, const ItemRowStyle &style, qreal width, qreal top)
{
    // All numbers share one size here, and style.minSize does not apply: the size falls until the
    // leftmost number starts at 0 or later. At size 1 or less the result is returned even if it
    // does not fit, which ends the loop.
    for (qreal size = style.size;; size -= 1) {
        QList<PlacedNumber> placed;
        qreal left = std::numeric_limits<qreal>::infinity();
        for (auto it = numbers.crbegin(); it != numbers.crend(); ++it) {
            const LaidText laid(it->text, size, style.bold, width);
            // Each number keeps its own right edge unless its right neighbour needs the room. With
            // gap 8, a number at right edge 380 and 60 wide starts at 320; one before it with edge
            // 330 must end at 312. The infinite start leaves the last number at its own edge.
            left = std::min(it->right, left - style.gap) - laid.contentWidth();
            placed.prepend({laid, left, top});
        }
        if (left >= 0 || size <= 1)
            return placed;
    }
}

} // namespace

void addItemRow(BandStack &stack, const QString &name, qreal nameWidth,
    const QList<RowNumber> &numbers, const ItemRowStyle &style, qreal width)
{
    const LaidText laidName(name, style.size, style.bold, nameWidth);
    std::optional<QList<PlacedNumber>> inColumns = numbersInColumns(numbers, style, width);
    QList<PlacedNumber> placed = inColumns
        ? std::move(*inColumns)
        : numbersOnOwnLine(numbers, style, width, laidName.height());
    // The name may wrap to several lines or the numbers may stand below it, so the band must cover
    // whichever reaches lower.
    qreal height = laidName.height();
    for (const PlacedNumber &number : placed)
        height = std::max(height, number.y + number.text.height());
    stack.add(height, [laidName, placed = std::move(placed)](QPainter &p, qreal top) {
        laidName.draw(p, 0, top);
        for (const PlacedNumber &number : placed)
            number.text.draw(p, number.x, top + number.y);
    });
}

void BandStack::add(qreal height, Paint paint)
{
    // Fractional heights are summed unrounded; rounding happens once, for the whole image.
    bands_.append({height_, height, std::move(paint)});
    height_ += height;
}

void BandStack::paint(QPainter &painter, qreal from, qreal to) const
{
    for (const Band &band : bands_) {
        // A band that crosses a strip's edge is painted in both strips, each keeping its part. A
        // band without a paint function is blank space that only takes height.
        if (band.paint && band.top < to && band.top + band.height >= from)
            band.paint(painter, band.top);
    }
}

MonoBitmap rasterizeBands(const BandStack &bands, int widthDots)
{
    const qreal exact = bands.height();
    // The finite check is needed for NaN, which would pass both height comparisons and then have
    // no valid int value.
    if (!std::isfinite(exact) || exact < 0 || exact > maxRasterHeight || widthDots <= 0)
        throw AppException(QStringLiteral("Giá trị không hợp lệ."));
    const int height = int(std::ceil(exact));
    MonoBitmap result;
    result.widthDots = widthDots;
    result.heightDots = height;
    result.bits.reserve(qsizetype(result.bytesPerRow()) * height);
    // A height of 10000 gives strips of 4096, 4096 and 1808 rows.
    for (int top = 0; top < height; top += stripRows) {
        const int rows = std::min(stripRows, height - top);
        QImage strip(widthDots, rows, QImage::Format_RGBA8888);
        // QImage reports a failed allocation as a null image instead of throwing.
        if (strip.isNull())
            throw std::bad_alloc();
        strip.fill(Qt::white);
        {
            // The block ends the painter before the strip's pixels are read. Bands paint at their
            // place in the whole stack, and the shift by -top brings this strip's part into view.
            QPainter painter(&strip);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                | QPainter::SmoothPixmapTransform);
            painter.translate(0, -top);
            bands.paint(painter, top, top + rows);
        }
        // Strips hold whole rows of the same width, so their bits join end to end into one image.
        result.bits.append(
            MonoBitmap::fromRgba(strip.constBits(), strip.bytesPerLine(), widthDots, rows).bits);
    }
    return result;
}
