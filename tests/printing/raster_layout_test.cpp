/*
 * These tests check how receipts and kitchen tickets become black-and-white pictures for roll
 * printers. The data is first turned into a list of bands (text lines, rules, blanks, item rows, a
 * QR place), then stacked at a paper width in dots, then painted to a one-bit bitmap. The band
 * tests read texts, kinds and order without painting anything. The raster tests compare stacked
 * heights with directly laid text, or count black dots in chosen rows. Helpers build one common
 * receipt, which each test changes to reach its case. One test also writes PNG and PDF files to
 * look at.
 */
#include "printing_fixture.h"

#include "printing/qr_image.h"
#include "printing/raster_layout.h"
#include "printing/roll_page.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>

namespace {

using Kind = RasterBand::Kind;

// PNG loses nothing, so a picture decoded from these bytes has exactly the dots that were drawn.
QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Draws a checkerboard of 20-dot cells, not a readable code; the tests need just its square shape
// and black-and-white content. Odd cell rows start at x = 20, even ones at 0. The inner bounds
// clip the last cells when `side` is not a multiple of 20.
QByteArray squareQr(int side = 200)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < side; y += 20)
        for (int x = (y / 20 % 2) * 20; x < side; x += 40)
            for (int dy = 0; dy < 20 && y + dy < side; ++dy)
                for (int dx = 0; dx < 20 && x + dx < side; ++dx)
                    image.setPixel(x + dx, y + dy, qRgb(0, 0, 0));
    return pngOf(image);
}

// Gives one string per band, empty for a band without texts, so an index found in this list is
// also the index of the band itself.
QStringList textsOf(const QList<RasterBand> &bands)
{
    QStringList texts;
    for (const RasterBand &band : bands)
        texts << band.texts.join(u" | "_s);
    return texts;
}

int countOf(const QList<RasterBand> &bands, Kind kind)
{
    return int(std::count_if(bands.cbegin(), bands.cend(), [kind](const RasterBand &b) { return b.kind == kind; }));
}

// The receipt that the tests start from: address, phone, Wi-Fi and place are all filled in, so a
// test for a missing line has to clear the field itself. No QR picture is set here.
ReceiptData receipt()
{
    ReceiptData data = sampleReceipt(QDateTime(QDate(2026, 12, 13), QTime(9, 5)), u"#20261213-007"_s);
    data.address = u"12 Lê Lợi, Quận 1"_s;
    data.phone = u"0909 123 456"_s;
    data.extras.wifiName = u"Quan Korvane"_s;
    data.extras.wifiPassword = u"12345678"_s;
    data.place = u"Bàn 5"_s;
    return data;
}

// Rows whose every dot is black.
QList<int> solidRows(const MonoBitmap &bitmap, int toRow)
{
    // A row counts when its black dots equal the full width, which a rule across the paper gives
    // and text does not. `toRow` is exclusive and must stay within the bitmap's height.
    QList<int> rows;
    for (int y = 0; y < toRow; ++y)
        if (blackDots(bitmap, y, y + 1) == bitmap.widthDots)
            rows << y;
    return rows;
}

} // namespace

TEST(ReceiptBands, StatusLinesFollowTheOrder)
{
    ReceiptData data = receipt();
    // A null `line` means that the status prints nothing under the title. Open and voided receipts
    // each carry one line of explanation there.
    const struct
    {
        OrderStatus status;
        const char *title;
        const char *line;
    } cases[] = {
        {OrderStatus::open, "PHIẾU TẠM TÍNH", "Chưa thanh toán"},
        {OrderStatus::paid, "PHIẾU TÍNH TIỀN", nullptr},
        {OrderStatus::voided, "PHIẾU TÍNH TIỀN", "ĐÃ HỦY"},
    };
    for (const auto &c : cases) {
        data.status = c.status;
        const QList<RasterBand> bands = receiptBands(data, false);
        const qsizetype title = textsOf(bands).indexOf(QString::fromUtf8(c.title));
        ASSERT_GE(title, 0) << c.title;
        EXPECT_EQ(bands[title].size, 28);
        EXPECT_TRUE(bands[title].bold);
        // The status line must come directly under the title. For a paid receipt the next band is
        // already the first left/right line, which proves that no empty line was left in its
        // place.
        if (c.line)
            EXPECT_EQ(bands[title + 1].texts, QStringList {QString::fromUtf8(c.line)});
        else
            EXPECT_EQ(bands[title + 1].kind, Kind::leftRight);
    }
}

