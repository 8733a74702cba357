#pragma once

#include <QByteArray>

// Whether `bytes` can be a PNG file: more than 8 bytes, beginning 0x89 "P" "N" "G". Pictures
// the shop gives (receipt QR, voucher evidence) are stored only when they pass.
inline bool isPng(const QByteArray &bytes)
{
    return bytes.size() > 8 && bytes.startsWith("\x89PNG");
}
