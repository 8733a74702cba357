// Receipts and kitchen tickets read back as a customer and a search read them: the PDF through
// pdftotext, the raster through its own dots. Amounts stay apart, a pair never splits a date, an
// amount or a receipt number, and every letter of the PDF extracts.

#include "printing_fixture.h"

#include "printing/raster_layout.h"
#include "printing/roll_page.h"

#include <QRegularExpression>

namespace {

using Kind = RasterBand::Kind;

ReceiptData receipt()
{
    ReceiptData data = sampleReceipt(QDateTime(QDate(2026, 12, 12), QTime(7, 38)), u"#20261212-042"_s);
    data.status = OrderStatus::paid;
    return data;
}

// Lines of 5-, 6-, 7- and 8-digit amounts, and one far beyond any shop's, each with its name.
const QList<ReceiptItem> &amountLines()
{
    static const QList<ReceiptItem> lines {
        {u"Trà"_s, std::nullopt, std::nullopt, 1, 25000, 25000},
        {u"Latte"_s, std::nullopt, std::nullopt, 3, 125000, 375000},
        {u"Cacao"_s, std::nullopt, std::nullopt, 4, 99000, 396000},
        {u"Bò"_s, std::nullopt, std::nullopt, 2, 1250000, 2500000},
        {u"Cua"_s, std::nullopt, std::nullopt, 12, 1250000, 15000000},
        {u"Rượu"_s, std::nullopt, std::nullopt, 999, 123456789, 123333332211},
    };
    return lines;
}

QStringList wordsOf(const QString &text)
{
    return text.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts);
}

// Whether `run` stands in `words` as consecutive whole words.
bool hasRun(const QStringList &words, const QStringList &run)
{
    for (qsizetype i = 0; i + run.size() <= words.size(); ++i)
        if (words.mid(i, run.size()) == run)
            return true;
    return false;
}

QString pdfText(const QByteArray &pdf)
{
    return pdfTool(u"pdftotext"_s, pdf, {u"-layout"_s});
}

// The text line of pdftotext's layout that holds `text` whole, or an empty text.
QString lineHolding(const QString &layout, const QString &text)
{
    for (const QString &line : layout.split(u'\n'))
        if (line.contains(text))
            return line;
    return {};
}

// ---- Reading a raster back: its text lines are the runs of rows with ink, its words the runs
// of columns with ink inside a line, apart by at least `wordGap` white columns.

struct InkRun
{
    int from;
    int to; // one past the end

    friend bool operator==(const InkRun &, const InkRun &) = default;
};

QList<InkRun> runsOf(const QList<bool> &ink, int minGap)
{
    QList<InkRun> runs;
    int gap = minGap;
    for (int i = 0; i < ink.size(); ++i) {
        if (!ink[i]) {
            ++gap;
            continue;
        }
        if (gap >= minGap || runs.isEmpty())
            runs.append({i, i + 1});
        else
            runs.last().to = i + 1;
        gap = 0;
    }
    return runs;
}

// A diacritic stands a dot or two above its letter; lines stand further apart.
QList<InkRun> textLines(const MonoBitmap &bitmap)
{
    QList<bool> ink;
    for (int y = 0; y < bitmap.heightDots; ++y)
        ink.append(blackDots(bitmap, y, y + 1) > 0);
    return runsOf(ink, 4);
}

QList<InkRun> wordsIn(const MonoBitmap &bitmap, InkRun line, int wordGap)
{
    QList<bool> ink;
    for (int x = 0; x < bitmap.widthDots; ++x) {
        bool any = false;
        for (int y = line.from; y < line.to && !any; ++y)
            any = bitmap.isBlack(x, y);
        ink.append(any);
    }
    return runsOf(ink, wordGap);
}

// "2-52 153-185 …": where each run starts and ends.
std::string describe(const QList<InkRun> &runs)
{
    std::string text;
    for (const InkRun &run : runs)
        text += std::to_string(run.from) + "-" + std::to_string(run.to) + " ";
    return text;
}

MonoBitmap rasterOf(const QList<RasterBand> &bands, int width)
{
    return rasterizeBands(stackRasterBands(bands, width), width);
}

RasterBand textBand(const QString &s, LaidText::Align align = LaidText::Align::left)
{
    return {.kind = Kind::text, .texts = {s}, .size = 22, .align = align};
}

RasterBand pairBand(const QString &left, const QString &right)
{
    return {.kind = Kind::leftRight, .texts = {left, right}, .size = 22};
}

