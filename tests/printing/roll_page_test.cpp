/*
 * Checks the receipt and kitchen PDFs from the outside, through what the Poppler command-line
 * tools say of the finished bytes. A test builds its data, turns it into a PDF and hands that to
 * pdfTool; infoField and pageSize then pick values out of pdfinfo's answer, and plainText evens
 * out the spacing of pdftotext's. The QR block is measured on a rendered picture, and the QPrinter
 * path is read back from the file it writes. The roll's width in points ties these tests together:
 * what rollFormat promises must be the width of the finished page.
 */
#include "printing_fixture.h"

#include "printing/roll_page.h"
#include "printing/system_printing.h"

#include <QBuffer>
#include <QImage>
#include <QPrinter>
#include <QRegularExpression>

namespace {

// An open order by default, which gives the provisional title and the unpaid notice; paid and
// voided orders take another title. Date and number are fixed so that the expected titles can be
// written out whole.
ReceiptData receipt(OrderStatus status = OrderStatus::open)
{
    ReceiptData data = sampleReceipt(QDateTime(QDate(2026, 12, 13), QTime(9, 5)), u"#20261213-007"_s);
    data.status = status;
    return data;
}

// "Title:", "Page size:" … of pdfinfo.
QString infoField(const QString &info, const QString &field)
{
    // MultilineOption lets ^ and $ match at each line of the output, so the field is found on
    // whichever row it stands. A field that is absent gives an empty text, which fails the
    // comparison instead of stopping the test.
    const QRegularExpression line(u"^"_s + field + u":\\s*(.*)$"_s, QRegularExpression::MultilineOption);
    return line.match(info).captured(1).trimmed();
}

QSizeF pageSize(const QString &info)
{
    const QRegularExpression size(u"([0-9.]+) x ([0-9.]+) pts"_s);
    const auto match = size.match(infoField(info, u"Page size"_s));
    return {match.captured(1).toDouble(), match.captured(2).toDouble()};
}

QString plainText(const QString &text)
{
    // Line breaks and the padding of -layout become single spaces, so a phrase is still found when
    // it wraps between two words.
    return text.simplified();
}

} // namespace

TEST(RollFormat, TwoWidthsOnly)
{
    // Anything under 80 falls back to the narrow roll: 79 still gives 58 mm × 72 / 25.4 = 164.41
    // points.
    for (int paper : {0, 58, 60, 79})
        EXPECT_NEAR(rollFormat(paper).widthPt, 164.41, 0.01) << paper;
    for (int paper : {80, 100})
        EXPECT_NEAR(rollFormat(paper).widthPt, 226.77, 0.01) << paper;
    // Both widths lose the same 17.01 points, 6 mm in all: 164.41 - 147.40 and 226.77 - 209.76.
    EXPECT_NEAR(rollFormat(58).contentWidthPt(), 147.40, 0.01);
    EXPECT_NEAR(rollFormat(80).contentWidthPt(), 209.76, 0.01);
}

