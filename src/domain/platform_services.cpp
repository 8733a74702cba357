/*
 * Default answer for Bluetooth printing: throws unless a derived class overrides it.
 */
#include "domain/platform_services.h"

#include "domain/app_exception.h"

void PlatformServices::sendToBluetooth(const QString &, const QByteArray &)
{
    throw AppException(QStringLiteral("Thiết bị này không hỗ trợ in qua Bluetooth."));
}
