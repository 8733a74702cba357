/*
 * Turns a receipt or kitchen ticket into a one-bit picture in three steps. receiptBands() and
 * kitchenBands() decide which lines appear, in what order and style, without measuring anything.
 * stackRasterBands() then lays each band out for the paper width and adds its height and a drawing
 * closure to a BandStack, which rasterizeBands() turns into dots. The QR picture is decoded before
 * the first step, because whether it decodes decides which bands the receipt gets.
 */
#include "printing/raster_layout.h"

#include <QBuffer>
#include <QImageReader>
#include <QPen>

#include <algorithm>

namespace {

using Kind = RasterBand::Kind;
using Align = LaidText::Align;

constexpr int maxQrSide = 4000;

RasterBand text(const QString &s, qreal size, bool bold = false, Align align = Align::left,
    qreal indent = 0)
{
    return {.kind = Kind::text, .texts = {s}, .size = size, .bold = bold, .align = align,
        .indent = indent};
}

RasterBand leftRight(const QString &left, const QString &right, qreal size = 22, bool bold = false)
{
    return {.kind = Kind::leftRight, .texts = {left, right}, .size = size, .bold = bold};
}

// Expects four cells in the order name, quantity, unit price, total: addReceiptItem() reads
// texts[0] to texts[3] without checking the count.
RasterBand itemRow(const QStringList &cells, qreal size, bool bold = false)
{
    return {.kind = Kind::itemRow, .texts = cells, .size = size, .bold = bold};
}

RasterBand rule(Kind kind)
{
    return {.kind = kind};
}

RasterBand blank(qreal height)
{
    return {.kind = Kind::blank, .height = height};
}

// Dashes are 6 dots long with gaps of 6. Flat caps keep them so: Qt's default square cap would
// lengthen each end by half the stroke, leaving gaps of 4 at stroke 2. At width 384 the last dash
// starts at 372 and ends at 378.
void drawDashes(QPainter &painter, qreal stroke, qreal y, qreal width)
{
    QPen pen(Qt::black, stroke);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    for (qreal x = 0; x < width; x += 12)
        painter.drawLine(QPointF(x, y), QPointF(x + 6, y));
}

// The line centres stay 5 dots apart whatever the stroke. Stroke 2 covers 2 to 4 and 7 to 9 below
// `top`, stroke 3 covers 1.5 to 4.5 and 6.5 to 9.5, so both fit the 12-dot bands that use them.
void drawDouble(QPainter &painter, qreal stroke, qreal top, qreal width)
{
    QPen pen(Qt::black, stroke);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.drawLine(QPointF(0, top + 3), QPointF(width, top + 3));
    painter.drawLine(QPointF(0, top + 8), QPointF(width, top + 8));
}

void addText(BandStack &stack, const RasterBand &band, qreal width)
{
    // The indent narrows the room for the text as well as shifting it, so an indented line still
    // ends at the right edge of the paper.
    const LaidText laid(band.texts[0], band.size, band.bold, width - band.indent, band.align);
    const qreal x = band.indent;
    // The closure holds its own copy of the laid text, so drawing does not depend on this local or
    // on the band.
    stack.add(laid.height(), [laid, x](QPainter &p, qreal top) { laid.draw(p, x, top); });
}

void addPair(BandStack &stack, const RasterBand &band, qreal width)
{
    addLeftRight(stack, band.texts[0], band.texts[1], band.size, band.bold, width, 8);
}

// The 6 dots between the name and quantity columns are the only gap between columns; the
// numbers keep a small margin on their right inside their columns, and shrink down to 14.
void addReceiptItem(BandStack &stack, const RasterBand &band, qreal width)
{
    const ReceiptColumns c = ReceiptColumns::of(int(width));
    // At 384 dots the columns are name 143.76, quantity 38.4, price 96 and total 99.84. The
    // quantity then ends at 186.16, the price at 280.16 and the total at 384. Each number's room
    // is its column less the right margin, so it cannot reach into the column before it.
    const qreal qtyRight = c.name + 6 + c.quantity - 2;
    const qreal priceRight = c.name + 6 + c.quantity + c.price - 4;
    addItemRow(stack, band.texts[0], c.name,
        {{band.texts[1], qtyRight, c.quantity - 2}, {band.texts[2], priceRight, c.price - 4},
            {band.texts[3], width, c.total}},
        {.size = band.size, .bold = band.bold, .minSize = 14, .gap = 8}, width);
}

void addKitchenItem(BandStack &stack, const RasterBand &band, qreal width)
{
    const LaidText label(band.texts[0], band.cancelled ? 28 : 34, true, width);
    // The name starts 12 dots after the label's real width, not at a fixed column, so a longer
    // quantity label leaves less room for the name. The taller of the two sets the band's height.
    const qreal nameX = label.contentWidth() + 12;
    const LaidText name(band.texts[1], 30, true, width - nameX);
    stack.add(std::max(label.height(), name.height()), [label, name, nameX](QPainter &p, qreal top) {
        label.draw(p, 0, top);
        name.draw(p, nameX, top);
    });
}

void addQr(BandStack &stack, const QImage &qr, qreal width)
{
    const QSizeF size = pictureDrawSize(qr.size(), ReceiptColumns::of(int(width)).qr);
    // Centres the picture and leaves 3 dots above it; the 6 added to the height below leave 3 more
    // beneath. A square picture on 384 dots is 268.8 wide, starts at x = 57.6 and takes a band of
    // 274.8.
    const QRectF target((width - size.width()) / 2, 3, size.width(), size.height());
    stack.add(size.height() + 6, [qr, target](QPainter &p, qreal top) {
        // The painter belongs to the caller, so the smoothing hint is undone before returning and
        // does not carry over to later drawing.
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(target.translated(0, top), qr);
        p.restore();
    });
}

} // namespace

