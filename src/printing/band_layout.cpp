#include "printing/band_layout.h"

#include "domain/app_exception.h"
#include "printing/mono_bitmap.h"
#include "printing/printing_fonts.h"

#include <QImage>
#include <QTextLayout>

#include <cmath>

namespace {
constexpr qreal lineFactor = 1.25;
constexpr int stripRows = 4096;
// A receipt taller than this is no receipt: about 35 metres of paper.
constexpr qreal maxRasterHeight = 200000;
} // namespace

LaidText::LaidText(
    const QString &text, qreal size, bool bold, qreal maxWidth, Align align, LongWords longWords)
    : layout_(std::make_shared<QTextLayout>(text, printingFont(size, bold)))
{
    QTextOption option;
    option.setWrapMode(longWords == LongWords::breakInside ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                                           : QTextOption::WordWrap);
    option.setUseDesignMetrics(true);
    option.setAlignment(align == Align::center ? Qt::AlignHCenter
            : align == Align::right            ? Qt::AlignRight
                                               : Qt::AlignLeft);
    layout_->setTextOption(option);
    layout_->setCacheEnabled(true);
    const qreal lineHeight = lineFactor * size;
    const qreal width = std::max<qreal>(maxWidth, 0);
    layout_->beginLayout();
    int index = 0;
    for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine()) {
        line.setLineWidth(width);
        // Each line is centred in its box of 1.25 × size, whatever the face's own metrics.
        line.setPosition(QPointF(0, index * lineHeight + (lineHeight - line.height()) / 2));
        contentWidth_ = std::max(contentWidth_, line.naturalTextWidth());
        ++index;
    }
    layout_->endLayout();
    height_ = std::max(index, 1) * lineHeight;
    if (align != Align::left)
        contentWidth_ = std::max(contentWidth_, width);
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

void BandStack::add(qreal height, Paint paint)
{
    bands_.append({height_, height, std::move(paint)});
    height_ += height;
}

void BandStack::paint(QPainter &painter, qreal from, qreal to) const
{
    for (const Band &band : bands_) {
        if (band.paint && band.top < to && band.top + band.height >= from)
            band.paint(painter, band.top);
    }
}

MonoBitmap rasterizeBands(const BandStack &bands, int widthDots)
{
    const qreal exact = bands.height();
    if (!std::isfinite(exact) || exact < 0 || exact > maxRasterHeight || widthDots <= 0)
        throw AppException(QStringLiteral("Giá trị không hợp lệ."));
    const int height = int(std::ceil(exact));
    MonoBitmap result;
    result.widthDots = widthDots;
    result.heightDots = height;
    result.bits.reserve(qsizetype(result.bytesPerRow()) * height);
    for (int top = 0; top < height; top += stripRows) {
        const int rows = std::min(stripRows, height - top);
        QImage strip(widthDots, rows, QImage::Format_RGBA8888);
        if (strip.isNull())
            throw std::bad_alloc();
        strip.fill(Qt::white);
        {
            QPainter painter(&strip);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                | QPainter::SmoothPixmapTransform);
            painter.translate(0, -top);
            bands.paint(painter, top, top + rows);
        }
        result.bits.append(
            MonoBitmap::fromRgba(strip.constBits(), strip.bytesPerLine(), widthDots, rows).bits);
    }
    return result;
}
