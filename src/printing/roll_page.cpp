/*
 * Lays out receipts and kitchen tickets as one tall page for a paper roll, measured in points, and
 * paints it on a paged device. PageBuilder turns each text, row, rule or picture into a band, a
 * height with a drawing function, and stacks the bands from top to bottom. The page's height comes
 * from the finished stack, so its layout can be computed only after the last band is added.
 * RollPage::paint() then draws the stack, scaled to the device's dots; toPdf() does so on a PDF
 * writer in memory.
 */
#include "printing/roll_page.h"

#include "domain/app_exception.h"
#include "printing/printing_fonts.h"
#include "printing/raster_layout.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QPen>

#include <cmath>

namespace {

using Align = LaidText::Align;

constexpr qreal pointsPerMm = 72.0 / 25.4;
// Far beyond any receipt, within what a PDF page may measure.
constexpr qreal maxPageHeightPt = 200 * 72 * 25;

// Collects the bands of one page over a fixed content width. Positions count from the left edge of
// the content; the margins belong to the page layout and are not added here.
class PageBuilder
{
public:
    explicit PageBuilder(qreal width)
        : width_(width)
    { }

    // Open to change so that callers can add bands of their own and, at the end, move the stack
    // out into the RollPage.
    BandStack &stack() { return stack_; }
    qreal width() const { return width_; }

    // The inset moves the text right and narrows it by the same amount, so its right limit stays
    // at the content's edge: with an inset of 18, the text starts at 18 and has width_ - 18
    // points.
    void text(const QString &s, qreal size, bool bold = false, Align align = Align::left,
        qreal inset = 0)
    {
        const LaidText laid(s, size, bold, width_ - inset, align);
        stack_.add(laid.height(), [laid, inset](QPainter &p, qreal top) { laid.draw(p, inset, top); });
    }
    void center(const QString &s, qreal size, bool bold = false) { text(s, size, bold, Align::center); }

    void leftRight(const QString &left, const QString &right, qreal size = 9, bool bold = false)
    {
        addLeftRight(stack_, left, right, size, bold, width_, 6);
    }

    // Name, quantity, unit price and total in cells of 9 : 16 points : 4 : 4. Names wrap in
    // their cell; a number keeps 3 points clear of the cell before it, shrinking down to 7 points
    // to do so, or the numbers take a line of their own.
    void itemRow(const QStringList &cells, qreal size = 9, bool bold = false)
    {
        // The 17 is 9 + 4 + 4, the shares left once the quantity's fixed 16 points are taken off.
        // On 58 mm paper the content is about 147.4 points wide, so one share is about 7.73: the
        // name gets 69.6 points and each money cell 30.9.
        const qreal flexible = (width_ - 16) / 17;
        const qreal nameW = 9 * flexible;
        const qreal moneyW = 4 * flexible;
        constexpr qreal gap = 3;
        // Each number comes with the right edge of its cell and the width it may fill, which is
        // the cell less the gap. The last edge is width_ itself, equal to nameW + 16 + 2 × moneyW.
        // `cells` must hold four strings, as they are read by index.
        addItemRow(stack_, cells[0], nameW,
            {{cells[1], nameW + 16, 16 - gap}, {cells[2], nameW + 16 + moneyW, moneyW - gap},
                {cells[3], width_, moneyW - gap}},
            {.size = size, .bold = bold, .minSize = 7, .gap = gap}, width_);
    }

