/*
 * Builds pictures in memory, passes them through the evidence image functions and checks either
 * the PNG that comes back or the exact refusal text. The helpers supply the input: encode turns a
 * drawn image into file bytes, photoLike compresses well, noise hardly at all, and declaredPng
 * claims a size its data does not hold. Results go back through decodePng, so size, colours and
 * opacity are judged on decoded pixels. The last test covers the way back, where stored bytes must
 * prove themselves by their header before they are decoded.
 */
#include "data/images/evidence_image.h"

#include "support/crafted_pictures.h"
#include "support/qt_printers.h"
#include "support/refusal.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Compared word for word with what the code under test reports, so a changed wording there must be
// changed here too.
const QString unreadable = u"Không đọc được ảnh. Hãy chọn tệp PNG hoặc JPG."_s;
const QString tooComplex = u"Ảnh quá phức tạp để lưu. Hãy chụp lại rõ, ít chi tiết nền hơn."_s;

// A quality of -1 leaves the choice to the format's writer. A failed write marks the test as
// failed but still returns whatever bytes were produced.
QByteArray encode(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, format);
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return bytes;
}

// A smooth picture with a little structure, like a photographed bill.
QImage photoLike(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(240, 230, 210));
    g.setColorAt(1, QColor(120, 100, 80));
    p.fillRect(image.rect(), g);
    // The lines grow with the picture so that they survive scaling down: 10 pixels wide at a width
    // of 4000, 1 pixel at 300.
    p.setPen(QPen(Qt::black, std::max(1, w / 400)));
    // Below a height of 10 the step h / 10 is 0 and the loop would never end; the 5000 × 1 strip
    // relies on this guard.
    if (h >= 20) {
        for (int y = h / 10; y < h; y += h / 10)
            p.drawLine(w / 10, y, w - w / 10, y);
    }
    return image;
}

QImage noise(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    // The fixed seed gives the same pixels on every run, so the encoded size, and with it the step
    // that fits, does not vary.
    QRandomGenerator random(42);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    return image;
}

// The signature is checked apart from the decoding, so output in another format fails here by
// name.
QImage decodePng(const QByteArray &png)
{
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    return QImage::fromData(png, "PNG");
}

// Appends length, type, data and checksum in PNG's order. The length counts the data alone, while
// the checksum covers the type as well; type must hold at least four characters.
void appendChunk(QByteArray &png, const char *type, const QByteArray &data)
{
    QByteArray length(4, '\0');
    qToBigEndian(quint32(data.size()), length.data());
    const QByteArray body = QByteArray(type, 4) + data;
    QByteArray crc(4, '\0');
    // CRC-32 of type and data, as PNG asks.
    quint32 c = 0xffffffffu;
    for (const char byte : body) {
        c ^= quint8(byte);
        // Works bit by bit: 0 - (c & 1) is all ones when the lowest bit is set and zero otherwise,
        // so the polynomial is applied only in the first case.
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    qToBigEndian(c ^ 0xffffffffu, crc.data());
    png += length + body + crc;
}

// A small PNG file whose header declares a picture of w × h: a decompression bomb.
QByteArray declaredPng(quint32 w, quint32 h)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // Width takes bytes 0 to 3 and height bytes 4 to 7, both big-endian. The bytes left at zero
    // mean standard compression and filtering, and no interlacing.
    QByteArray header(13, '\0');
    qToBigEndian(w, header.data());
    qToBigEndian(h, header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 2; // RGB
    appendChunk(png, "IHDR", header);
    // qCompress puts a four-byte length before the zlib stream; PNG wants the stream alone, hence
    // mid(4).
    QByteArray zlib = qCompress(QByteArray(3 * 1024 * 64, '\0'));
    appendChunk(png, "IDAT", zlib.mid(4));
    appendChunk(png, "IEND", {});
    return png;
}

} // namespace

// Tells a Qt installation without these format readers apart from a fault in the image code, as
// the tests below need both.
TEST(EvidenceImageTest, TheToolkitReadsJpegAndPng)
{
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    EXPECT_TRUE(formats.contains("jpeg"));
    EXPECT_TRUE(formats.contains("png"));
}

TEST(EvidenceImageTest, RefusesEmptyOversizedAndUnreadableFiles)
{
    EXPECT_EQ(refusalOf([] { normalizeEvidenceImage({}); }), u"Tệp ảnh rỗng."_s);
    // One byte over 8 MiB (8,388,608). The bytes are no picture either, so the expected text also
    // shows that size is judged before content.
    EXPECT_EQ(refusalOf([] { normalizeEvidenceImage(QByteArray(8'388'609, 'x')); }),
        u"Ảnh quá lớn (tối đa 8 MB)."_s);
    EXPECT_EQ(refusalOf([] { normalizeEvidenceImage("Hóa đơn tháng 12\n"_ba); }), unreadable);
    // A picture cut short after its header.
    const QByteArray jpeg = encode(photoLike(400, 300), "jpeg");
    EXPECT_EQ(refusalOf([&] { normalizeEvidenceImage(jpeg.left(20)); }), unreadable);

    // Exactly 8 MiB is still decoded: a real picture followed by padding.
    QByteArray big = encode(photoLike(300, 200), "png");
    // The padding brings the file to the limit exactly, and it lies after the PNG's end chunk,
    // where it does not disturb the picture.
    big.append(QByteArray(8'388'608 - big.size(), '\0'));
    const QImage out = decodePng(normalizeEvidenceImage(big));
    EXPECT_EQ(out.size(), QSize(300, 200));
}

