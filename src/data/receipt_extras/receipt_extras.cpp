/*
 * Builds the Wi-Fi line of a receipt and turns stored Base64 text back into picture bytes.
 */
#include "data/receipt_extras/receipt_extras.h"

#include "domain/png_signature.h"

std::optional<QString> ReceiptExtras::wifiLine() const
{
    const QString name = wifiName.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    const QString password = wifiPassword.trimmed();
    if (password.isEmpty())
        return QStringLiteral("Wifi: ") + name;
    // Both markers are replaced in one pass, so a name that itself contains "%2" is printed as
    // typed.
    return QStringLiteral("Wifi: %1 - Pass: %2").arg(name, password);
}

std::optional<QByteArray> ReceiptExtras::decodeQr(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    // Plain fromBase64 skips bad characters; a damaged value must read as no picture.
    const auto decoded = QByteArray::fromBase64Encoding(text->toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || !isPng(decoded.decoded))
        return std::nullopt;
    return decoded.decoded;
}
