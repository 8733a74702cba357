#pragma once

#include "printing/mono_bitmap.h"

#include <QByteArray>

// Reads the raster bands of an ESC/POS job as the program sends it (its 5-byte start, then
// "GS v 0" bands) back into a picture.
inline MonoBitmap decodeRasterJob(const QByteArray &job)
{
    MonoBitmap bitmap;
    qsizetype at = 5;
    while (at + 8 <= job.size() && job.mid(at, 3) == QByteArray("\x1D\x76\x30", 3)) {
        const int w = quint8(job[at + 4]) | (quint8(job[at + 5]) << 8);
        const int r = quint8(job[at + 6]) | (quint8(job[at + 7]) << 8);
        bitmap.widthDots = w * 8;
        bitmap.heightDots += r;
        bitmap.bits.append(job.mid(at + 8, qsizetype(w) * r));
        at += 8 + qsizetype(w) * r;
    }
    return bitmap;
}