ReceiptColumns ReceiptColumns::of(int widthDots)
{
    const qreal w = widthDots;
    ReceiptColumns c {};
    // The limits matter at the extremes: 576 dots would give 57.6 and is held to 56, while 384
    // gives 38.4 unchanged.
    c.quantity = std::clamp<qreal>(0.1 * w, 30, 56);
    c.price = 0.25 * w;
    c.total = 0.26 * w;
    // The name takes the remainder, so the four columns and the gap of 6 add up to the full width:
    // 220.24 of 576 dots. Changing another column's share changes the name's room.
    c.name = w - c.quantity - c.price - c.total - 6;
    c.qr = std::clamp<qreal>(0.7 * w, 150, 320);
    return c;
}

// Optional lines add no band at all when they are absent, so they leave no gap on the paper.
QList<RasterBand> receiptBands(const ReceiptData &data, bool withQr)
{
    QList<RasterBand> bands;
    bands << rule(Kind::heavy) << text(data.shopName, 30, true, Align::center);
    if (!data.addressLine().isEmpty())
        bands << text(data.addressLine(), 22, false, Align::center);
    if (!data.phoneLine().isEmpty())
        bands << text(data.phoneLine(), 22, false, Align::center);
    if (const auto wifi = data.extras.wifiLine())
        bands << text(*wifi, 22, false, Align::center);
    bands << rule(Kind::heavy);
    // Only an open order gets the provisional title. A voided one keeps the title of a settled
    // receipt and is told apart by the extra line beneath it.
    const bool open = data.status == OrderStatus::open;
    bands << text(open ? QStringLiteral("PHIẾU TẠM TÍNH") : QStringLiteral("PHIẾU TÍNH TIỀN"), 28,
        true, Align::center);
    if (open)
        bands << text(QStringLiteral("Chưa thanh toán"), 22, true, Align::center);
    else if (data.status == OrderStatus::voided)
        bands << text(QStringLiteral("ĐÃ HỦY"), 22, true, Align::center);
    // A missing cashier leaves the right half empty, as leftRight bands need two texts.
    bands << leftRight(data.placeText(), data.numberText())
          << leftRight(data.dateText(), data.cashierText().value_or(QString()))
          << rule(Kind::divider)
          << itemRow({data.itemHeader(), QStringLiteral("SL"), QStringLiteral("Đơn giá"),
                         QStringLiteral("T.Tiền")},
                 20, true)
          << rule(Kind::divider);
    for (const ReceiptItem &item : data.items) {
        bands << itemRow({item.name, QString::number(item.quantity),
                             ReceiptData::plain(item.unitPrice), ReceiptData::plain(item.lineTotal)},
            22);
        if (item.options && !item.options->isEmpty())
            bands << text(QStringLiteral(" - ") + *item.options, 19, false, Align::left, 4);
        // The note is trimmed before the test, so one made only of spaces prints nothing.
        if (item.note && !item.note->trimmed().isEmpty())
            bands << text(QStringLiteral(" - ") + item.note->trimmed(), 19, false, Align::left, 4);
    }
    bands << rule(Kind::divider)
          << leftRight(QStringLiteral("Tổng tiền hàng:"), ReceiptData::vnd(data.subtotal));
    if (data.discountPercent > 0)
        bands << leftRight(data.percentDiscountLabel(),
            QStringLiteral("-") + ReceiptData::vnd(data.percentDiscount));
    // The label depends on whether a percentage discount was printed just above: alone it reads as
    // the discount, after a percentage as a further one.
    if (data.fixedDiscount > 0)
        bands << leftRight(data.discountPercent == 0 ? QStringLiteral("Giảm giá:")
                                                      : QStringLiteral("Giảm thêm:"),
            QStringLiteral("-") + ReceiptData::vnd(data.fixedDiscount));
    bands << rule(Kind::divider)
          << leftRight(QStringLiteral("TỔNG THANH TOÁN:"), ReceiptData::vnd(data.total), 26, true);
    // Cash given replaces this line even when a method is set, because the cash line below already
    // names the payment.
    if (data.method && !data.cashGiven)
        bands << leftRight(QStringLiteral("Thanh toán:"), data.paymentLabel());
    if (data.cashGiven) {
        bands << leftRight(QStringLiteral("Khách đưa (Tiền mặt):"), ReceiptData::vnd(*data.cashGiven));
        // Change is printed only when positive: 200,000 given for 185,000 shows 15,000, and the
        // exact amount shows no line.
        if (*data.cashGiven - data.total > 0)
            bands << leftRight(
                QStringLiteral("Tiền thừa:"), ReceiptData::vnd(*data.cashGiven - data.total));
    }
    bands << rule(Kind::heavy);
    // The caption and closing rule depend on the picture, so a receipt without one shows no
    // orphaned caption.
    if (withQr)
        bands << RasterBand {.kind = Kind::qr}
              << text(data.extras.qrCaption, 22, false, Align::center) << rule(Kind::heavy);
    bands << text(data.extras.thanksLine, 22, false, Align::center);
    if (!data.notice().isEmpty())
        bands << blank(4) << text(data.notice(), 18, true, Align::center);
    bands << blank(12);
    return bands;
}