TEST(ReceiptPdf, OnePageRollThatReadsBack)
{
    const QByteArray pdf = buildReceiptPdf(receipt(), 58);
    const QString info = pdfTool(u"pdfinfo"_s, pdf);
    EXPECT_EQ(infoField(info, u"Pages"_s), u"1"_s);
    EXPECT_EQ(infoField(info, u"Title"_s), u"Phiếu tạm tính #20261213-007"_s);
    EXPECT_EQ(infoField(info, u"Creator"_s), u"Korvane"_s);
    EXPECT_NEAR(pageSize(info).width(), 164.41, 0.5);

    const QString text = plainText(pdfTool(u"pdftotext"_s, pdf, {u"-layout"_s}));
    for (const char *expected : {"Quán Korvane", "ĐC: 12 Lê Lợi", "PHIẾU TẠM TÍNH", "Chưa thanh toán",
             "Cà phê sữa đá", "- Size L", "Tổng tiền hàng:", "109.000 đ", "TỔNG THANH", "45.000", "90.000",
             "Cảm ơn Quý khách & Hẹn gặp lại!", "PHIẾU TẠM TÍNH – KHÔNG PHẢI HÓA ĐƠN", "Thu ngân: Thu ngân"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(u"Quét QR"_s));

    const QString fonts = pdfTool(u"pdffonts"_s, pdf);
    EXPECT_TRUE(fonts.contains(u"BeVietnamPro"_s)) << fonts.toStdString();
    // pdffonts opens with a heading and a row of dashes, so the fonts start at the third line; the
    // empty piece after the last line break is passed over.
    for (const QString &row : fonts.split(u'\n').mid(2))
        if (!row.trimmed().isEmpty()) {
            EXPECT_TRUE(row.contains(u" yes "_s)) << "not embedded: " << row.toStdString();
        }
}

TEST(ReceiptPdf, StatusTitlesAndHeightGrowOnOnePage)
{
    const QString paid = pdfTool(u"pdfinfo"_s, buildReceiptPdf(receipt(OrderStatus::paid), 80));
    EXPECT_EQ(infoField(paid, u"Title"_s), u"Phiếu tính tiền #20261213-007"_s);
    EXPECT_NEAR(pageSize(paid).width(), 226.77, 0.5);
    const QString voided = pdfTool(u"pdftotext"_s, buildReceiptPdf(receipt(OrderStatus::voided), 80));
    EXPECT_TRUE(voided.contains(u"ĐÃ HỦY"_s));
    EXPECT_TRUE(voided.contains(u"PHIẾU TÍNH TIỀN"_s));
    EXPECT_FALSE(voided.contains(u"Chưa thanh toán"_s));

    // The roll must grow with its content instead of breaking into pages, so 120 more items still
    // have to give a single page.
    ReceiptData many = receipt();
    for (int i = 0; i < 120; ++i)
        many.items.append({u"Món thứ %1"_s.arg(i), std::nullopt, std::nullopt, 1, 1000, 1000});
    const QString info = pdfTool(u"pdfinfo"_s, buildReceiptPdf(many, 58));
    EXPECT_EQ(infoField(info, u"Pages"_s), u"1"_s);
    // Counts at least 11 points for each added item, 1320 in all, on top of the height of the
    // short receipt.
    EXPECT_GT(pageSize(info).height(), pageSize(paid).height() + 120 * 11);
    EXPECT_TRUE(pdfTool(u"pdftotext"_s, buildReceiptPdf(many, 58)).contains(u"Món thứ 119"_s));
}

TEST(ReceiptPdf, QrIs110PointsWideWithItsCaption)
{
    // A solid black picture stands in for a QR code: its rows give unbroken dark runs that can be
    // measured, which a real code's pattern would not.
    QImage qr(300, 300, QImage::Format_RGB32);
    qr.fill(Qt::black);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    qr.save(&buffer, "PNG");
    ReceiptData data = receipt();
    data.extras.qrPng = png;
    const QByteArray pdf = buildReceiptPdf(data, 80);
    EXPECT_TRUE(pdfTool(u"pdftotext"_s, pdf).contains(u"Quét QR để Chuyển khoản"_s));

    // Rendered at one pixel a point, the picture is a black square of about 110 pixels.
    QTemporaryDir dir;
    QFile file(dir.filePath(u"qr.pdf"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pdf);
    // Closing writes out what is still buffered; pdftoppm opens the file by its name and needs it
    // complete.
    file.close();
    // With -singlefile the picture is named page.png, with no page number added to the name.
    toolOutput(u"pdftoppm"_s, {u"-r"_s, u"72"_s, u"-png"_s, u"-singlefile"_s, file.fileName(), dir.filePath(u"page"_s)});
    const QImage page(dir.filePath(u"page.png"_s));
    ASSERT_FALSE(page.isNull());
    int squareRows = 0;
    for (int y = 0; y < page.height(); ++y) {
        int run = 0;
        int longest = 0;
        for (int x = 0; x < page.width(); ++x) {
            // A lighter pixel ends the run, so letters give only short runs while the square gives
            // one across its whole width.
            run = qGray(page.pixel(x, y)) < 100 ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        // Adds 1 for a row whose longest run is 110 pixels give or take 2, which allows for
        // blurred edges. Rows of that width are then counted to get the height, so the check below
        // proves a square and not just a width.
        squareRows += longest >= 108 && longest <= 112;
    }
    EXPECT_NEAR(squareRows, 110, 2);

    // A picture that does not decode leaves out the block, without an error.
    data.extras.qrPng = QByteArray("\x89PNG\r\n\x1a\nbroken", 14);
    EXPECT_FALSE(pdfTool(u"pdftotext"_s, buildReceiptPdf(data, 80)).contains(u"Quét QR"_s));
}

TEST(KitchenPdf, KeepsTheTicketOrder)
{
    KitchenTicket ticket = KitchenTicket::sample(QDateTime(QDate(2026, 12, 13), QTime(9, 5)), LabelSet::cafe());
    ticket.code = u"#20261213-007"_s;
    // The three quantities differ, so "2x", "1x" and "3x" each point to one row when the order is
    // checked. The rows also cover an added item, a cancelled one, and one with a size and a note.
    ticket.items = {
        {u"Latte"_s, 2, std::nullopt, std::nullopt, false, true},
        {u"Bánh mì"_s, 1, std::nullopt, std::nullopt, true, false},
        {u"Trà đào"_s, 3, u"Size L"_s, u"Ít đá"_s, false, false},
    };
    const QByteArray pdf = buildKitchenPdf(ticket, 58);
    const QString info = pdfTool(u"pdfinfo"_s, pdf);
    EXPECT_EQ(infoField(info, u"Title"_s), LabelSet::cafe().kitchenDocName() + u" #20261213-007"_s);
    EXPECT_EQ(infoField(info, u"Pages"_s), u"1"_s);
    const QString text = plainText(pdfTool(u"pdftotext"_s, pdf));
    const qsizetype latte = text.indexOf(u"2x"_s);
    const qsizetype bread = text.indexOf(u"HỦY 1x"_s);
    const qsizetype tea = text.indexOf(u"3x"_s);
    // indexOf gives -1 for a missing text, so the chain starting at latte >= 0 also proves that
    // all three rows were found.
    EXPECT_TRUE(latte >= 0 && latte < bread && bread < tea) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Latte (thêm)"_s));
    EXPECT_TRUE(text.contains(u"- Size L"_s));
    EXPECT_TRUE(text.contains(u"! Ít đá"_s));
    // The cancelled row does not count: 2 + 3 = 5, not 6.
    EXPECT_TRUE(text.contains(u"Tổng: 5 phần"_s));
    EXPECT_TRUE(text.contains(u"Nhân viên: Thu ngân"_s));
    EXPECT_FALSE(text.contains(u"HỦY MÓN ĐÃ GỌI"_s));
    EXPECT_FALSE(text.contains(u"Ghi chú đơn"_s));
}

TEST(SystemPrinting, PrinterPaintsTheSamePage)
{
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    // Output to a PDF file lets the QPrinter path run without a printer and be read back with the
    // same tools.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(u"printed.pdf"_s));
    printRollPage(printer, buildReceiptPage(receipt(), 58), u"Phiếu tạm tính #7"_s);
    QFile file(printer.outputFileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    EXPECT_TRUE(pdfTool(u"pdftotext"_s, pdf).contains(u"PHIẾU TẠM TÍNH"_s));
    // The paper must take the width of the roll; a sheet such as A4, 595 points wide, would fail
    // here.
    EXPECT_NEAR(pageSize(pdfTool(u"pdfinfo"_s, pdf)).width(), 164.41, 0.5);
}
