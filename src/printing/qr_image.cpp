/*
 * Re-encodes a picked picture as a small opaque PNG, and turns a one-bit bitmap into a PNG. The
 * first path checks the byte count, then the size the picture claims, and only then decodes,
 * scales and measures the result. Both paths end in encodePng(), so a failed encoding gives the
 * same message as an unreadable picture.
 */
#include "printing/qr_image.h"

#include "domain/app_exception.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>

#include <cmath>

namespace {

constexpr qsizetype maxInputBytes = 3 * 1024 * 1024;
constexpr qsizetype maxPngBytes = 409600;
constexpr int maxSide = 600;
// Decoding a picture wider or taller than this would only serve to shrink it to 600 pixels;
// a file that claims more is refused before its pixels are allocated.
constexpr int maxSourceSide = 20000;

AppException unreadable()
{
    return AppException(QStringLiteral("Không đọc được ảnh. Hãy chọn tệp PNG hoặc JPG."));
}

int scaled(int side, qreal factor)
{
    // Halves away from zero, and never below one pixel.
    return std::max(1, int(std::round(side * factor)));
}

QByteArray encodePng(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw unreadable();
    return png;
}

} // namespace

QByteArray normalizeQrImage(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        throw AppException(QStringLiteral("Tệp ảnh rỗng."));
    if (bytes.size() > maxInputBytes)
        throw AppException(QStringLiteral("Ảnh quá lớn (tối đa 3 MB)."));

    QByteArray png;
    try {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // Asks for the size without decoding the pixels; a format that cannot tell gives an
        // invalid size and is refused too.
        const QSize size = reader.size();
        if (!size.isValid() || size.isEmpty() || size.width() > maxSourceSide
            || size.height() > maxSourceSide)
            throw unreadable();
        const QImage picture = reader.read();
        if (picture.isNull())
            throw unreadable();
        // The longer side sets the factor and 1 caps it: 1200 × 900 gives 0.5 and a 600 × 450
        // canvas, while 300 × 200 keeps its size.
        const qreal factor
            = std::min<qreal>(1, qreal(maxSide) / std::max(picture.width(), picture.height()));
        QImage canvas(scaled(picture.width(), factor), scaled(picture.height(), factor),
            QImage::Format_RGB32);
        if (canvas.isNull())
            throw unreadable();
        // A new QImage holds undefined pixels, so the fill must come before drawing; it is also
        // what shows through transparent areas.
        canvas.fill(Qt::white);
        {
            // The inner scope ends the painter before encodePng() reads the canvas.
            QPainter painter(&canvas);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.drawImage(canvas.rect(), picture);
        }
        png = encodePng(canvas);
    } catch (const AppException &) {
        throw;
    } catch (...) {
        // Turns other exceptions, such as a failed allocation, into the same refusal.
        throw unreadable();
    }
    if (png.size() > maxPngBytes)
        throw AppException(
            QStringLiteral("Ảnh QR quá phức tạp. Hãy dùng ảnh QR đơn giản, nền trắng."));
    return png;
}

QByteArray monoBitmapToPng(const MonoBitmap &bitmap)
{
    QImage image(bitmap.widthDots, bitmap.heightDots, QImage::Format_RGBA8888);
    for (int y = 0; y < bitmap.heightDots; ++y) {
        auto *pixel = reinterpret_cast<quint32 *>(image.scanLine(y));
        // RGBA8888 keeps its bytes in the order R, G, B, A on every machine, hence the big-endian
        // conversion: 0x000000FF is stored as 00 00 00 FF, opaque black.
        for (int x = 0; x < bitmap.widthDots; ++x)
            pixel[x] = bitmap.isBlack(x, y) ? qToBigEndian<quint32>(0x000000FF)
                                            : qToBigEndian<quint32>(0xFFFFFFFF);
    }
    return encodePng(image);
}
