#include "data/backup/zip_directory.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>

namespace {

constexpr qint64 kEndRecord = 22; // the end-of-directory record without its comment
constexpr qint64 kLongestComment = 0xFFFF;
constexpr qint64 kLocator = 20; // the ZIP64 end-of-directory locator
constexpr qint64 kEnd64Record = 56; // the ZIP64 end-of-directory record's fixed part
constexpr qint64 kEntryHeader = 46; // a directory entry's fixed part

const QByteArray kEndSignature("PK\x05\x06", 4);
const QByteArray kLocatorSignature("PK\x06\x07", 4);
const QByteArray kEnd64Signature("PK\x06\x06", 4);
const QByteArray kEntrySignature("PK\x01\x02", 4);

quint16 u16(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 u32(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint64 u64(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint64>(bytes.constData() + at);
}

// `length` bytes at `offset`, or fewer when the file ends or cannot be read there.
QByteArray readAt(QIODevice &file, qint64 offset, qint64 length)
{
    if (offset < 0 || length < 0 || !file.seek(offset))
        return {};
    return file.read(length);
}

// Where the directory lies and how many entries it lists, as an end record says.
struct DirectoryPlace
{
    quint64 offset = 0;
    quint64 size = 0;
    quint64 entries = 0;
};

// The place an end record at `at` gives, through the ZIP64 records right before it when it
// has them.
std::optional<DirectoryPlace> placeFrom(QIODevice &file, qint64 at, const QByteArray &record)
{
    DirectoryPlace place {u32(record, 16), u32(record, 12), u16(record, 10)};
    const QByteArray locator = readAt(file, at - kLocator, kLocator);
    if (locator.size() != kLocator || !locator.startsWith(kLocatorSignature))
        return place;
    const quint64 end64At = u64(locator, 8);
    if (end64At > quint64(at))
        return std::nullopt;
    const QByteArray end64 = readAt(file, qint64(end64At), kEnd64Record);
    if (end64.size() != kEnd64Record || !end64.startsWith(kEnd64Signature))
        return std::nullopt;
    return DirectoryPlace {u64(end64, 48), u64(end64, 40), u64(end64, 32)};
}

// The names of the directory at `place`, or none when no directory entry stands there.
std::optional<QList<QByteArray>> namesAt(QIODevice &file, const DirectoryPlace &place, int maxNames)
{
    const quint64 end = place.offset + place.size;
    if (end < place.offset || end > quint64(file.size()))
        return std::nullopt;
    QList<QByteArray> names;
    qint64 at = qint64(place.offset);
    const quint64 wanted = std::min<quint64>(place.entries, quint64(std::max(maxNames, 0)));
    for (quint64 i = 0; i < wanted; ++i) {
        const QByteArray header = readAt(file, at, kEntryHeader);
        if (header.size() != kEntryHeader || !header.startsWith(kEntrySignature))
            return std::nullopt;
        const qint64 nameLength = u16(header, 28);
        const QByteArray name = readAt(file, at + kEntryHeader, nameLength);
        if (name.size() != nameLength)
            return std::nullopt;
        names.append(name);
        at += kEntryHeader + nameLength + u16(header, 30) + u16(header, 32);
    }
    return names;
}

} // namespace

std::optional<QList<QByteArray>> zipDirectoryNames(QIODevice &file, int maxNames)
{
    const qint64 position = file.pos();
    const qint64 size = file.size();
    const qint64 tailStart = std::max<qint64>(0, size - kEndRecord - kLongestComment);
    const QByteArray tail = readAt(file, tailStart, size - tailStart);
    std::optional<QList<QByteArray>> found;
    // The last record that points at a directory is the archive's: a comment may hold the
    // signature's bytes too.
    for (qsizetype i = tail.size() - kEndRecord; i >= 0 && !found; --i) {
        i = tail.lastIndexOf(kEndSignature, i);
        if (i < 0)
            break;
        const QByteArray record = tail.mid(i, kEndRecord);
        if (const auto place = placeFrom(file, tailStart + i, record))
            found = namesAt(file, *place, maxNames);
    }
    file.seek(position);
    return found;
}
