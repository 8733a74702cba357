/*
 * Turns a LanValue tree into tagged bytes and back, and decides which typed addresses count as LAN
 * hosts. encodeMessage hands the root to a Writer, which recurses through lists and maps into one
 * buffer; decodeMessage walks the same layout with a Reader and a moving position. The two classes
 * mirror each other: a change to a tag, a size form or a padding rule in one must be made in the
 * other, or messages stop being readable. Failures inside the Reader travel as Malformed and leave
 * as a single LanException.
 */
#include "lan/message_codec.h"

#include "domain/app_exception.h"

#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// These numbers are the first byte of each value on the wire, so renumbering one breaks the
// exchange with a machine that still uses the old number. tLegacyText is accepted by the Reader
// but not produced by the Writer.
enum Type : quint8 {
    tNull = 0,
    tTrue = 1,
    tFalse = 2,
    tInt32 = 3,
    tInt64 = 4,
    tLegacyText = 5,
    tDouble = 6,
    tText = 7,
    tBytes = 8,
    tInt32Array = 9,
    tInt64Array = 10,
    tFloat64Array = 11,
    tList = 12,
    tMap = 13,
    tFloat32Array = 14,
};

// One Writer builds one message. Padding is counted from the start of `out`, so nested values must
// be appended to this same buffer; encoding a part separately and pasting it in would shift its
// alignment.
class Writer
{
public:
    QByteArray out;

    void byte(quint8 b) { out.append(char(b)); }
    void align(int to)
    {
        while (out.size() % to != 0)
            out.append('\0');
    }
    template<class T> void little(T value)
    {
        char raw[sizeof(T)];
        qToLittleEndian(value, raw);
        out.append(raw, sizeof(T));
    }
    // Counts take one, three or five bytes, and 254 and 255 are kept as markers for the longer
    // forms. So 253 is the single byte 253, 254 becomes 254 254 0, and 65536 becomes 255 0 0 1 0.
    void size(qsizetype n)
    {
        if (n < 254) {
            byte(quint8(n));
        } else if (n <= 0xFFFF) {
            byte(254);
            little<quint16>(quint16(n));
        } else {
            byte(255);
            little<quint32>(quint32(n));
        }
    }
    // Padding goes between the count and the items. Two 64-bit items at the start of a message put
    // the tag at offset 0, the count at 1, zeros at 2 to 7 and the first item at 8. An empty array
    // is padded too, and the Reader skips the same bytes.
    template<class T> void array(quint8 type, int alignment, const QList<T> &items)
    {
        byte(type);
        size(items.size());
        align(alignment);
        for (const T &item : items)
            little<T>(item);
    }

    void value(const LanValue &v)
    {
        switch (v.kind()) {
        case LanValue::Kind::null:
            byte(tNull);
            return;
        case LanValue::Kind::boolean:
            byte(v.toBool() ? tTrue : tFalse);
            return;
        case LanValue::Kind::real:
            byte(tDouble);
            align(8);
            little<double>(v.toDouble());
            return;
        case LanValue::Kind::integer: {
            const qint64 n = v.toInt();
            // The value alone picks the width: 2147483647 still goes as tInt32, 2147483648 as
            // tInt64. Neither is aligned, unlike a double.
            if (n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max()) {
                byte(tInt32);
                little<qint32>(qint32(n));
            } else {
                byte(tInt64);
                little<qint64>(n);
            }
            return;
        }
        case LanValue::Kind::text: {
            const QByteArray utf8 = v.toText().toUtf8();
            byte(tText);
            // The count is of UTF-8 bytes, not of QChars, because the Reader needs it to find the
            // end of the text.
            size(utf8.size());
            out.append(utf8);
            return;
        }
        case LanValue::Kind::bytes:
            byte(tBytes);
            size(v.toBytes().size());
            out.append(v.toBytes());
            return;
        case LanValue::Kind::int32Array:
            array<qint32>(tInt32Array, 4, v.toInt32Array());
            return;
        case LanValue::Kind::int64Array:
            array<qint64>(tInt64Array, 8, v.toInt64Array());
            return;
        case LanValue::Kind::float32Array:
            array<float>(tFloat32Array, 4, v.toFloat32Array());
            return;
        case LanValue::Kind::float64Array:
            array<double>(tFloat64Array, 8, v.toFloat64Array());
            return;
        case LanValue::Kind::list:
            byte(tList);
            size(v.toList().size());
            for (const LanValue &item : v.toList())
                value(item);
            return;
        case LanValue::Kind::map:
            byte(tMap);
            size(v.toMap().size());
            for (const auto &[key, item] : v.toMap()) {
                value(key);
                value(item);
            }
            return;
        }
    }
};

struct Malformed { };

// Holds a bare pointer into the bytes it is given, so these must outlive it. Each read is checked
// through need, or an equal test against the bytes left, before it touches the data.
class Reader
{
public:
    explicit Reader(const QByteArray &bytes)
        : data_(reinterpret_cast<const uchar *>(bytes.constData()))
        , size_(bytes.size())
    { }

    bool atEnd() const { return pos_ == size_; }

