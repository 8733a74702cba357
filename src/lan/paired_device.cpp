/*
 * Converts paired devices to and from JSON text and keeps their list under one key of the device
 * store. Saving builds the text by hand from small escaped members, which fixes the member order;
 * reading goes through Qt's JSON parser and checks each field. The list is read and written as a
 * whole, so a change means read, edit, then save.
 */
#include "lan/paired_device.h"

#include "data/device/device_store.h"
#include "lan/key_identity.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// The text carries no zone offset, and parseTime reads such a text as local time again.
QString timeText(const QDateTime &time)
{
    // Whole milliseconds: the clock keeps no finer part, so no microsecond digits follow.
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// Returns none for a value that is not a string or not a date-time, which lets fromJson reject the
// entry.
std::optional<QDateTime> parseTime(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    QString text = value.toString();
    // Six fraction digits (microseconds) are read to the millisecond.
    static const QRegularExpression micro(QStringLiteral("(\\.\\d{3})\\d{3}$"));
    // Only a fraction of exactly six digits at the end of the text is cut: "12:00:00.123456"
    // becomes "12:00:00.123", and a three-digit one stays as it is.
    text.replace(micro, QStringLiteral("\\1"));
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

// Gives one "name":"value" pair. The value is escaped by letting Qt write it as a one-element
// array and cutting off the two brackets: ["An"] becomes "An". The name is written as it stands,
// so it must need no escaping.
QByteArray member(const char *name, const QString &value)
{
    const QByteArray array = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact);
    return '"' + QByteArray(name) + "\":" + array.mid(1, array.size() - 2);
}

} // namespace

QString PairedDevice::id() const
{
    return fingerprintOf(key);
}

QByteArray PairedDevice::toJson() const
{
    QByteArray text = '{' + member("key", QString::fromLatin1(key.toBase64())) + ','
        + member("name", name) + ',' + member("addedAt", timeText(addedAt));
    if (lastSeen)
        text += ',' + member("lastSeen", timeText(*lastSeen));
    return text + '}';
}

std::optional<PairedDevice> PairedDevice::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue key = object.value(QStringLiteral("key"));
    const QJsonValue name = object.value(QStringLiteral("name"));
    if (!key.isString() || !name.isString())
        return std::nullopt;
    // Without this option, characters outside the Base64 alphabet would be skipped and a damaged
    // key would decode to a different one.
    const auto decoded = QByteArray::fromBase64Encoding(
        key.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const std::optional<QDateTime> addedAt = parseTime(object.value(QStringLiteral("addedAt")));
    if (!addedAt)
        return std::nullopt;
    PairedDevice device {*decoded, name.toString(), *addedAt, std::nullopt};
    const QJsonValue lastSeen = object.value(QStringLiteral("lastSeen"));
    // Absent and null both mean never seen, but a value that is present and unreadable rejects the
    // entire entry.
    if (!lastSeen.isUndefined() && !lastSeen.isNull()) {
        device.lastSeen = parseTime(lastSeen);
        if (!device.lastSeen)
            return std::nullopt;
    }
    return device;
}

namespace PairedDevices {

QList<PairedDevice> read(const DeviceStore &store)
{
    const std::optional<QString> text = store.get(key);
    if (!text)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    if (!document.isArray())
        return {};
    QList<PairedDevice> devices;
    for (const QJsonValue &entry : document.array()) {
        if (std::optional<PairedDevice> device = PairedDevice::fromJson(entry))
            devices.append(*device);
    }
    return devices;
}

// Replaces the whole stored list; an empty one is stored as "[]".
void save(DeviceStore &store, const QList<PairedDevice> &devices)
{
    QByteArray text = "[";
    for (qsizetype i = 0; i < devices.size(); ++i)
        text += (i > 0 ? "," : "") + devices.at(i).toJson();
    store.set(key, QString::fromUtf8(text + ']'));
}

} // namespace PairedDevices