TEST(ReceiptBands, DiscountAndPaymentLines)
{
    // Keeps just the left/right bands, so item rows and rules do not disturb the comparison. What
    // remains is the money block: subtotal, discounts, total, payment.
    const auto linesOf = [](const ReceiptData &data) {
        QStringList lines;
        for (const RasterBand &band : receiptBands(data, false))
            if (band.kind == Kind::leftRight)
                lines << band.texts.join(u" "_s);
        return lines.mid(2); // after place and date
    };
    ReceiptData data = receipt();
    // The amounts are set by hand and must agree here: 10% of 100,000 is 10,000, which leaves
    // 90,000. The list is compared whole, so an extra line, such as a zero fixed discount, would
    // fail.
    data.subtotal = 100000;
    data.discountPercent = 10;
    data.percentDiscount = 10000;
    data.total = 90000;
    EXPECT_EQ(linesOf(data), (QStringList {u"Tổng tiền hàng: 100.000 đ"_s,
                                 u"Giảm giá (10%): -10.000 đ"_s, u"TỔNG THANH TOÁN: 90.000 đ"_s}));
    data.fixedDiscount = 5000;
    data.total = 85000;
    EXPECT_TRUE(linesOf(data).contains(u"Giảm thêm: -5.000 đ"_s));
    // With no percent discount above it, the fixed discount is no longer an additional one, so its
    // label changes and it moves up directly below the subtotal. The total stays at 85,000 because
    // the bands print the stored figure and do not work it out again.
    data.discountPercent = 0;
    data.percentDiscount = 0;
    EXPECT_EQ(linesOf(data)[1], u"Giảm giá: -5.000 đ"_s);

    data.method = PaymentMethod::transfer;
    data.paymentDetail = u"VCB"_s;
    EXPECT_EQ(linesOf(data).last(), u"Thanh toán: Chuyển khoản (VCB)"_s);
    // `paymentDetail` is still set from the transfer, yet the cash line must not show it. Cash
    // equal to the total ends the receipt on the amount given, without a line for zero change.
    data.method = PaymentMethod::cash;
    data.cashGiven = 85000;
    EXPECT_EQ(linesOf(data).last(), u"Khách đưa (Tiền mặt): 85.000 đ"_s);
    // 100,000 given for a total of 85,000 adds the change, 15,000, as the very last line.
    data.cashGiven = 100000;
    EXPECT_EQ(linesOf(data).mid(linesOf(data).size() - 2),
        (QStringList {u"Khách đưa (Tiền mặt): 100.000 đ"_s, u"Tiền thừa: 15.000 đ"_s}));
    // Without a payment method the block ends at the total again.
    data.method.reset();
    data.cashGiven.reset();
    EXPECT_EQ(linesOf(data).last(), u"TỔNG THANH TOÁN: 85.000 đ"_s);
}