    // Reads one value and, by recursion, all it contains. The root has depth 1 and each list or
    // map adds one, so a number may sit inside 63 nested lists but not 64; the limit bounds the
    // stack that a message can use.
    LanValue value(int depth)
    {
        if (depth > maxMessageDepth)
            throw Malformed();
        switch (byte()) {
        case tNull:
            return LanValue();
        case tTrue:
            return LanValue(true);
        case tFalse:
            return LanValue(false);
        case tInt32:
            return LanValue(qint64(little<qint32>()));
        case tInt64:
            return LanValue(little<qint64>());
        case tDouble:
            align(8);
            return LanValue(little<double>());
        case tLegacyText:
        case tText:
            return LanValue(text(size()));
        case tBytes: {
            const qsizetype n = size();
            need(n);
            QByteArray out(reinterpret_cast<const char *>(data_ + pos_), n);
            pos_ += n;
            return LanValue(std::move(out));
        }
        case tInt32Array:
            return LanValue(array<qint32>(4));
        case tInt64Array:
            return LanValue(array<qint64>(8));
        case tFloat64Array:
            return LanValue(array<double>(8));
        case tFloat32Array:
            return LanValue(array<float>(4));
        case tList: {
            const qsizetype n = size();
            need(n); // every element takes at least its type byte
            LanValue::List items;
            items.reserve(upFront(n));
            for (qsizetype i = 0; i < n; ++i)
                items.append(value(depth + 1));
            return LanValue(std::move(items));
        }
        case tMap: {
            const qsizetype n = size();
            // An entry takes at least two bytes, one tag for the key and one for the value. With 7
            // bytes left at most 3 entries are possible; dividing the rest avoids an overflow that
            // doubling n could bring.
            if (n > (size_ - pos_) / 2)
                throw Malformed();
            LanValue::Map entries;
            entries.reserve(upFront(n));
            for (qsizetype i = 0; i < n; ++i) {
                LanValue key = value(depth + 1);
                LanValue item = value(depth + 1);
                entries.append({std::move(key), std::move(item)});
            }
            return LanValue(std::move(entries));
        }
        default:
            throw Malformed();
        }
    }

private:
    void need(qsizetype n) const
    {
        // Compares with the bytes left instead of adding n to pos_, which could overflow for a
        // huge n.
        if (n < 0 || n > size_ - pos_)
            throw Malformed();
    }
    quint8 byte()
    {
        need(1);
        return data_[pos_++];
    }
    template<class T> T little()
    {
        need(sizeof(T));
        const T v = qFromLittleEndian<T>(data_ + pos_);
        pos_ += sizeof(T);
        return v;
    }
    void align(int to)
    {
        // Rounds up to the next multiple of `to`: position 5 with 8 gives 12 / 8 * 8 = 8, while
        // position 8 stays at 8.
        const qsizetype padded = (pos_ + to - 1) / to * to;
        need(padded - pos_);
        pos_ = padded;
    }
    qsizetype size()
    {
        const quint8 first = byte();
        if (first == 254)
            return little<quint16>();
        if (first == 255)
            return qsizetype(little<quint32>());
        return first;
    }
    QString text(qsizetype n)
    {
        need(n);
        // A leading byte-order mark is a character of the text, not a marker to drop.
        QStringDecoder decoder(QStringDecoder::Utf8,
            QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        QString out = decoder.decode(QByteArrayView(data_ + pos_, n));
        // The decoder replaces invalid UTF-8 instead of stopping, so the error flag has to be
        // asked for.
        if (decoder.hasError())
            throw Malformed();
        pos_ += n;
        return out;
    }
    // A list's declared count is only checked against the bytes left, and each element is
    // far larger in memory than its one byte on the wire; nested lists would multiply that.
    // So room is made up front for a bounded number only, the rest as elements arrive.
    static qsizetype upFront(qsizetype count) { return std::min<qsizetype>(count, 4096); }

    template<class T> QList<T> array(int alignment)
    {
        const qsizetype n = size();
        align(alignment);
        // Checked after align, since padding cannot hold items: 20 bytes left allow two 8-byte
        // items. This also bounds the full reserve below, so upFront is not needed here.
        if (n > (size_ - pos_) / qsizetype(sizeof(T)))
            throw Malformed();
        QList<T> items;
        items.reserve(n);
        for (qsizetype i = 0; i < n; ++i)
            items.append(little<T>());
        return items;
    }

    const uchar *data_;
    qsizetype size_;
    qsizetype pos_ = 0;
};

} // namespace

QByteArray encodeMessage(const LanValue &value)
{
    Writer writer;
    writer.value(value);
    return writer.out;
}

LanValue decodeMessage(const QByteArray &bytes)
{
    // A failed allocation while reading is treated like bad data, so the caller sees the same
    // LanException for both.
    try {
        Reader reader(bytes);
        LanValue value = reader.value(1);
        if (!reader.atEnd())
            throw Malformed();
        return value;
    } catch (const Malformed &) {
    } catch (const std::bad_alloc &) {
    }
    throw LanException(QStringLiteral("Dữ liệu nhận được không đúng định dạng."));
}

bool isPrivateIPv4(const QHostAddress &address)
{
    if (address.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    const quint32 ip = address.toIPv4Address();
    const quint32 a = ip >> 24;
    const quint32 b = (ip >> 16) & 0xFF;
    return a == 10 || a == 127 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168)
        || (a == 169 && b == 254);
}

bool isValidLanHost(const QString &text)
{
    const QString trimmed = text.trimmed();
    const QStringList parts = trimmed.split(u'.');
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        // An empty part comes from input such as "10..0.1". A lone "0" passes, "01" does not. The
        // limit of three characters also keeps toInt below far from overflow.
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part.startsWith(u'0')))
            return false;
        // toInt alone would take a sign, as in "+5", so each character must be an ASCII digit.
        for (QChar c : part) {
            if (c < u'0' || c > u'9')
                return false;
        }
        if (part.toInt() > 255)
            return false;
    }
    return isPrivateIPv4(QHostAddress(trimmed));
}
