/*
 * Builds a printer job as raw bytes: each call appends one command to the same buffer, so call
 * order is print order, and buildReceiptJob fixes that order for a whole ticket.
 */
#include "printing/esc_pos.h"

#include <algorithm>
#include <stdexcept>

EscPos &EscPos::init()
{
    bytes_.append("\x1B\x40", 2);
    return *this;
}

EscPos &EscPos::align()
{
    // The explicit length keeps the closing zero byte, which a plain C string append would lose.
    bytes_.append("\x1B\x61\x00", 3);
    return *this;
}

EscPos &EscPos::raster(const MonoBitmap &image)
{
    const qsizetype w = image.bytesPerRow();
    if (w > 0xFFFF)
        throw std::invalid_argument("Ảnh quá rộng");
    for (int top = 0; top < image.heightDots; top += maxBandRows) {
        const int rows = std::min(maxBandRows, image.heightDots - top);
        // Low byte first: 200 rows go as C8 00.
        const char header[] = {'\x1D', '\x76', '\x30', '\x00', char(w & 0xFF), char(w >> 8),
            char(rows & 0xFF), char(rows >> 8)};
        bytes_.append(header, sizeof header);
        bytes_.append(QByteArrayView(image.bits).sliced(w * top, w * rows));
    }
    return *this;
}

EscPos &EscPos::feed()
{
    bytes_.append("\x1B\x64\x03", 3);
    return *this;
}

EscPos &EscPos::cut()
{
    bytes_.append("\x1D\x56\x42\x00", 4);
    return *this;
}

QByteArray buildReceiptJob(const MonoBitmap &image)
{
    return EscPos().init().align().raster(image).feed().cut().bytes();
}