TEST(ReceiptBands, OptionalLinesQrAndNotice)
{
    ReceiptData data = receipt();
    // An address of spaces counts as missing, just like an empty phone. The shop name therefore
    // stands alone between the first two heavy rules.
    data.address = u"  "_s;
    data.phone.clear();
    data.extras.wifiName.clear();
    QList<RasterBand> bands = receiptBands(data, false);
    EXPECT_EQ(bands[0].kind, Kind::heavy);
    EXPECT_EQ(bands[1].texts, QStringList {data.shopName});
    EXPECT_EQ(bands[2].kind, Kind::heavy);
    EXPECT_EQ(countOf(bands, Kind::heavy), 3);
    EXPECT_EQ(countOf(bands, Kind::qr), 0);
    // The notice closes the receipt after a blank of 4, then a blank of 12.
    ASSERT_GE(bands.size(), 3);
    EXPECT_EQ(bands[bands.size() - 3], (RasterBand {.kind = Kind::blank, .height = 4}));
    EXPECT_EQ(bands[bands.size() - 2].texts, QStringList {ReceiptExtras::defaultNotice()});
    EXPECT_EQ(bands.last(), (RasterBand {.kind = Kind::blank, .height = 12}));

    // The flag alone asks for the QR band, although the data holds no picture; the picture is
    // handed over later, when the bands are stacked. The QR section brings one more heavy rule,
    // and its caption follows directly.
    bands = receiptBands(data, true);
    EXPECT_EQ(countOf(bands, Kind::heavy), 4);
    const qsizetype qr = std::find_if(bands.cbegin(), bands.cend(), [](const RasterBand &b) { return b.kind == Kind::qr; }) - bands.cbegin();
    EXPECT_EQ(bands[qr + 1].texts, QStringList {ReceiptExtras::defaultQrCaption()});

    // A notice of spaces is left out together with its place, so the thanks line becomes the last
    // text before the closing blank.
    data.extras.notice = u"   "_s;
    bands = receiptBands(data, false);
    EXPECT_EQ(bands[bands.size() - 2].texts, QStringList {ReceiptExtras::defaultThanksLine()});
}

TEST(ReceiptRaster, ColumnsAndQrWidth)
{
    // On 384 dots the quantity column is a tenth of the width (38.4) and the QR picture 70%
    // (268.8). On 576 dots the same shares would give 57.6 and 403.2, but they are held to 56 and
    // 320.
    const ReceiptColumns narrow = ReceiptColumns::of(384);
    EXPECT_DOUBLE_EQ(narrow.quantity, 38.4);
    EXPECT_DOUBLE_EQ(narrow.name, 143.76);
    EXPECT_DOUBLE_EQ(narrow.qr, 268.8);
    const ReceiptColumns wide = ReceiptColumns::of(576);
    EXPECT_DOUBLE_EQ(wide.quantity, 56);
    EXPECT_DOUBLE_EQ(wide.qr, 320);
    // The four columns and a gap of 6 must fill the paper exactly. The small tolerance is for
    // floating-point sums.
    EXPECT_NEAR(wide.name + 6 + wide.quantity + wide.price + wide.total, 576, 1e-9);

    // A square picture makes a band Wq + 6 tall; a 1 × 600 strip is held to twice the width.
    const QImage square = *decodeQrPicture(squareQr());
    // The band has no height of its own; stacking takes it from the picture: 268.8 + 6 on narrow
    // paper, 320 + 6 on wide.
    const QList<RasterBand> qrOnly {RasterBand {.kind = Kind::qr}};
    EXPECT_NEAR(stackRasterBands(qrOnly, 384, square).height(), 268.8 + 6, 1e-9);
    EXPECT_NEAR(stackRasterBands(qrOnly, 576, square).height(), 326, 1e-9);
    // At full QR width this strip would be 268.8 × 600 dots tall. Holding the height to 2 × 268.8
    // = 537.6 also shrinks the drawn width, to 537.6 / 600 = 0.896, so the proportions are kept.
    QImage strip(1, 600, QImage::Format_RGB32);
    strip.fill(Qt::black);
    EXPECT_NEAR(stackRasterBands(qrOnly, 384, strip).height(), 2 * 268.8 + 6, 1e-9);
    EXPECT_EQ(pictureDrawSize(QSize(1, 600), 268.8), QSizeF(268.8 * 2 / 600, 268.8 * 2));
    EXPECT_EQ(pictureDrawSize(QSize(400, 200), 110), QSizeF(110, 55));
}

