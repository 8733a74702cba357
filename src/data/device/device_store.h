#pragma once

#include <QFuture>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThreadPool>

#include <memory>
#include <optional>
#include <utility>

// Settings that belong to this machine alone and never travel with the shop's database: its
// LAN role and identity, sharing, the paired machines, the host it is paired with and, on a
// LAN client, its own printers. Values are texts, kept in insertion order.
//
// A file store keeps them in "device_settings.json" in the data folder: one compact JSON
// object of string members, private to the user (0600). Every change is visible to get() at
// once and queues a write of the whole file; writes run one at a time, in order, on a thread
// of their own, and each replaces the old file in one step, so a crash leaves the old or the
// new file, never half of one. A failed write is dropped: the value stands for this run and
// the next successful write stores it.
//
// A memory store keeps the values for this run only. Any thread may use a store.
class DeviceStore
{
public:
    static inline const QString fileName = QStringLiteral("device_settings.json");

    // The store of "device_settings.json" in `folder`. A missing, unreadable or corrupt file
    // opens empty (the first write replaces it); members whose value is not a string are
    // dropped. Throws AppException only when `folder` is empty (no data folder).
    static std::shared_ptr<DeviceStore> open(const QString &folder);
    // An empty store that writes nothing.
    static std::shared_ptr<DeviceStore> memory();

    virtual ~DeviceStore();
    DeviceStore(const DeviceStore &) = delete;
    DeviceStore &operator=(const DeviceStore &) = delete;

    // The stored text, or none.
    std::optional<QString> get(const QString &key) const;
    // Changes the value at once; the future ends when the file write it queued has ended,
    // successfully or not (at once for a memory store).
    QFuture<void> set(const QString &key, const QString &value);
    // Removes the key at once (nothing to remove still rewrites the file); as set().
    QFuture<void> remove(const QString &key);

    // The settings file; empty for a memory store.
    QString filePath() const { return path_; }
    // Every key and value, in order.
    QList<std::pair<QString, QString>> values() const;

    // The text written to the file for `values`: a compact JSON object of strings, in order.
    static QByteArray encode(const QList<std::pair<QString, QString>> &values);
    // The string members of a JSON object text, in the order they appear; nothing for
    // anything that is not a JSON object.
    static QList<std::pair<QString, QString>> decode(const QByteArray &text);

protected:
    explicit DeviceStore(QString path = {}, QList<std::pair<QString, QString>> values = {});

private:
    QFuture<void> queueWrite();

    const QString path_;
    mutable QMutex mutex_;
    QList<std::pair<QString, QString>> values_;
    QThreadPool writer_; // one thread: writes stay in the order they were asked for
};

// A device store that lives only in memory: used when the device file cannot be opened,
// and in tests.
class MemoryDeviceStore : public DeviceStore
{
public:
    MemoryDeviceStore() = default;
};

namespace DeviceKeys {
// The folder the file dialogs last chose a file or a folder in.
inline const QString lastFileFolder = QStringLiteral("last_file_folder");
// The keys of a machine's two printers: "print_…" for the cashier printer and "kprint_…"
// for the kitchen printer.
inline bool isPrinterKey(const QString &key)
{
    return key.startsWith(QStringLiteral("print_")) || key.startsWith(QStringLiteral("kprint_"));
}
} // namespace DeviceKeys