// The black dots of both pictures, of the same size, together.
MonoBitmap overlay(MonoBitmap a, const MonoBitmap &b)
{
    for (qsizetype i = 0; i < a.bits.size(); ++i)
        a.bits[i] = char(a.bits[i] | (i < b.bits.size() ? b.bits[i] : 0));
    return a;
}

// The long cashier's name and the delivery place of a 58 mm receipt that split before.
const QString longCashier = u"Nguyễn Thị Thanh Hương"_s;
const QString deliveryPlace = u"Giao: ShopeeFood"_s;

} // namespace

// ---- Item rows: quantity, unit price and total read apart.

class ItemAmountsPdf : public ::testing::TestWithParam<int>
{ };

TEST_P(ItemAmountsPdf, QuantityPriceAndTotalAreThreeWords)
{
    ReceiptData data = receipt();
    data.items = amountLines();
    const QString text = pdfText(buildReceiptPdf(data, GetParam()));
    const QStringList words = wordsOf(text);
    for (const ReceiptItem &item : data.items) {
        const QStringList run {QString::number(item.quantity), ReceiptData::plain(item.unitPrice),
            ReceiptData::plain(item.lineTotal)};
        EXPECT_TRUE(hasRun(words, run)) << run.join(u" | "_s).toStdString() << "\n"
                                        << text.toStdString();
        EXPECT_TRUE(words.contains(item.name)) << item.name.toStdString();
    }
    EXPECT_TRUE(hasRun(words, {u"SL"_s, u"Đơn"_s, u"giá"_s, u"T.Tiền"_s})) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Paper, ItemAmountsPdf, ::testing::Values(58, 80),
    [](const auto &info) { return std::to_string(info.param) + "mm"; });

class ItemAmountsRaster : public ::testing::TestWithParam<int>
{ };

