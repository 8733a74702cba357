#include "printing_fixture.h"

#include "printing/qr_image.h"

#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QtEndian>

namespace {

QByteArray encoded(const QImage &image, const char *format = "PNG")
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage solid(int width, int height, QColor colour = Qt::black)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

QSize sizeOf(const QByteArray &png)
{
    return QImage::fromData(png, "PNG").size();
}

// A PNG whose header claims `width` × `height` pixels, with almost no data behind it.
QByteArray claimedPng(quint32 width, quint32 height)
{
    QByteArray png = encoded(solid(1, 1));
    qToBigEndian(width, png.data() + 16);
    qToBigEndian(height, png.data() + 20);
    return png;
}

} // namespace

TEST(NormalizeQr, ScalesDownOnlyAndKeepsAtLeastOnePixel)
{
    const std::pair<QSize, QSize> cases[] = {
        {{1200, 800}, {600, 400}},
        {{500, 300}, {500, 300}},
        {{601, 1}, {600, 1}},
        {{10000, 5}, {600, 1}},
        {{800, 1200}, {400, 600}},
    };
    for (const auto &[from, to] : cases)
        EXPECT_EQ(sizeOf(normalizeQrImage(encoded(solid(from.width(), from.height())))), to) << from.width();
    // A JPEG is read as well and comes back as PNG.
    const QByteArray fromJpeg = normalizeQrImage(encoded(solid(40, 30), "JPG"));
    EXPECT_TRUE(fromJpeg.startsWith("\x89PNG"));
    EXPECT_EQ(sizeOf(fromJpeg), QSize(40, 30));
}

TEST(NormalizeQr, TransparencyLandsOnWhite)
{
    QImage picture = solid(20, 20, Qt::transparent);
    picture.setPixelColor(5, 5, Qt::black);
    const QImage result = QImage::fromData(normalizeQrImage(encoded(picture)), "PNG");
    EXPECT_FALSE(result.hasAlphaChannel());
    EXPECT_EQ(result.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(result.pixel(5, 5), qRgb(0, 0, 0));
}

TEST(NormalizeQr, Refusals)
{
    const QString unreadable = u"Không đọc được ảnh. Hãy chọn tệp PNG hoặc JPG."_s;
    EXPECT_EQ(refusalOf([] { normalizeQrImage({}); }), u"Tệp ảnh rỗng."_s);
    EXPECT_EQ(refusalOf([] { normalizeQrImage(QByteArray("Đây là một tệp văn bản, không phải ảnh.")); }), unreadable);
    // A picture bomb: a few bytes claiming 30,000 × 30,000 pixels is refused from its header.
    EXPECT_EQ(refusalOf([] { normalizeQrImage(claimedPng(30000, 30000)); }), unreadable);

    // The size limit is checked on the bytes, before decoding: exactly 3 MiB passes.
    QByteArray padded = encoded(solid(10, 10));
    padded.append(QByteArray(3 * 1024 * 1024 - padded.size(), '\0'));
    EXPECT_EQ(sizeOf(normalizeQrImage(padded)), QSize(10, 10));
    padded.append('\0');
    EXPECT_EQ(refusalOf([&] { normalizeQrImage(padded); }), u"Ảnh quá lớn (tối đa 3 MB)."_s);

    // Noise does not compress: at 600 × 600 it stays far above 409,600 bytes.
    QImage noise(600, 600, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x)
            noise.setPixel(x, y, random.generate() | 0xFF000000);
    EXPECT_EQ(refusalOf([&] { normalizeQrImage(encoded(noise)); }),
        u"Ảnh QR quá phức tạp. Hãy dùng ảnh QR đơn giản, nền trắng."_s);
}