QList<RasterBand> kitchenBands(const KitchenTicket &ticket)
{
    QList<RasterBand> bands;
    bands << rule(Kind::ticketHeavy) << text(ticket.title(), 28, true, Align::center)
          << text(ticket.place, 40, true, Align::center)
          << RasterBand {.kind = Kind::centredWords, .texts = ticket.headerWords(), .size = 20};
    if (!ticket.staff.isEmpty())
        bands << text(QStringLiteral("Nhân viên: ") + ticket.staff, 20, false, Align::center);
    bands << rule(Kind::ticketHeavy);

    // Two filtering passes move cancelled items to the end while keeping the ticket's order within
    // each group: A, B (cancelled), C becomes A, C, B.
    QList<KitchenItem> ordered;
    std::copy_if(ticket.items.cbegin(), ticket.items.cend(), std::back_inserter(ordered),
        [](const KitchenItem &item) { return !item.cancelled; });
    std::copy_if(ticket.items.cbegin(), ticket.items.cend(), std::back_inserter(ordered),
        [](const KitchenItem &item) { return item.cancelled; });
    bool headed = false;
    for (const KitchenItem &item : ordered) {
        // The heading goes in before the first cancelled item only; this relies on the ordering
        // above, and a ticket without cancelled items gets none.
        if (item.cancelled && !headed) {
            bands << rule(Kind::ticketLight)
                  << text(ticket.cancelledHeading(), 26, true, Align::center);
            headed = true;
        }
        // The cancelled flag travels with the band because addKitchenItem() picks the smaller
        // label size from it.
        bands << RasterBand {.kind = Kind::kitchenItem,
            .texts = {item.qtyLabel(), item.added ? item.name + QStringLiteral(" (thêm)") : item.name},
            .cancelled = item.cancelled};
        if (item.options && !item.options->isEmpty())
            bands << text(QStringLiteral("- ") + *item.options, 26, true, Align::left, 40);
        if (item.note && !item.note->trimmed().isEmpty())
            bands << text(QStringLiteral("! ") + item.note->trimmed(), 26, true, Align::left, 40);
        bands << blank(6);
    }
    bands << rule(Kind::ticketLight);
    if (ticket.orderNote)
        bands << text(QStringLiteral("Ghi chú đơn: ") + *ticket.orderNote, 24, true);
    bands << text(ticket.totalText(), 26, true, Align::right)
          << blank(12);
    return bands;
}

