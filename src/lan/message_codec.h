#pragma once

#include "lan/lan_value.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>

// The bytes of one LAN message: `value` in the tagged encoding both machines speak. Integers
// within 32 bits take 4 bytes, others 8; doubles and typed arrays are aligned from the
// first byte of the message. Every kind LanValue holds can be encoded.
QByteArray encodeMessage(const LanValue &value);

// The one value that `bytes` hold, which must use every byte. Anything else (an unknown
// type, a body running past the end, bytes left over, text that is not UTF-8, nesting
// deeper than any message of ours, no bytes at all) throws LanException
// "Dữ liệu nhận được không đúng định dạng.". Counts are checked against the bytes left
// before anything is allocated, so a forged size cannot make the reader reserve memory.
LanValue decodeMessage(const QByteArray &bytes);

// The deepest nesting of lists and maps decodeMessage accepts.
inline constexpr int maxMessageDepth = 64;

// True only for an IPv4 address in 10/8, 127/8, 172.16/12, 192.168/16 or 169.254/16;
// never for IPv6 (an IPv4-mapped IPv6 address included).
bool isPrivateIPv4(const QHostAddress &address);

// True when `text`, without surrounding white space, is a dotted quad of four decimal
// numbers from 0 to 255 without leading zeros, and isPrivateIPv4 accepts it. Host names and
// short forms such as "192.168.1" are refused.
bool isValidLanHost(const QString &text);