TEST(ReceiptRaster, BadQrPicturesAreDroppedSilently)
{
    // A missing, empty or broken picture gives no value rather than an exception, since a bad
    // picture must not stop a receipt from printing. The last case begins like a real PNG, so a
    // look at the opening bytes would not be enough.
    EXPECT_FALSE(decodeQrPicture(std::nullopt));
    EXPECT_FALSE(decodeQrPicture(QByteArray()));
    EXPECT_FALSE(decodeQrPicture(QByteArray("\x89PNG\r\n\x1a\n garbage", 17)));
    // A picture claiming to be enormous is refused from its header, before any pixel.
    QImage big(4001, 2, QImage::Format_Mono);
    big.fill(0);
    // The picture is 4001 wide but just 2 tall, so its side length causes the refusal, not its
    // pixel count.
    EXPECT_FALSE(decodeQrPicture(pngOf(big)));

    ReceiptData data = receipt();
    // The whole bitmaps are compared: an undecodable picture must leave no gap, rule or caption
    // behind.
    data.extras.qrPng = QByteArray("\x89PNG\r\n\x1a\n not a picture", 23);
    const MonoBitmap without = renderReceiptBitmap(data, 384);
    data.extras.qrPng.reset();
    EXPECT_EQ(renderReceiptBitmap(data, 384), without);
}

TEST(ReceiptRaster, NumbersShrinkToFitTheirColumn)
{
    // Wide at 22, it is drawn at the largest size that fits; never below 14.
    const qreal limit = ReceiptColumns::of(384).price - 4;
    const QString price = u"1.250.000"_s;
    // The last argument is the paper width. The widths below are also measured on the full 384
    // dots, so the number stays on one line and is not wrapped by its narrow column.
    const qreal size = fitSize(price, 22, false, limit, 384);
    EXPECT_LT(size, 22);
    EXPECT_GE(size, 14);
    EXPECT_LE(LaidText(price, size, false, 384).contentWidth(), limit);
    if (size < 22) {
        // One size larger must overflow; otherwise the function could shrink too far and still
        // pass the checks above.
        EXPECT_GT(LaidText(price, size + 1, false, 384).contentWidth(), limit);
    }
    // This number is too wide even at 14, yet the size stops there: readable digits matter more
    // than the column limit. A short number keeps its full 22.
    EXPECT_EQ(fitSize(u"123.456.789.012.345.678"_s, 22, false, limit, 384), 14);
    EXPECT_EQ(fitSize(u"45.000"_s, 22, false, limit, 384), 22);
}

TEST(ReceiptRaster, LongNamesWrapInTheirColumnAndRowsStayOnTop)
{
    const RasterBand row {.kind = Kind::itemRow,
        .texts = {u"Cà phê sữa đá xay đặc biệt nhiều kem phô mai mặn"_s, u"2"_s, u"45.000"_s,
            u"90.000"_s}};
    const qreal height = stackRasterBands({row}, 384).height();
    const LaidText name(row.texts[0], 22, false, ReceiptColumns::of(384).name);
    EXPECT_GT(name.lineCount(), 1);
    // The row is as tall as its tallest cell, here the wrapped name.
    EXPECT_DOUBLE_EQ(height, name.height());
    EXPECT_DOUBLE_EQ(LaidText(u"x"_s, 22, false, 384).height(), 27.5); // 1.25 × size

    // The numbers sit on the first line: below it the total column is blank.
    const MonoBitmap bitmap = rasterizeBands(stackRasterBands({row}, 384), 384);
    // Counts black dots in the right-hand strip from x = 290, where the row's total is drawn.
    const auto columnDots = [&](int fromRow, int toRow) {
        int count = 0;
        for (int y = fromRow; y < toRow; ++y)
            for (int x = 290; x < 384; ++x)
                count += bitmap.isBlack(x, y);
        return count;
    };
    // The first text line ends at 27.5 dots, inside row 27, so that row is left out of both
    // checks. Numbers centred on the tall row would put dots below it and fail the second check.
    EXPECT_GT(columnDots(0, 27), 20);
    EXPECT_EQ(columnDots(28, bitmap.heightDots), 0);
}

