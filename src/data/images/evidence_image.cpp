#include "data/images/evidence_image.h"

#include "domain/app_exception.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

using namespace Qt::StringLiterals;

// A file of 8 MiB can declare a gigapixel picture. Decoding stops beyond this many pixels
// (about 256 MB as 32-bit pixels); larger JPEGs are decoded already reduced.
constexpr qint64 maxDecodedPixels = 64'000'000;
constexpr int allocationLimitMb = 300;

// Decoding a JPEG reduced to twice the largest output side keeps the smooth reduction good
// while bounding memory for camera pictures.
constexpr int reducedDecodeSide = 2 * evidence_image::sides[0];

AppException unreadable()
{
    return AppException(u"Không đọc được ảnh. Hãy chọn tệp PNG hoặc JPG."_s);
}

// The refusals by size, for bytes in hand or a file not read yet.
void checkInputSize(qint64 size)
{
    if (size <= 0)
        throw AppException(u"Tệp ảnh rỗng."_s);
    if (size > evidence_image::maxInputBytes)
        throw AppException(u"Ảnh quá lớn (tối đa 8 MB)."_s);
}

struct Decoded
{
    QImage image;
    QSize fullSize; // the picture's own size, upright
};

std::optional<Decoded> decode(const QByteArray &bytes, int reduceToSide, qint64 maxPixels)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(allocationLimitMb);
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.isEmpty())
        return std::nullopt;
    const qint64 pixels = qint64(declared.width()) * declared.height();
    const int longest = std::max(declared.width(), declared.height());
    // Only the JPEG decoder reduces while it decodes; others (PNG) decode whole, then scale.
    const bool canReduce = reader.format() == "jpeg";
    if (canReduce && longest > reduceToSide) {
        const double f = double(reduceToSide) / longest;
        reader.setScaledSize(QSize(std::max(1, int(std::lround(declared.width() * f))),
            std::max(1, int(std::lround(declared.height() * f)))));
    } else if (pixels > maxPixels) {
        return std::nullopt;
    }
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    return Decoded {std::move(image), turned ? declared.transposed() : declared};
}

// The size at longest side `side`: never enlarged, halves rounded away from zero, at least 1.
QSize scaledSize(QSize full, int side)
{
    const double f = std::min(1.0, double(side) / std::max(full.width(), full.height()));
    return {std::max(1, int(std::lround(full.width() * f))),
        std::max(1, int(std::lround(full.height() * f)))};
}

QByteArray drawAsPng(const QImage &source, QSize size)
{
    QImage canvas(size, QImage::Format_RGB32);
    if (canvas.isNull())
        throw unreadable();
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(0, 0), size), source);
    }
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "png");
    if (!writer.write(canvas))
        throw unreadable();
    return png;
}

} // namespace

std::optional<QSize> pngDeclaredSize(const QByteArray &bytes)
{
    // The signature, then the first chunk, which must be IHDR: length 13, type, width, height.
    constexpr qsizetype kHeaderEnd = 8 + 4 + 4 + 8;
    if (bytes.size() < kHeaderEnd || !bytes.startsWith(QByteArrayView("\x89PNG\r\n\x1a\n", 8))
        || qFromBigEndian<quint32>(bytes.constData() + 8) != 13
        || QByteArrayView(bytes).sliced(12, 4) != QByteArrayView("IHDR"))
        return std::nullopt;
    const quint32 width = qFromBigEndian<quint32>(bytes.constData() + 16);
    const quint32 height = qFromBigEndian<quint32>(bytes.constData() + 20);
    // The format allows up to 2^31 - 1 per side; anything in range fits an int.
    constexpr quint32 kMaxSide = 0x7fffffffu;
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        return std::nullopt;
    return QSize(int(width), int(height));
}

QImage decodeStoredPicture(const QByteArray &bytes, int maxSide)
{
    if (bytes.isEmpty() || bytes.size() > evidence_image::maxInputBytes)
        return {};
    const std::optional<QSize> declared = pngDeclaredSize(bytes);
    if (!declared || qint64(declared->width()) * declared->height() > qint64(maxSide) * maxSide)
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Only the PNG decoder may see these bytes, whatever they claim to be.
    QImageReader reader(&buffer, "png");
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    reader.setAllocationLimit(allocationLimitMb);
    QImage image;
    if (!reader.read(&image) || image.isNull() || image.size() != *declared)
        return {};
    return image;
}

QByteArray normalizeEvidenceImage(const QByteArray &bytes)
{
    checkInputSize(bytes.size());
    const std::optional<Decoded> decoded = decode(bytes, reducedDecodeSide, maxDecodedPixels);
    if (!decoded)
        throw unreadable();
    for (const int side : evidence_image::sides) {
        QByteArray png = drawAsPng(decoded->image, scaledSize(decoded->fullSize, side));
        if (png.size() <= evidence_image::maxPngBytes)
            return png;
    }
    throw AppException(u"Ảnh quá phức tạp để lưu. Hãy chụp lại rõ, ít chi tiết nền hơn."_s);
}

QByteArray normalizeEvidenceImageFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw unreadable();
    checkInputSize(info.size());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw unreadable();
    // No more than the limit allows, should the file have grown since it was measured.
    return normalizeEvidenceImage(file.read(evidence_image::maxInputBytes + 1));
}
