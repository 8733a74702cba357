#pragma once

#include "printing/mono_bitmap.h"

#include <QByteArray>

// Builds an ESC/POS job byte by byte; each command appends its bytes and returns the builder.
class EscPos
{
public:
    EscPos &init(); // ESC @
    EscPos &align(); // ESC a 0: left
    // The picture as GS v 0 raster bands of at most 200 rows each; nothing for an empty
    // picture. Throws std::invalid_argument "Ảnh quá rộng", appending nothing, when a row
    // needs more than 65,535 bytes.
    EscPos &raster(const MonoBitmap &image);
    EscPos &feed(); // ESC d 3
    EscPos &cut(); // GS V 66 0

    const QByteArray &bytes() const { return bytes_; }

    static constexpr int maxBandRows = 200;

private:
    QByteArray bytes_;
};

// The whole job of one receipt or kitchen ticket: initialise, left-align, the picture, feed
// three lines, cut.
QByteArray buildReceiptJob(const MonoBitmap &image);