TEST(ReceiptRaster, PictureSizeAndRules)
{
    ReceiptData data = receipt();
    for (int width : {384, 576}) {
        const std::optional<QImage> none;
        const QList<RasterBand> bands = receiptBands(data, false);
        const MonoBitmap bitmap = renderReceiptBitmap(data, width);
        EXPECT_EQ(bitmap.widthDots, width);
        // The stacked height can be fractional, so it is rounded up and the last partial row is
        // kept. The bits hold the rows one after another, with nothing between or after them.
        EXPECT_EQ(bitmap.heightDots, int(std::ceil(stackRasterBands(bands, width).height())));
        EXPECT_EQ(bitmap.bits.size(), qsizetype(bitmap.bytesPerRow()) * bitmap.heightDots);
        // The opening double rule: strokes of 2 around y = 3 and y = 8.
        EXPECT_EQ(solidRows(bitmap, 12), (QList<int> {2, 3, 7, 8}));
    }
}

// The heading over what is taken back names the shop's own things: a salon's stylist reads of
// services, a café's kitchen of dishes, and an owner's own word shows as it was written.
TEST(KitchenBands, TheTakeBackHeadingUsesTheShopsWord)
{
    // The last case overrides one label of a template; the heading must then use the owner's word,
    // in capitals like the others.
    struct Case
    {
        const char *name;
        LabelSet labels;
        QString heading;
    };
    const Case cases[] = {
        {"café", LabelSet::cafe(), u"*** HỦY MÓN ĐÃ GỌI ***"_s},
        {"salon", LabelSet::fromTemplate(u"salon"), u"*** HỦY DỊCH VỤ ĐÃ GỌI ***"_s},
        {"clothing", LabelSet::fromTemplate(u"clothing"), u"*** HỦY SẢN PHẨM ĐÃ GỌI ***"_s},
        {"an owner's word", LabelSet::fromTemplate(u"salon", {{LabelKey::product, u"Gói chăm sóc"_s}}),
            u"*** HỦY GÓI CHĂM SÓC ĐÃ GỌI ***"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KitchenTicket ticket = KitchenTicket::sample(QDateTime(QDate(2026, 12, 13), QTime(9, 5)), c.labels);
        // One taken-back line is enough to bring out the heading; the fifth field marks it as
        // such, the sixth would mark a line as added.
        ticket.items = {{u"Cắt tóc"_s, 1, std::nullopt, std::nullopt, true, false}};
        QStringList headings;
        // `value(0)` gives an empty string for rules and blanks, which have no texts, where plain
        // indexing would be out of range.
        for (const RasterBand &band : kitchenBands(ticket))
            if (band.texts.value(0).startsWith(u"***"_s))
                headings << band.texts.join(u" "_s);
        EXPECT_EQ(headings, QStringList {c.heading});
    }
}

TEST(KitchenBands, CancelledLinesLastUnderOneHeading)
{
    // Taken-back and ordered lines are mixed on purpose. Ordered ones must come first and
    // taken-back ones after the heading, each group in its original order.
    KitchenTicket ticket = KitchenTicket::sample(QDateTime(QDate(2026, 12, 13), QTime(9, 5)), LabelSet::cafe());
    ticket.items = {
        {u"Bánh mì"_s, 1, std::nullopt, std::nullopt, true, false},
        {u"Latte"_s, 2, u"Size L"_s, u" Ít đá "_s, false, true},
        {u"Trà"_s, 3, std::nullopt, std::nullopt, true, false},
        {u"Cacao"_s, 1, std::nullopt, u"  "_s, false, false},
    };
    ticket.orderNote = u"Khách quen"_s;
    const QList<RasterBand> bands = kitchenBands(ticket);
    QStringList items;
    for (const RasterBand &band : bands)
        if (band.kind == Kind::kitchenItem || band.texts.value(0).startsWith(u"***"_s))
            items << band.texts.join(u" "_s);
    EXPECT_EQ(items, (QStringList {u"2x Latte (thêm)"_s, u"1x Cacao"_s, u"*** HỦY MÓN ĐÃ GỌI ***"_s,
                          u"HỦY 1x Bánh mì"_s, u"HỦY 3x Trà"_s}));
    const QStringList texts = textsOf(bands);
    EXPECT_TRUE(texts.contains(u"- Size L"_s));
    // The note is trimmed before printing, and the one of spaces on the Cacao adds no line.
    EXPECT_TRUE(texts.contains(u"! Ít đá"_s));
    EXPECT_TRUE(texts.contains(u"Nhân viên: Thu ngân"_s));
    EXPECT_TRUE(texts.contains(u"Ghi chú đơn: Khách quen"_s));
    EXPECT_EQ(countOf(bands, Kind::blank), 5); // after each item, and the closing 12
    EXPECT_EQ(countOf(bands, Kind::ticketLight), 2);
    const RasterBand &total = bands[bands.size() - 2];
    // Only ordered portions count: 2 Latte + 1 Cacao = 3. The 1 + 3 taken back are left out while
    // anything is still ordered.
    EXPECT_EQ(total.texts, QStringList {u"Tổng: 3 phần"_s});
    EXPECT_EQ(total.align, LaidText::Align::right);

    // A ticket of take-backs alone counts what it takes back.
    KitchenTicket takeBacks = ticket;
    // The copy holds just the two cancelled lines, so the total switches to its other wording and
    // counts 1 + 3 = 4.
    takeBacks.items = {ticket.items[0], ticket.items[2]};
    const QList<RasterBand> cancelBands = kitchenBands(takeBacks);
    EXPECT_EQ(cancelBands[cancelBands.size() - 2].texts, QStringList {u"Tổng hủy: 4 phần"_s});

    // A first ticket: no heading and only the closing light rule; no staff, no note lines.
    ticket.items = {ticket.items[1]};
    ticket.staff.clear();
    ticket.orderNote.reset();
    const QList<RasterBand> plain = kitchenBands(ticket);
    EXPECT_EQ(countOf(plain, Kind::ticketLight), 1);
    EXPECT_FALSE(textsOf(plain).join(u"\n"_s).contains(u"Nhân viên"_s));
    EXPECT_FALSE(textsOf(plain).join(u"\n"_s).contains(u"Ghi chú đơn"_s));
}

TEST(KitchenRaster, ItemNameWrapsRightOfItsLabel)
{
    const RasterBand item {.kind = Kind::kitchenItem,
        .texts = {u"12x"_s, u"Cà phê muối kem trứng nướng đặc biệt size lớn"_s}};
    const qreal height = stackRasterBands({item}, 384).height();
    const LaidText label(u"12x"_s, 34, true, 384);
    // The name gets what is left beside the measured label after a gap of 12, so a longer quantity
    // such as 12x narrows it. The row must be as tall as the taller of the two.
    const LaidText name(item.texts[1], 30, true, 384 - label.contentWidth() - 12);
    EXPECT_GT(name.lineCount(), 1);
    EXPECT_DOUBLE_EQ(height, std::max(label.height(), name.height()));

    // A ticket with just a place and a code, and no items, must still give a picture with its
    // header.
    KitchenTicket nothingOrdered;
    nothingOrdered.place = u"Bàn 1"_s;
    nothingOrdered.code = u"#1"_s;
    const MonoBitmap empty = renderKitchenBitmap(nothingOrdered, 576);
    EXPECT_EQ(empty.widthDots, 576);
    EXPECT_GT(empty.heightDots, 100);
}

// Writes a receipt and a ticket as PNG files for a person to look at, beside the test program.
TEST(RasterPreview, WritesPicturesToLookAt)
{
    // The files are overwritten on each run. The checks cover only that they open; how they look
    // is judged by eye.
    const QString folder = QCoreApplication::applicationDirPath() + u"/printing-previews"_s;
    QDir().mkpath(folder);
    ReceiptData data = receipt();
    data.extras.qrPng = normalizeQrImage(squareQr(300));
    data.items.append({u"Cà phê muối kem trứng nướng đặc biệt"_s, u"Size L"_s, u"Ít ngọt"_s, 12,
        1250000, 15000000});
    // The discount is 10% of 15,109,000 = 1,510,900, leaving 13,598,100 to pay. With 14,000,000 in
    // cash, the change is 401,900. Such long figures, with the long name above, put the narrow
    // columns under strain.
    data.discountPercent = 10;
    data.percentDiscount = 1510900;
    data.subtotal = 15109000;
    data.total = 13598100;
    data.method = PaymentMethod::cash;
    data.cashGiven = 14000000;
    data.status = OrderStatus::paid;
    data.cashier = u"Nguyễn Thị Thanh Hương"_s;
    data.place = u"Giao: ShopeeFood"_s;
    data.items.append({u"Waffle"_s, std::nullopt, std::nullopt, 3, 125000, 375000});
    for (int width : {384, 576}) {
        QFile file(folder + u"/receipt-%1.png"_s.arg(width));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(monoBitmapToPng(renderReceiptBitmap(data, width)));
    }
    KitchenTicket ticket = KitchenTicket::sample(data.time, LabelSet::cafe());
    ticket.place = u"Bàn 5"_s;
    // Mixes a supplement, an added line and a taken-back one, so a single preview shows all these
    // marks.
    ticket.supplement = true;
    ticket.items.append({u"Bánh mì"_s, 1, std::nullopt, std::nullopt, true, false});
    ticket.items[0].added = true;
    QFile file(folder + u"/kitchen-384.png"_s);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(monoBitmapToPng(renderKitchenBitmap(ticket, 384)));
    QFile kitchenPdf(folder + u"/kitchen-58.pdf"_s);
    ASSERT_TRUE(kitchenPdf.open(QIODevice::WriteOnly));
    kitchenPdf.write(buildKitchenPdf(ticket, 58));
    // A long ticket number late in the evening: the header's widest case.
    ticket.code = u"#20261215-1234"_s;
    ticket.time = QDateTime(QDate(2026, 12, 15), QTime(22, 1));
    QFile longNumber(folder + u"/kitchen-384-long-number.png"_s);
    ASSERT_TRUE(longNumber.open(QIODevice::WriteOnly));
    longNumber.write(monoBitmapToPng(renderKitchenBitmap(ticket, 384)));
    for (int paper : {58, 80}) {
        QFile pdf(folder + u"/receipt-%1.pdf"_s.arg(paper));
        ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
        pdf.write(buildReceiptPdf(data, paper));
    }
}

TEST(ReceiptRaster, PicturesTallerThanThePainterReachArePaintedWhole)
{
    ReceiptData data = receipt();
    // Each row is at least 27.5 dots tall, so 1,400 items alone make about 38,500 dots.
    for (int i = 0; i < 1400; ++i)
        data.items.append({u"Món %1"_s.arg(i), std::nullopt, std::nullopt, 1, 1000, 1000});
    const MonoBitmap bitmap = renderReceiptBitmap(data, 384);
    ASSERT_GT(bitmap.heightDots, 38000);
    // Every stretch of the picture has its text, the last item and the closing lines included.
    for (int from = 0; from + 4000 <= bitmap.heightDots; from += 4000)
        EXPECT_GT(blackDots(bitmap, from, from + 4000), 1000) << from;
    // The loop above takes whole stretches of 4,000 rows and can stop short of the end, so the
    // last 120 rows are checked separately.
    EXPECT_GT(blackDots(bitmap, bitmap.heightDots - 120, bitmap.heightDots), 200);

    // A receipt taller than any roll is refused, not allocated.
    for (int i = 0; i < 6000; ++i)
        data.items.append({u"Món"_s, std::nullopt, std::nullopt, 1, 1000, 1000});
    // The 7,400 items would need more than 200,000 rows of dots.
    EXPECT_EQ(refusalOf([&] { renderReceiptBitmap(data, 384); }), u"Giá trị không hợp lệ."_s);
}
