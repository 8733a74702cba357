#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The few operating-system services whose form differs by platform: the save dialog, the
// installed printers, Bluetooth printing and the folder of a former installation. The program
// makes one instance at start-up and hands it to whatever needs it; the services keep no state.
class PlatformServices
{
public:
    virtual ~PlatformServices() = default;

    // Asks where to save a file of one type (`typeLabel`, `extensions` without dots) with
    // `suggestedName` filled in, then writes `bytes` as the whole file, replacing one of that
    // name without ever leaving it half-written. False when the person cancels (nothing is
    // written); a write failure throws.
    virtual bool saveFile(const QByteArray &bytes, const QStringList &extensions,
        const QString &suggestedName, const QString &typeLabel)
        = 0;

    // The names of the printers installed in the system, in the system's order; empty when
    // they cannot be listed. Never throws.
    virtual QStringList listSystemPrinters() const = 0;

    // Sends raw bytes to a Bluetooth printer. No desktop form supports it: always throws
    // AppException "Thiết bị này không hỗ trợ in qua Bluetooth.", whatever it is given.
    virtual void sendToBluetooth(const QString &address, const QByteArray &bytes);

    // The folder where a former installation kept its data: "Dravelo" beside `supportDir`.
    virtual QString legacyDataDir(const QString &supportDir) const = 0;
};
