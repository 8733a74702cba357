#pragma once

#include <QHash>
#include <QString>

#include <optional>

// Settings that belong to this machine alone (LAN role, a client's own printers), kept
// apart from the shop database.
class DeviceStore
{
public:
    virtual ~DeviceStore() = default;

    // The stored text, or none.
    virtual std::optional<QString> get(const QString &key) const = 0;

    // Changes the value at once. A failure to persist it is swallowed: the caller's action
    // stands.
    virtual void set(const QString &key, const QString &value) = 0;
};

// A device store that lives only in memory: used when the device file cannot be opened,
// and in tests.
class MemoryDeviceStore : public DeviceStore
{
public:
    std::optional<QString> get(const QString &key) const override
    {
        const auto it = values_.constFind(key);
        if (it == values_.constEnd())
            return std::nullopt;
        return *it;
    }
    void set(const QString &key, const QString &value) override { values_.insert(key, value); }

private:
    QHash<QString, QString> values_;
};

namespace DeviceKeys {
// The keys of a machine's two printers: "print_…" for the cashier printer and "kprint_…"
// for the kitchen printer.
inline bool isPrinterKey(const QString &key)
{
    return key.startsWith(QStringLiteral("print_")) || key.startsWith(QStringLiteral("kprint_"));
}
} // namespace DeviceKeys
