#pragma once

#include <QByteArray>

// A one-bit picture as thermal printers take it: rows of (widthDots + 7) / 8 bytes, top to
// bottom; within a row the most significant bit is the leftmost dot; 1 is black. Bits past
// the width are 0.
struct MonoBitmap
{
    int widthDots = 0;
    int heightDots = 0;
    QByteArray bits;

    int bytesPerRow() const { return (widthDots + 7) / 8; }
    bool isBlack(int x, int y) const
    {
        return (quint8(bits[qsizetype(y) * bytesPerRow() + x / 8]) >> (7 - x % 8)) & 1;
    }

    // The picture of `width` × `height` RGBA pixels (rows top to bottom, 4 bytes each):
    // a pixel is black when its luminance over white, (299 R + 587 G + 114 B) / 1000 blended
    // by its alpha, is below 160. Throws std::invalid_argument when `rgba` is shorter than
    // the picture.
    static MonoBitmap fromRgba(const QByteArray &rgba, int width, int height);
    static MonoBitmap fromRgba(const uchar *rgba, qsizetype stride, int width, int height);

    friend bool operator==(const MonoBitmap &, const MonoBitmap &) = default;
};
