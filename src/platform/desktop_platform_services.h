#pragma once

#include "domain/platform_services.h"

#include <functional>

// The platform services of a desktop machine: the installed printers of the print system and
// the legacy folder beside the application-support folder. The save dialog is the one the
// screens share, handed in by the application, so that every save looks and behaves the same.
class DesktopPlatformServices : public PlatformServices
{
public:
    using SaveFileFn = std::function<bool(const QByteArray &bytes, const QStringList &extensions,
        const QString &suggestedName, const QString &typeLabel)>;

    explicit DesktopPlatformServices(SaveFileFn saveFile);

    bool saveFile(const QByteArray &bytes, const QStringList &extensions,
        const QString &suggestedName, const QString &typeLabel) override;
    QStringList listSystemPrinters() const override;
    QString legacyDataDir(const QString &supportDir) const override;

private:
    SaveFileFn saveFile_;
};
