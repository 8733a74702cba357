// Receipt rendering for a thermal printer, timed against what Qt alone does with the same
// pixels.
//
// Workload: a paid receipt of 40 lines (a third with an option, a sixth with a note), with a
// percentage and a fixed discount, cash and change, a 300 × 300 QR picture and the notice, at
// 576 dots (80 mm paper); about 2,400 rows of dots.
//
// 1. One-bit conversion: MonoBitmap::fromRgba over the rendered RGBA picture. Floor: Qt's own
//    threshold conversion of the same picture to a one-bit image (QImage::convertToFormat).
// 2. The whole receipt: bands laid out, painted, converted, wrapped as an ESC/POS job. Floor:
//    the same texts drawn line by line with QPainter::drawText on an image of the same size,
//    then Qt's one-bit conversion; no wrapping, no measuring, no job.
// 3. The receipt's roll page as a PDF. Floor: the same texts drawn line by line on a
//    QPdfWriter page of the same size.
//
// Each reports the median time of the code and of its floor, and their ratio.

#include "printing/esc_pos.h"
#include "printing/printing_fonts.h"
#include "printing/raster_layout.h"
#include "printing/roll_page.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace Qt::StringLiterals;
using SteadyClock = std::chrono::steady_clock;

ReceiptData workload()
{
    ShopProfileData profile {};
    profile.name = u"Quán cà phê Korvane"_s;
    profile.address = u"12 Lê Lợi, Phường Bến Nghé, Quận 1"_s;
    profile.phone = u"0909 123 456"_s;
    ReceiptExtras extras;
    extras.thanksLine = ReceiptExtras::defaultThanksLine();
    extras.qrCaption = ReceiptExtras::defaultQrCaption();
    extras.notice = ReceiptExtras::defaultNotice();
    extras.wifiName = u"Korvane"_s;
    QImage qr(300, 300, QImage::Format_RGB32);
    qr.fill(Qt::white);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            if ((x / 10 + y / 10) % 2)
                qr.setPixel(x, y, qRgb(0, 0, 0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    qr.save(&buffer, "PNG");
    extras.qrPng = png;

    ReceiptData data = ReceiptData::sample(profile, QDateTime(QDate(2026, 12, 13), QTime(9, 5)), extras);
    data.items.clear();
    qint64 subtotal = 0;
    for (int i = 0; i < 40; ++i) {
        const qint64 price = 25000 + 1000 * i;
        data.items.append({u"Cà phê sữa đá số %1"_s.arg(i + 1),
            i % 3 == 0 ? std::optional(u"Size L"_s) : std::nullopt,
            i % 6 == 0 ? std::optional(u"Ít đường"_s) : std::nullopt, 2, price, 2 * price});
        subtotal += 2 * price;
    }
    data.subtotal = subtotal;
    data.discountPercent = 10;
    data.percentDiscount = subtotal / 10;
    data.fixedDiscount = 5000;
    data.total = subtotal - data.percentDiscount - data.fixedDiscount;
    data.status = OrderStatus::paid;
    data.method = PaymentMethod::cash;
    data.cashGiven = data.total + 50000;
    return data;
}

QStringList linesOf(const ReceiptData &data)
{
    QStringList lines {data.shopName, data.addressLine(), data.phoneLine(), u"PHIẾU TÍNH TIỀN"_s,
        data.placeText() + u" "_s + data.numberText(), data.dateText()};
    for (const ReceiptItem &item : data.items) {
        lines << item.name + u" 2 "_s + ReceiptData::plain(item.unitPrice) + u" "_s
                + ReceiptData::plain(item.lineTotal);
        if (item.options)
            lines << u" - "_s + *item.options;
        if (item.note)
            lines << u" - "_s + *item.note;
    }
    lines << u"Tổng tiền hàng: "_s + ReceiptData::vnd(data.subtotal)
          << u"TỔNG THANH TOÁN: "_s + ReceiptData::vnd(data.total) << data.extras.thanksLine
          << data.notice();
    return lines;
}

double medianMs(const std::function<void()> &run, int rounds)
{
    run(); // warm-up
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto start = SteadyClock::now();
        run();
        times.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void report(const char *what, double code, double floor)
{
    std::printf("%-28s %9.3f ms   floor %9.3f ms   ratio %5.2f\n", what, code, floor, code / floor);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const ReceiptData data = workload();
    const QStringList lines = linesOf(data);
    constexpr int width = 576;

    const BandStack stack = stackRasterBands(receiptBands(data, true), width, *decodeQrPicture(data.extras.qrPng));
    const int height = int(std::ceil(stack.height()));
    QImage picture(width, height, QImage::Format_RGBA8888);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        stack.paint(painter);
    }
    std::printf("Receipt of %lld lines at %d × %d dots\n", qlonglong(data.items.size()), width, height);

    volatile qsizetype sink = 0;
    report("one-bit conversion",
        medianMs([&] { sink = MonoBitmap::fromRgba(picture.constBits(), picture.bytesPerLine(), width, height).bits.size(); }, 50),
        medianMs([&] { sink = picture.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither).sizeInBytes(); }, 50));

    const double lineHeight = 27.5;
    report("receipt raster + ESC/POS",
        medianMs([&] { sink = buildReceiptJob(renderReceiptBitmap(data, width)).size(); }, 20),
        medianMs([&] {
            QImage plain(width, height, QImage::Format_RGBA8888);
            plain.fill(Qt::white);
            {
                QPainter painter(&plain);
                painter.setFont(printingFont(22, false));
                for (int i = 0; i < lines.size(); ++i)
                    painter.drawText(QPointF(0, 22 + i * lineHeight), lines[i]);
            }
            sink = plain.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither).sizeInBytes();
        }, 20));

    report("receipt PDF",
        medianMs([&] { sink = buildReceiptPdf(data, 80).size(); }, 20),
        medianMs([&] {
            QByteArray bytes;
            QBuffer out(&bytes);
            out.open(QIODevice::WriteOnly);
            QPdfWriter writer(&out);
            writer.setPageLayout(buildReceiptPage(data, 80).pageLayout());
            QPainter painter(&writer);
            painter.scale(writer.logicalDpiX() / 72.0, writer.logicalDpiY() / 72.0);
            painter.setFont(printingFont(9, false));
            for (int i = 0; i < lines.size(); ++i)
                painter.drawText(QPointF(0, 9 + i * 11.25), lines[i]);
            painter.end();
            sink = bytes.size();
        }, 20));
    Q_UNUSED(sink);
    return 0;
}