TEST(EvidenceImageTest, APickedFileIsMeasuredBeforeItIsRead)
{
    QTemporaryDir dir;
    // The file closes when the lambda returns, so its bytes are flushed before the path is used. A
    // size of -1 leaves the length as written.
    const auto fileOf = [&](const char *name, const QByteArray &bytes, qint64 size = -1) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        if (size >= 0) {
            EXPECT_TRUE(file.resize(size)); // gigabytes that take no room
        }
        return path;
    };
    // 6 GiB; the cast comes first because the shift would overflow a 32-bit int.
    EXPECT_EQ(refusalOf([&] { normalizeEvidenceImageFile(fileOf("disk.img", {}, qint64(6) << 30)); }),
        u"Ảnh quá lớn (tối đa 8 MB)."_s);
    EXPECT_EQ(refusalOf([&] { normalizeEvidenceImageFile(fileOf("empty.png", {})); }), u"Tệp ảnh rỗng."_s);
    EXPECT_EQ(refusalOf([&] { normalizeEvidenceImageFile(dir.filePath(u"missing.png"_s)); }), unreadable);
    const QString photo = fileOf("photo.png", encode(photoLike(300, 200), "png"));
    EXPECT_EQ(decodePng(normalizeEvidenceImageFile(photo)).size(), QSize(300, 200));
}

TEST(EvidenceImageTest, APictureDeclaringTooManyPixelsIsRefusedWithoutDecoding)
{
    // 900 million pixels in a square, and 120 million in a long strip, each declared by a file of
    // a few hundred bytes or so.
    for (const QSize declared : {QSize(30000, 30000), QSize(60000, 2000)}) {
        SCOPED_TRACE(declared.width());
        EXPECT_EQ(refusalOf([&] {
            normalizeEvidenceImage(declaredPng(declared.width(), declared.height()));
        }),
            unreadable);
    }
}

