#pragma once

#include <QByteArray>
#include <QtEndian>

// A few bytes of JPEG: its start and a frame header declaring w × h, with nothing to decode.
// What a restore or a LAN peer could store in place of a picture.
inline QByteArray declaredJpeg(quint16 w, quint16 h)
{
    QByteArray jpeg("\xff\xd8\xff\xc0\x00\x11\x08", 7);
    QByteArray sides(4, '\0');
    qToBigEndian(h, sides.data());
    qToBigEndian(w, sides.data() + 2);
    jpeg += sides;
    jpeg += QByteArray("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01\xff\xd9", 12);
    return jpeg;
}
