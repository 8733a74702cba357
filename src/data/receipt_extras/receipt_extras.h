#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The receipt's extra lines and picture.
struct ReceiptExtras
{
    QString wifiName;
    QString wifiPassword;
    QString thanksLine;
    QString qrCaption;
    std::optional<QByteArray> qrPng;
    QString notice; // empty: no notice line

    static QString defaultThanksLine() { return QStringLiteral("Cảm ơn Quý khách & Hẹn gặp lại!"); }
    static QString defaultQrCaption() { return QStringLiteral("Quét QR để Chuyển khoản"); }
    static QString defaultNotice() { return QStringLiteral("PHIẾU TẠM TÍNH – KHÔNG PHẢI HÓA ĐƠN"); }

    // "Wifi: name - Pass: password", "Wifi: name" without a password, none without a name;
    // both trimmed.
    std::optional<QString> wifiLine() const;

    bool hasQr() const { return qrPng && !qrPng->isEmpty(); }

    // The PNG bytes of a stored Base64 text; none when the text is missing, empty, not valid
    // Base64, or does not decode to a PNG.
    static std::optional<QByteArray> decodeQr(const std::optional<QString> &text);

    friend bool operator==(const ReceiptExtras &, const ReceiptExtras &) = default;
};
