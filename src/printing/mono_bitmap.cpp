/*
 * Reduces RGBA pixels to one bit per dot. The QByteArray form checks the sizes and hands its
 * tightly packed rows to the pointer form, which converts them and relies on its caller for valid
 * dimensions.
 */
#include "printing/mono_bitmap.h"

#include <stdexcept>

MonoBitmap MonoBitmap::fromRgba(const QByteArray &rgba, int width, int height)
{
    if (width < 0 || height < 0 || rgba.size() < qsizetype(width) * height * 4)
        throw std::invalid_argument("RGBA buffer smaller than the picture");
    return fromRgba(reinterpret_cast<const uchar *>(rgba.constData()), qsizetype(width) * 4,
        width, height);
}

MonoBitmap MonoBitmap::fromRgba(const uchar *rgba, qsizetype stride, int width, int height)
{
    MonoBitmap bitmap;
    bitmap.widthDots = width;
    bitmap.heightDots = height;
    const qsizetype rowBytes = bitmap.bytesPerRow();
    bitmap.bits = QByteArray(rowBytes * height, '\0');
    auto *out = reinterpret_cast<uchar *>(bitmap.bits.data());
    for (int y = 0; y < height; ++y) {
        const uchar *pixel = rgba + stride * y;
        uchar *row = out + rowBytes * y;
        for (int x = 0; x < width; ++x, pixel += 4) {
            const int luminance = (299 * pixel[0] + 587 * pixel[1] + 114 * pixel[2]) / 1000;
            const int alpha = pixel[3];
            // Blends over white: a fully transparent pixel gives 255 and stays white, while black
            // at alpha 128 gives 127 and prints.
            const int value = (luminance * alpha + (255 - alpha) * 255) / 255;
            // Dot x = 10 sets 0x20 in byte 1.
            if (value < 160)
                row[x >> 3] |= uchar(0x80 >> (x & 7));
        }
    }
    return bitmap;
}