    void heavyRule()
    {
        // Copied into a local so that the drawing function holds the value and not `this`: it runs
        // after the builder is gone.
        const qreal w = width_;
        // The height is 4 points above the first line, 3.5 between the two and 4 below: 11.5.
        stack_.add(11.5, [w](QPainter &p, qreal top) {
            p.setPen(QPen(Qt::black, 0.6, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(QPointF(0, top + 4), QPointF(w, top + 4));
            p.drawLine(QPointF(0, top + 7.5), QPointF(w, top + 7.5));
        });
    }

    void lightRule()
    {
        const qreal w = width_;
        stack_.add(22, [w](QPainter &p, qreal top) {
            // The flat cap keeps the dashes at their length; Qt's default square cap would add
            // half a pen width at both ends, turning 3 on and 3 off into 3.5 and 2.5.
            QPen pen(Qt::black, 0.5, Qt::CustomDashLine, Qt::FlatCap);
            pen.setDashPattern({6, 6}); // 3 points on, 3 off, counted in pen widths
            p.setPen(pen);
            p.drawLine(QPointF(0, top + 11), QPointF(w, top + 11));
        });
    }

    void solidRule(qreal thickness)
    {
        const qreal w = width_;
        // The band stays 16 points high whatever the thickness, with the line centred on its
        // middle.
        stack_.add(16, [w, thickness](QPainter &p, qreal top) {
            p.setPen(QPen(Qt::black, thickness, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(QPointF(0, top + 8), QPointF(w, top + 8));
        });
    }

    void picture(const QImage &image, qreal width)
    {
        // The size is settled before the band is added, since the band must reserve the height
        // that will be drawn; the target is then centred across the content.
        const QSizeF size = pictureDrawSize(image.size(), width);
        const QRectF target((width_ - size.width()) / 2, 0, size.width(), size.height());
        stack_.add(size.height(), [image, target](QPainter &p, qreal top) {
            // Save and restore keep the smoothing hint from reaching the bands painted after this
            // one.
            p.save();
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            p.drawImage(target.translated(0, top), image);
            p.restore();
        });
    }

    void blank(qreal height) { stack_.blank(height); }

private:
    qreal width_;
    BandStack stack_;
};

} // namespace

QPageLayout RollFormat::pageLayout(qreal contentHeightPt) const
{
    // Rounded up so that the content still fits: 300 points of content plus two margins of about
    // 8.5 make 317.01, giving a page of 318.
    const qreal height = std::ceil(contentHeightPt + 2 * marginPt);
    // An exact match stops Qt from replacing the roll's size with a standard paper size that is
    // merely close.
    const QPageSize size(QSizeF(widthPt, height), QPageSize::Point, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait,
        QMarginsF(marginPt, marginPt, marginPt, marginPt), QPageLayout::Point);
}

RollFormat rollFormat(int paperMm)
{
    const qreal mm = paperMm < 80 ? 58 : 80;
    // For 58 mm this gives about 164.4 points with margins of 8.5, leaving 147.4 for content; for
    // 80 mm, 226.8 and 209.8.
    return {mm * pointsPerMm, 3 * pointsPerMm};
}

void RollPage::paint(QPagedPaintDevice &device) const
{
    const qreal height = content.height();
    // Checked before the painter begins, so a refused page puts nothing on the device. The finite
    // test is needed because a NaN height would pass the comparison.
    if (!std::isfinite(height) || height > maxPageHeightPt)
        throw AppException(QStringLiteral("Giá trị không hợp lệ."));
    QPainter painter;
    if (!painter.begin(&device))
        throw AppException(QStringLiteral("Không tạo được trang in."));
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // Everything is laid out in points; the device counts in its own dots.
    painter.scale(device.logicalDpiX() / 72.0, device.logicalDpiY() / 72.0);
    content.paint(painter);
    painter.end();
}

QByteArray RollPage::toPdf() const
{
    QByteArray bytes;
    {
        // The block makes the writer go first and the buffer next, so both are done with `bytes`
        // before it is returned.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Korvane"));
        // Must precede paint(): the first page takes the layout in force when the painter begins.
        writer.setPageLayout(pageLayout());
        paint(writer);
    }
    return bytes;
}

RollPage buildReceiptPage(const ReceiptData &data, int paperMm)
{
    const RollFormat format = rollFormat(paperMm);
    // Bands print in the order they are added, so the order of the calls below is the order on
    // paper.
    PageBuilder page(format.contentWidthPt());
    page.heavyRule();
    page.center(data.shopName, 13, true);
    if (!data.addressLine().isEmpty())
        page.center(data.addressLine(), 9);
    if (!data.phoneLine().isEmpty())
        page.center(data.phoneLine(), 9);
    if (const auto wifi = data.extras.wifiLine())
        page.center(*wifi, 9);
    page.heavyRule();
    // Any status but open gets the final title; a voided order keeps that title and adds a line
    // under it. The same flag picks the document title at the end.
    const bool open = data.status == OrderStatus::open;
    page.center(open ? QStringLiteral("PHIẾU TẠM TÍNH") : QStringLiteral("PHIẾU TÍNH TIỀN"), 12, true);
    if (open)
        page.center(QStringLiteral("Chưa thanh toán"), 9, true);
    else if (data.status == OrderStatus::voided)
        page.center(QStringLiteral("ĐÃ HỦY"), 9, true);
    page.leftRight(data.placeText(), data.numberText());
    page.leftRight(data.dateText(), data.cashierText().value_or(QString()));
    page.lightRule();
    page.itemRow({data.itemHeader(), QStringLiteral("SL"), QStringLiteral("Đơn giá"),
                     QStringLiteral("T.Tiền")},
        9, true);
    page.lightRule();
    for (const ReceiptItem &item : data.items) {
        page.itemRow({item.name, QString::number(item.quantity), ReceiptData::plain(item.unitPrice),
            ReceiptData::plain(item.lineTotal)});
        if (item.options && !item.options->isEmpty())
            page.text(QStringLiteral(" - ") + *item.options, 8, false, Align::left, 4);
        if (item.note && !item.note->trimmed().isEmpty())
            page.text(QStringLiteral(" - ") + item.note->trimmed(), 8, false, Align::left, 4);
    }
    page.lightRule();
    page.leftRight(QStringLiteral("Tổng tiền hàng:"), ReceiptData::vnd(data.subtotal));
    // The rate decides, not the amount, so the line is printed even if the discount comes to 0.
    if (data.discountPercent > 0)
        page.leftRight(data.percentDiscountLabel(),
            QStringLiteral("-") + ReceiptData::vnd(data.percentDiscount));
    // The label depends on the line above: a fixed discount alone is "Giảm giá:", one that follows
    // a percentage is "Giảm thêm:".
    if (data.fixedDiscount > 0)
        page.leftRight(
            data.discountPercent == 0 ? QStringLiteral("Giảm giá:") : QStringLiteral("Giảm thêm:"),
            QStringLiteral("-") + ReceiptData::vnd(data.fixedDiscount));
    page.lightRule();
    page.leftRight(QStringLiteral("TỔNG THANH TOÁN:"), ReceiptData::vnd(data.total), 11, true);
    // With cash recorded this line is left out, as the cash line below already names the way of
    // paying.
    if (data.method && !data.cashGiven)
        page.leftRight(QStringLiteral("Thanh toán:"), data.paymentLabel());
    if (data.cashGiven) {
        page.leftRight(QStringLiteral("Khách đưa (Tiền mặt):"), ReceiptData::vnd(*data.cashGiven));
        // 200000 given for 109000 prints 91000 of change; the exact amount leaves 0 and no change
        // line.
        if (*data.cashGiven - data.total > 0)
            page.leftRight(
                QStringLiteral("Tiền thừa:"), ReceiptData::vnd(*data.cashGiven - data.total));
    }
    page.heavyRule();
    // If no picture comes back, its caption and closing rule are skipped too, so no empty section
    // is left.
    if (const auto qr = decodeQrPicture(data.extras.qrPng)) {
        page.picture(*qr, 110);
        page.center(data.extras.qrCaption, 9);
        page.heavyRule();
    }
    page.center(data.extras.thanksLine, 9);
    page.blank(3);
    if (!data.notice().isEmpty())
        page.center(data.notice(), 8, true);

    const QString title
        = (open ? QStringLiteral("Phiếu tạm tính") : QStringLiteral("Phiếu tính tiền"))
        + QStringLiteral(" ") + data.number;
    // Moving the stack out must be the last use of the builder.
    return {title, format, std::move(page.stack())};
}

RollPage buildKitchenPage(const KitchenTicket &ticket, int paperMm)
{
    const RollFormat format = rollFormat(paperMm);
    PageBuilder page(format.contentWidthPt());
    page.solidRule(1);
    page.center(ticket.title(), 12, true);
    page.center(ticket.place, 18, true);
    addCentredWords(page.stack(), ticket.headerWords(), 8, false, page.width(), 6);
    if (!ticket.staff.isEmpty())
        page.center(QStringLiteral("Nhân viên: ") + ticket.staff, 8);
    page.solidRule(1);
    for (const KitchenItem &item : ticket.items) {
        // The label is laid out first because its measured width decides where the name starts and
        // how much width the name has left.
        const LaidText label(item.qtyLabel(), 14, true, page.width());
        // The two spaces after the label, which a line's measure leaves out at its end.
        const qreal nameX = label.contentWidth()
            + QFontMetricsF(printingFont(14, true)).horizontalAdvance(QStringLiteral("  "));
        const LaidText name(item.added ? item.name + QStringLiteral(" (thêm)") : item.name, 12,
            true, page.width() - nameX);
        // Label and name share one band and one top. The taller of the two sets the height, so a
        // name of several lines does not run into the next band.
        page.stack().add(std::max(label.height(), name.height()),
            [label, name, nameX](QPainter &p, qreal top) {
                label.draw(p, 0, top);
                name.draw(p, nameX, top);
            });
        // Options and notes are indented by a fixed 18 points, not by nameX, so they line up from
        // item to item however wide the quantity label is.
        if (item.options && !item.options->isEmpty())
            page.text(QStringLiteral("- ") + *item.options, 10, true, Align::left, 18);
        if (item.note && !item.note->trimmed().isEmpty())
            page.text(QStringLiteral("! ") + item.note->trimmed(), 10, true, Align::left, 18);
        page.blank(4);
    }
    page.solidRule(0.5);
    if (ticket.orderNote)
        page.text(QStringLiteral("Ghi chú đơn: ") + *ticket.orderNote, 10, true);
    page.text(ticket.totalText(), 11, true, Align::right);
    return {ticket.docName() + QStringLiteral(" ") + ticket.code, format, std::move(page.stack())};
}

QByteArray buildReceiptPdf(const ReceiptData &data, int paperMm)
{
    return buildReceiptPage(data, paperMm).toPdf();
}

QByteArray buildKitchenPdf(const KitchenTicket &ticket, int paperMm)
{
    return buildKitchenPage(ticket, paperMm).toPdf();
}