TEST(EvidenceImageTest, TheLongestSideIsTheFirstStepThatFitsAndNeverGrows)
{
    struct Case
    {
        const char *what;
        QByteArray file;
        QSize expected;
    };
    // The shorter side follows the ratio: 3001 × 1280 / 4001 is about 960.1, giving 960. For the
    // strips 1 × 1280 / 5000 is about 0.26, which must be held at 1, as a side of 0 is no picture.
    const Case cases[] = {
        {"4000 × 3000 JPEG photo", encode(photoLike(4000, 3000), "jpeg", 85), {1280, 960}},
        {"4001 × 3001 PNG", encode(photoLike(4001, 3001), "png"), {1280, 960}},
        {"portrait 1500 × 2000", encode(photoLike(1500, 2000), "jpeg"), {960, 1280}},
        {"300 × 200 never enlarged", encode(photoLike(300, 200), "png"), {300, 200}},
        {"5000 × 1 strip", encode(photoLike(5000, 1), "png"), {1280, 1}},
        {"1 × 5000 strip", encode(photoLike(1, 5000), "png"), {1, 1280}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray png = normalizeEvidenceImage(c.file);
        EXPECT_LE(png.size(), 512'000);
        const QImage out = decodePng(png);
        EXPECT_EQ(out.size(), c.expected);
        EXPECT_FALSE(out.hasAlphaChannel());
    }
}

// Noise costs about three bytes a pixel. The patch shrinks from 600,000 bytes to 320 × 400 × 3 =
// 384,000 at the second step, under the 512,000 limit, while 480 × 360 × 3 = 518,400 stays over
// it.
TEST(EvidenceImageTest, NoiseStepsDownUntilItFitsOrIsRefusedAt480)
{
    // A white 1280 × 960 page with a 400 × 500 patch of noise: about 600 kB at its own size,
    // two thirds of that at 1024 × 768.
    QImage page(1280, 960, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter(&page).drawImage(QPoint(100, 100), noise(400, 500));
    const QImage out = decodePng(normalizeEvidenceImage(encode(page, "png")));
    EXPECT_EQ(out.size(), QSize(1024, 768));
    // Noise that is already 480 × 360 stays noise at every step.
    EXPECT_EQ(refusalOf([] { normalizeEvidenceImage(encode(noise(480, 360), "png")); }),
        tooComplex);
}

TEST(EvidenceImageTest, TransparencyBecomesWhite)
{
    QImage image(64, 48, QImage::Format_ARGB32);
    // Transparent pixels are stored as black with zero alpha, so merely dropping the alpha channel
    // would turn the page black.
    image.fill(Qt::transparent);
    image.setPixel(32, 24, qRgba(255, 0, 0, 255));
    image.setPixel(10, 10, qRgba(0, 0, 255, 128));
    const QImage out = decodePng(normalizeEvidenceImage(encode(image, "png")));
    EXPECT_FALSE(out.hasAlphaChannel());
    EXPECT_EQ(out.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(out.pixel(32, 24), qRgb(255, 0, 0));
    const QColor half = out.pixelColor(10, 10);
    // Blue at alpha 128 over white leaves 255 × 127 / 255 = 127 of red, while blue stays full. The
    // tolerance allows for rounding.
    EXPECT_NEAR(half.red(), 127, 2);
    EXPECT_EQ(half.blue(), 255);
}

TEST(EvidenceImageTest, AnExifTurnedPhotoComesOutUpright)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "jpeg");
    if (!writer.supportsOption(QImageIOHandler::ImageTransformation))
        GTEST_SKIP() << "the JPEG writer here writes no orientation";
    // Only an orientation tag is written; the stored pixels stay 2000 × 1000. Turned upright they
    // are 1000 × 2000, scaled to 640 × 1280, whereas ignoring the tag would give 1280 × 640.
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(photoLike(2000, 1000)));
    const QImage result = decodePng(normalizeEvidenceImage(bytes));
    EXPECT_EQ(result.size(), QSize(640, 1280));
}

TEST(EvidenceImageTest, StoredPicturesPassTheOutsideChecks)
{
    const QString pngcheck = QStandardPaths::findExecutable(u"pngcheck"_s);
    const QString identify = QStandardPaths::findExecutable(u"identify"_s);
    if (pngcheck.isEmpty() || identify.isEmpty())
        GTEST_SKIP() << "pngcheck or identify is missing; scripts/setup installs them";
    QTemporaryDir dir;
    QImage image(400, 300, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // The inner block closes the file before the outside programs open it.
    const QString path = dir.filePath(u"evidence.png"_s);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(normalizeEvidenceImage(encode(image, "png")));
    }
    QProcess check;
    check.start(pngcheck, {u"-v"_s, path});
    ASSERT_TRUE(check.waitForFinished(30000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
    QProcess id;
    // Starting from a fully transparent image gives the opacity answer its meaning.
    id.start(identify, {u"-format"_s, u"%w %h %[opaque]"_s, path});
    ASSERT_TRUE(id.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(id.readAllStandardOutput()).trimmed().toLower(),
        u"400 300 true"_s);
}

TEST(EvidenceImageTest, AStoredPictureIsDecodedOnlyAsAPngOfAStoredSize)
{
    constexpr int side = evidence_image::sides[0];
    const QByteArray stored = encode(photoLike(side, 960), "png");
    EXPECT_EQ(pngDeclaredSize(stored), QSize(side, 960));
    EXPECT_EQ(decodeStoredPicture(stored, side).size(), QSize(side, 960));
    // Reading the declared size sets no limit of its own and needs no matching pixel data; the
    // limit belongs to decodeStoredPicture.
    EXPECT_EQ(pngDeclaredSize(declaredPng(65'500, 65'500)), QSize(65'500, 65'500));

    QByteArray otherFirstChunk = stored;
    // Bytes 12 to 15 hold the first chunk's type, after the 8-byte signature and 4-byte length.
    // The size behind it stays intact, so only the type can cause the refusal.
    otherFirstChunk.replace(12, 4, "IDAT");
    const std::pair<const char *, QByteArray> refused[] = {
        // What a restore or a LAN peer may store: refused from the header, no decoder runs.
        {"a JPEG declaring 65,500 x 65,500", declaredJpeg(65'500, 65'500)},
        {"a PNG declaring 65,500 x 65,500", declaredPng(65'500, 65'500)},
        {"a small, sound JPEG", encode(photoLike(64, 48), "jpeg")},
        {"a PNG of more pixels than a stored one", declaredPng(side + 1, side)},
        {"a PNG cut inside its header", stored.left(20)},
        {"a PNG whose first chunk is no header", otherFirstChunk},
        {"text", "iVBORw0KGgo"_ba},
    };
    for (const auto &[name, bytes] : refused) {
        SCOPED_TRACE(name);
        // Refusal here is a null image, not an exception as in normalizing.
        EXPECT_TRUE(decodeStoredPicture(bytes, side).isNull());
    }
    // Even a modest JPEG yields no size, as only a PNG header is read.
    EXPECT_FALSE(pngDeclaredSize(declaredJpeg(640, 480)));
}