std::optional<QImage> decodeQrPicture(const std::optional<QByteArray> &bytes)
{
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(*bytes);
    buffer.open(QIODevice::ReadOnly);
    // The reader uses the buffer without owning it, so the buffer is declared first and outlives
    // it.
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > maxQrSide || size.height() > maxQrSide)
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

QSizeF pictureDrawSize(QSize picture, qreal width, qreal maxHeightFactor)
{
    // Also keeps the divisions below from dividing by zero, as isEmpty() holds when either side is
    // zero or less.
    if (picture.isEmpty())
        return {0, 0};
    qreal height = width * picture.height() / picture.width();
    const qreal maxHeight = maxHeightFactor * width;
    if (height <= maxHeight)
        return {width, height};
    // Too tall at full width, so the height is fixed and the width follows. With width 200 and
    // factor 2, a 100 × 400 picture would be 800 high; it becomes 100 × 400.
    return {maxHeight * picture.width() / picture.height(), maxHeight};
}

BandStack stackRasterBands(const QList<RasterBand> &bands, int widthDots, const QImage &qr)
{
    const qreal w = widthDots;
    BandStack stack;
    for (const RasterBand &band : bands) {
        // There is no default case, so compilers can warn when a new kind is not handled here.
        switch (band.kind) {
        case Kind::text:
            addText(stack, band, w);
            break;
        case Kind::leftRight:
            addPair(stack, band, w);
            break;
        case Kind::itemRow:
            addReceiptItem(stack, band, w);
            break;
        case Kind::divider:
            // The dashes run through the middle of the band, at 5 of 10 dots. The width is
            // captured by value since `w` is gone once this function returns.
            stack.add(10, [w](QPainter &p, qreal top) { drawDashes(p, 2, top + 5, w); });
            break;
        case Kind::heavy:
            stack.add(12, [w](QPainter &p, qreal top) { drawDouble(p, 2, top, w); });
            break;
        case Kind::ticketHeavy:
            stack.add(12, [w](QPainter &p, qreal top) { drawDouble(p, 3, top, w); });
            break;
        case Kind::ticketLight:
            stack.add(12, [w](QPainter &p, qreal top) { drawDashes(p, 2, top + 6, w); });
            break;
        case Kind::kitchenItem:
            addKitchenItem(stack, band, w);
            break;
        case Kind::centredWords:
            addCentredWords(stack, band.texts, band.size, band.bold, w, 0.75 * band.size);
            break;
        case Kind::qr:
            // A null picture adds no band and no height. Its caption is a separate band, so the
            // list and the picture passed here must agree.
            if (!qr.isNull())
                addQr(stack, qr, w);
            break;
        case Kind::blank:
            stack.blank(band.height);
            break;
        }
    }
    return stack;
}

MonoBitmap renderReceiptBitmap(const ReceiptData &data, int widthDots)
{
    // One decoding result feeds both the band list and the drawing, which keeps the caption and
    // the picture together.
    const std::optional<QImage> qr = decodeQrPicture(data.extras.qrPng);
    return rasterizeBands(
        stackRasterBands(receiptBands(data, qr.has_value()), widthDots, qr.value_or(QImage())),
        widthDots);
}

MonoBitmap renderKitchenBitmap(const KitchenTicket &ticket, int widthDots)
{
    return rasterizeBands(stackRasterBands(kitchenBands(ticket), widthDots), widthDots);
}
