#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <optional>

class DeviceStore;

// One client machine a host has paired with, as the host keeps it in its device store.
struct PairedDevice
{
    QByteArray key; // the client's Ed25519 identity public key
    QString name;   // as the client sent it in the handshake
    QDateTime addedAt;
    std::optional<QDateTime> lastSeen;

    // fingerprintOf(key): 16 lower-case hex digits. Entries with equal ids are one device.
    QString id() const;

    // The compact JSON object "key", "name", "addedAt" and, when there is one, "lastSeen",
    // in that order; times as local yyyy-MM-ddTHH:mm:ss.zzz.
    QByteArray toJson() const;
    // The device of such an object, or none for anything else: not an object, a key that is
    // not Base64, a time that is not an ISO-8601 date-time.
    static std::optional<PairedDevice> fromJson(const QJsonValue &value);
};

// The device store's list of paired devices ("lan_paired_devices"): a JSON array of the
// objects above, stored as its text. Missing, unreadable or not an array reads as empty;
// entries that cannot be read are skipped (and disappear at the next save).
namespace PairedDevices {
inline const QString key = QStringLiteral("lan_paired_devices");
QList<PairedDevice> read(const DeviceStore &store);
void save(DeviceStore &store, const QList<PairedDevice> &devices);
} // namespace PairedDevices
