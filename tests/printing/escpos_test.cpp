#include "printing_fixture.h"

#include "printing/esc_pos.h"
#include "printing/qr_image.h"

#include <QBuffer>
#include <QImage>

#include <stdexcept>

namespace {

// A picture whose dot (x, y) is black when x + y is a multiple of 3: every byte position holds
// both colours, so a misplaced row or bit shows.
MonoBitmap diagonal(int width, int height)
{
    QByteArray rgba(qsizetype(width) * height * 4, '\xFF');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x + y) % 3 == 0)
                std::fill_n(rgba.data() + (qsizetype(y) * width + x) * 4, 3, '\0');
    return MonoBitmap::fromRgba(rgba, width, height);
}

struct DecodedJob
{
    QList<int> bandRows;
    int widthBytes = -1;
    QByteArray rows; // every band's rows, in order
    QByteArray prefix;
    QByteArray suffix;
};

// Reads a job back as a printer would: ESC @, ESC a 0, then GS v 0 bands up to ESC d 3 and
// GS V 66 0.
DecodedJob decode(const QByteArray &job)
{
    DecodedJob decoded;
    decoded.prefix = job.left(5);
    qsizetype at = 5;
    while (at + 8 <= job.size() && job.mid(at, 4) == QByteArray("\x1D\x76\x30\x00", 4)) {
        const int w = quint8(job[at + 4]) | (quint8(job[at + 5]) << 8);
        const int r = quint8(job[at + 6]) | (quint8(job[at + 7]) << 8);
        decoded.widthBytes = w;
        decoded.bandRows.append(r);
        decoded.rows.append(job.mid(at + 8, qsizetype(w) * r));
        at += 8 + qsizetype(w) * r;
    }
    decoded.suffix = job.mid(at);
    return decoded;
}

} // namespace

TEST(EscPos, JobIsInitAlignBandsFeedCut)
{
    const MonoBitmap image = diagonal(384, 450);
    const QByteArray job = buildReceiptJob(image);
    EXPECT_EQ(job.size(), 2 + 3 + 3 * 8 + 48 * 450 + 3 + 4);
    const DecodedJob decoded = decode(job);
    EXPECT_EQ(decoded.prefix, QByteArray("\x1B\x40\x1B\x61\x00", 5));
    EXPECT_EQ(decoded.bandRows, (QList<int> {200, 200, 50}));
    EXPECT_EQ(decoded.widthBytes, 48);
    EXPECT_EQ(decoded.suffix, QByteArray("\x1B\x64\x03\x1D\x56\x42\x00", 7));
    // The rows come back dot for dot.
    for (int y : {0, 1, 199, 200, 449})
        for (int x : {0, 1, 2, 7, 8, 383})
            EXPECT_EQ((quint8(decoded.rows[y * 48 + x / 8]) >> (7 - x % 8)) & 1, (x + y) % 3 == 0)
                << x << "," << y;

    EXPECT_EQ(decode(buildReceiptJob(diagonal(576, 1))).widthBytes, 72);
    const DecodedJob empty = decode(buildReceiptJob(diagonal(384, 0)));
    EXPECT_TRUE(empty.bandRows.isEmpty());
    EXPECT_EQ(empty.suffix.size(), 7);
}

TEST(EscPos, TooWideARowIsRefusedBeforeAnyByte)
{
    MonoBitmap wide;
    wide.widthDots = 65536 * 8 + 1;
    wide.heightDots = 0;
    EscPos builder;
    builder.init();
    try {
        builder.raster(wide);
        FAIL() << "accepted";
    } catch (const std::invalid_argument &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), u"Ảnh quá rộng"_s);
    }
    EXPECT_EQ(builder.bytes().size(), 2);
    wide.widthDots = 65535 * 8;
    EXPECT_NO_THROW(EscPos().raster(wide));
}

TEST(MonoBitmap, ThresholdAlphaAndSpareBits)
{
    struct Case
    {
        const char *what;
        quint8 r, g, b, a;
        bool black;
    };
    const Case cases[] = {
        {"opaque black", 0, 0, 0, 255, true},
        {"transparent black", 0, 0, 0, 0, false},
        {"grey 160", 160, 160, 160, 255, false},
        {"grey 159", 159, 159, 159, 255, true},
        {"pure red is dark", 255, 0, 0, 255, true},
        {"pure green is dark too", 0, 255, 0, 255, true},
        {"yellow is light", 255, 255, 0, 255, false},
        {"black at alpha 96", 0, 0, 0, 96, true},
        {"black at alpha 95", 0, 0, 0, 95, false},
    };
    for (const Case &c : cases) {
        QByteArray rgba;
        rgba.append(char(c.r)).append(char(c.g)).append(char(c.b)).append(char(c.a));
        EXPECT_EQ(MonoBitmap::fromRgba(rgba, 1, 1).isBlack(0, 0), c.black) << c.what;
    }

    // Ten dots wide: two bytes a row, dots 8 and 9 are the top bits of the second byte, the
    // rest of it stays 0.
    QByteArray rgba;
    for (int x = 0; x < 10; ++x)
        rgba.append(QByteArray("\0\0\0\xFF", 4));
    const MonoBitmap ten = MonoBitmap::fromRgba(rgba, 10, 1);
    EXPECT_EQ(ten.bits, QByteArray("\xFF\xC0", 2));
}

TEST(MonoBitmap, PreviewPngIsPureBlackAndWhite)
{
    const MonoBitmap image = diagonal(13, 5); // not a multiple of 8
    const QImage png = QImage::fromData(monoBitmapToPng(image), "PNG");
    ASSERT_EQ(png.size(), QSize(13, 5));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 13; ++x)
            EXPECT_EQ(png.pixel(x, y), (x + y) % 3 == 0 ? qRgba(0, 0, 0, 255) : qRgba(255, 255, 255, 255));
}