// Each row alone: its dots hold the name and then three numbers, each apart from the next by a
// white gap a reader sees (6 dots, three quarters of a millimetre), on one line or on the next.
TEST_P(ItemAmountsRaster, QuantityPriceAndTotalStandApart)
{
    ReceiptData data = receipt();
    data.items = amountLines();
    for (const RasterBand &band : receiptBands(data, false)) {
        if (band.kind != Kind::itemRow || band.bold)
            continue;
        const MonoBitmap row = rasterOf({band}, GetParam());
        QList<InkRun> words;
        for (const InkRun &line : textLines(row))
            words << wordsIn(row, line, 6);
        EXPECT_EQ(words.size(), 4) << band.texts.join(u" | "_s).toStdString() << ": "
                                   << describe(words);
        // Nothing reaches past the paper: the total ends at its right edge, the name starts at 0.
        ASSERT_FALSE(words.isEmpty());
        EXPECT_LE(words.first().from, 2);
        EXPECT_GE(words.last().to, GetParam() - 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Width, ItemAmountsRaster, ::testing::Values(384, 576),
    [](const auto &info) { return std::to_string(info.param) + "dots"; });

// ---- Left/right pairs: never split inside a date, an amount or a receipt number.

TEST(ReceiptPairsPdf, DatesNumbersAndNamesStayWhole)
{
    ReceiptData data = receipt();
    data.cashier = longCashier;
    data.place = deliveryPlace;
    data.total = 123456789;
    data.subtotal = 123456789;
    data.method = PaymentMethod::cash;
    data.cashGiven = 200000000;
    for (int paper : {58, 80}) {
        const QString text = pdfText(buildReceiptPdf(data, paper));
        for (const QString &whole : {data.dateText(), data.placeText(), data.numberText(),
                 ReceiptData::vnd(data.total), ReceiptData::vnd(*data.cashGiven),
                 ReceiptData::vnd(*data.cashGiven - data.total)}) {
            EXPECT_FALSE(lineHolding(text, whole).isEmpty())
                << paper << " mm: " << whole.toStdString() << "\n" << text.toStdString();
        }
        // The grand total beside its label when both fit, on a line of its own otherwise: never
        // a label broken into pieces.
        EXPECT_FALSE(lineHolding(text, u"TỔNG THANH TOÁN:"_s).isEmpty()) << text.toStdString();
    }
    // On 58 mm the cashier does not fit beside the date: the name follows on lines of its own,
    // against the right edge, broken between its words only.
    const QString narrow = pdfText(buildReceiptPdf(data, 58));
    const QString dateLine = lineHolding(narrow, data.dateText());
    EXPECT_FALSE(dateLine.contains(u"Thu ngân"_s)) << narrow.toStdString();
    const QStringList lines = narrow.split(u'\n');
    const qsizetype date = lines.indexOf(dateLine);
    ASSERT_GE(date, 0);
    EXPECT_TRUE(lines.value(date + 1).trimmed().startsWith(u"Thu ngân: Nguyễn"_s)) << narrow.toStdString();
    EXPECT_GT(lines.value(date + 1).indexOf(u"Thu ngân"_s), 2) << "right-aligned";
    EXPECT_TRUE(hasRun(wordsOf(narrow), wordsOf(*data.cashierText()))) << narrow.toStdString();
}

TEST(ReceiptPairsPdf, OnlyAWordWiderThanTheLineIsBroken)
{
    ReceiptData data = receipt();
    // Words that each fit a line, in a name longer than the line: broken between words only.
    data.cashier = u"Tôn Nữ Hoàng Thị Thanh Hương Giang Thủy Tiên Nguyễn"_s;
    // One word wider than the whole line: broken inside, every letter kept in order.
    data.place = u"Giao: "_s + QString(60, u'W');
    const QString text = pdfText(buildReceiptPdf(data, 58));
    const QStringList words = wordsOf(text);
    EXPECT_TRUE(hasRun(words, wordsOf(*data.cashierText()))) << text.toStdString();
    EXPECT_EQ(wordsOf(text).filter(QRegularExpression(u"^W+$"_s)).join(QString()), QString(60, u'W'));
}

class ReceiptPairsRaster : public ::testing::TestWithParam<int>
{ };

// A pair that fits prints as its two texts would alone, on one line; one that does not prints
// the left text, then the right text right-aligned on a line of its own.
TEST_P(ReceiptPairsRaster, PairsPrintAsTheirTextsAlone)
{
    const int width = GetParam();
    ReceiptData data = receipt();
    data.cashier = longCashier;
    data.place = deliveryPlace;
    const struct
    {
        QString left;
        QString right;
    } pairs[] = {
        {data.dateText(), *data.cashierText()},
        {data.placeText(), data.numberText()},
        {u"Tổng tiền hàng:"_s, ReceiptData::vnd(123456789)},
        {u"Khách đưa (Tiền mặt):"_s, ReceiptData::vnd(1500000000)},
    };
    for (const auto &pair : pairs) {
        const MonoBitmap printed = rasterOf({pairBand(pair.left, pair.right)}, width);
        const MonoBitmap oneLine = overlay(rasterOf({textBand(pair.left)}, width),
            rasterOf({textBand(pair.right, LaidText::Align::right)}, width));
        const MonoBitmap twoLines = rasterOf(
            {textBand(pair.left), textBand(pair.right, LaidText::Align::right)}, width);
        EXPECT_TRUE(printed == oneLine || printed == twoLines)
            << width << ": " << pair.left.toStdString() << " / " << pair.right.toStdString()
            << ", " << printed.heightDots << " dots high";
        // Each text alone takes a single line at this width.
        EXPECT_EQ(textLines(rasterOf({textBand(pair.left)}, width)).size(), 1);
        EXPECT_EQ(textLines(rasterOf({textBand(pair.right)}, width)).size(), 1);
    }
    // On 58 mm the long cashier's name and the receipt number do not fit beside the date and
    // the delivery place: each takes its own line.
    if (width == 384) {
        for (const auto &pair : {pairs[0], pairs[1]}) {
            EXPECT_TRUE(rasterOf({pairBand(pair.left, pair.right)}, width)
                == rasterOf({textBand(pair.left), textBand(pair.right, LaidText::Align::right)}, width))
                << pair.left.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Width, ReceiptPairsRaster, ::testing::Values(384, 576),
    [](const auto &info) { return std::to_string(info.param) + "dots"; });

// ---- Ligatures: the PDF's text reads back letter for letter.

TEST(ReceiptPdfText, LigatureLettersReadBack)
{
    ReceiptData data = receipt();
    data.extras.wifiName = u"Wifi"_s;
    data.extras.wifiPassword = u"official"_s;
    data.items = {{u"Waffle fi fl ffi ffl"_s, u"Soufflé"_s, u"Coffee"_s, 1, 30000, 30000}};
    data.extras.thanksLine = u"Cảm ơn! Find us: firefly"_s;
    for (int paper : {58, 80}) {
        const QString text = pdfText(buildReceiptPdf(data, paper));
        for (const QString &expected : {u"Wifi: Wifi - Pass: official"_s, u"Waffle fi fl ffi ffl"_s,
                 u"- Soufflé"_s, u"- Coffee"_s, u"Find us: firefly"_s}) {
            EXPECT_TRUE(text.simplified().contains(expected))
                << paper << " mm: " << expected.toStdString() << "\n" << text.toStdString();
        }
    }

    KitchenTicket ticket = KitchenTicket::sample(QDateTime(QDate(2026, 12, 12), QTime(7, 38)), LabelSet::cafe());
    ticket.items = {{u"Waffle fi fl ffi"_s, 2, u"Soufflé"_s, u"Coffee"_s, false, false}};
    ticket.orderNote = u"Official"_s;
    for (int paper : {58, 80}) {
        const QString text = pdfText(buildKitchenPdf(ticket, paper)).simplified();
        for (const QString &expected : {u"Waffle fi fl ffi"_s, u"- Soufflé"_s, u"! Coffee"_s,
                 u"Ghi chú đơn: Official"_s}) {
            EXPECT_TRUE(text.contains(expected)) << paper << " mm: " << expected.toStdString() << "\n"
                                                 << text.toStdString();
        }
    }
}

// ---- Kitchen tickets: the code and date line and the item rows keep their words whole.

// The header's number, time and date read as three words, apart by more than a letter's gap,
// however long the number: side by side where they fit, else on the next line.
TEST(KitchenReading, HeaderNumberTimeAndDateReadApart)
{
    KitchenTicket ticket
        = KitchenTicket::sample(QDateTime(QDate(2026, 12, 15), QTime(22, 1)), LabelSet::cafe());
    for (const QString &code : {u"#20261215-007"_s, u"#20261215-1234"_s, u"#20261215-123456"_s}) {
        ticket.code = code;
        const QList<RasterBand> bands = kitchenBands(ticket);
        const auto header = std::find_if(bands.cbegin(), bands.cend(),
            [&](const RasterBand &b) { return b.texts.join(u' ').contains(code); });
        ASSERT_NE(header, bands.cend());
        for (int width : {384, 576}) {
            const MonoBitmap printed = rasterOf({*header}, width);
            const QList<InkRun> lines = textLines(printed);
            qsizetype words = 0;
            std::string runs;
            for (const InkRun &line : lines) {
                words += wordsIn(printed, line, 10).size();
                runs += describe(wordsIn(printed, line, 10)) + "| ";
            }
            EXPECT_EQ(words, 3) << code.toStdString() << " at " << width << ": " << runs;
            EXPECT_LE(lines.size(), 2) << code.toStdString() << " at " << width;
        }
        for (int paper : {58, 80}) {
            const QStringList words = wordsOf(pdfText(buildKitchenPdf(ticket, paper)));
            EXPECT_TRUE(hasRun(words, {code, u"22:01"_s, u"15/12/2026"_s}))
                << code.toStdString() << " on " << paper
                << " mm: " << words.join(u' ').toStdString();
        }
    }
}

TEST(KitchenReading, CodeDateAndNamesStayWhole)
{
    KitchenTicket ticket = KitchenTicket::sample(QDateTime(QDate(2026, 12, 12), QTime(7, 38)), LabelSet::cafe());
    ticket.code = u"#20261212-042"_s;
    ticket.staff = longCashier;
    ticket.items = {{u"Cà phê muối kem trứng nướng đặc biệt"_s, 120, std::nullopt, std::nullopt, true, true}};
    for (int paper : {58, 80}) {
        const QString text = pdfText(buildKitchenPdf(ticket, paper));
        const QStringList words = wordsOf(text);
        EXPECT_TRUE(hasRun(words, {ticket.code, ticket.dateText().section(u' ', 0, 0),
                                      ticket.dateText().section(u' ', 1, 1)}))
            << text.toStdString();
        EXPECT_TRUE(hasRun(words, wordsOf(u"Nhân viên: "_s + longCashier))) << text.toStdString();
        EXPECT_TRUE(hasRun(words, {u"HỦY"_s, u"120x"_s})) << text.toStdString();
        EXPECT_TRUE(hasRun(words, wordsOf(ticket.items[0].name + u" (thêm)"_s))) << text.toStdString();
    }
    // The raster ticket's item row: the label's two words, then the name's words, each whole
    // on whichever line it wraps to.
    const QList<RasterBand> bands = kitchenBands(ticket);
    const auto item = std::find_if(bands.cbegin(), bands.cend(),
        [](const RasterBand &b) { return b.kind == Kind::kitchenItem; });
    ASSERT_NE(item, bands.cend());
    const qsizetype expected = 2 + wordsOf(item->texts[1]).size();
    for (int width : {384, 576}) {
        const MonoBitmap row = rasterOf({*item}, width);
        qsizetype words = 0;
        for (const InkRun &line : textLines(row))
            words += wordsIn(row, line, 6).size();
        EXPECT_EQ(words, expected) << width;
    }
}
