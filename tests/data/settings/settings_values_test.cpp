/*
 * Pins down the rules for settings values: which printer hosts and Bluetooth addresses are
 * accepted, how print modes map to names, and what the receipt extras yield. The cases are plain
 * value checks without a database or a real device. Text goes through a small UTF-8 helper, and
 * the QR tests share one short PNG sample.
 */
#include "data/device/device_store.h"
#include "data/printer_settings/printer_settings.h"
#include "data/receipt_extras/receipt_extras.h"

#include <gtest/gtest.h>

namespace {
QString u(const char *text) { return QString::fromUtf8(text); }
// Twelve bytes: the 8-byte PNG signature and the name of the first chunk. It is no complete
// picture, yet decodeQr accepts it.
const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray("IHDR", 4);
}

TEST(PrinterHost, AcceptsHostNamesAndAddresses)
{
    // The length limit lies between the last two cases: 253 characters pass and 254 do not. The
    // host with a final newline guards against a pattern whose end anchor also matches just before
    // a closing line break.
    const std::pair<QString, bool> cases[] = {
        {u("192.168.1.50"), true}, {u("printer-1.local"), true}, {u("a"), true},
        {u(""), false},            {u("-printer"), false},       {u("printer."), false},          {u("printer\n"), false},
        {u("my printer"), false},  {u("máy-in"), false},         {u("host:9100"), false},
        {QString(253, u'a'), true}, {QString(254, u'a'), false},
    };
    for (const auto &[host, valid] : cases)
        EXPECT_EQ(isValidPrinterHost(host), valid) << host.toStdString();
}

TEST(BluetoothAddress, SixHexPairs)
{
    // Hex digits may mix upper and lower case, but the separator must be a colon and nothing may
    // surround the six pairs.
    const std::pair<const char *, bool> cases[] = {
        {"00:11:22:AA:bb:cC", true}, {"00:11:22:AA:BB", false}, {"00-11-22-AA-BB-CC", false},
        {" 00:11:22:AA:BB:CC", false}, {"00:11:22:AA:BB:CG", false}, {"00:11:22:AA:BB:CC\n", false},
    };
    for (const auto &[text, valid] : cases)
        EXPECT_EQ(isValidBluetoothAddress(u(text)), valid) << text;
}

TEST(PrintMode, NamesRoundTripExactly)
{
    for (PrintMode mode : {PrintMode::off, PrintMode::lan, PrintMode::windows, PrintMode::bluetooth})
        EXPECT_EQ(printModeFromName(printModeName(mode)), mode);
    // Name lookup is exact, so an upper-case spelling yields no mode.
    EXPECT_FALSE(printModeFromName(u("LAN")));
}

TEST(ReceiptExtras, WifiLine)
{
    // One object is changed step by step, so each check also depends on the fields set earlier.
    // Both texts are trimmed, and a blank one counts as missing.
    ReceiptExtras extras;
    EXPECT_FALSE(extras.wifiLine());
    extras.wifiName = u("  ");
    EXPECT_FALSE(extras.wifiLine());
    extras.wifiName = u("Quan Ca Phe");
    EXPECT_EQ(extras.wifiLine(), u("Wifi: Quan Ca Phe"));
    extras.wifiPassword = u("12345678");
    EXPECT_EQ(extras.wifiLine(), u("Wifi: Quan Ca Phe - Pass: 12345678"));
    extras.wifiName = u("  Quán ");
    extras.wifiPassword = u("   ");
    EXPECT_EQ(extras.wifiLine(), u("Wifi: Quán"));
    extras.wifiPassword = u(" 1234 ");
    EXPECT_EQ(extras.wifiLine(), u("Wifi: Quán - Pass: 1234"));
    // The password " 1234 " is still set here, but without a name there is no line.
    extras.wifiName = QString();
    EXPECT_FALSE(extras.wifiLine());
}

TEST(ReceiptExtras, DecodeQrKeepsOnlyPngPictures)
{
    const QString good = QString::fromLatin1(png.toBase64());
    EXPECT_EQ(ReceiptExtras::decodeQr(good), png);
    EXPECT_FALSE(ReceiptExtras::decodeQr(std::nullopt));
    EXPECT_FALSE(ReceiptExtras::decodeQr(u("")));
    // Qt's Base64 decoding skips foreign characters by default, so refusing "!!" before good text
    // requires strict decoding.
    EXPECT_FALSE(ReceiptExtras::decodeQr(u("!!") + good));
    // The bare 8-byte signature is too little to count as a picture.
    EXPECT_FALSE(ReceiptExtras::decodeQr(QString::fromLatin1(png.left(8).toBase64())));
    EXPECT_FALSE(ReceiptExtras::decodeQr(QString::fromLatin1(QByteArray("\xff\xd8\xff\xe0JFIF1").toBase64())));

    ReceiptExtras extras;
    EXPECT_FALSE(extras.hasQr());
    // An assigned but empty array still means there is no QR picture.
    extras.qrPng = QByteArray();
    EXPECT_FALSE(extras.hasQr());
    extras.qrPng = png;
    EXPECT_TRUE(extras.hasQr());
}

TEST(DeviceStore, PrinterKeysAndMemoryStore)
{
    EXPECT_TRUE(DeviceKeys::isPrinterKey(u("print_host")));
    EXPECT_TRUE(DeviceKeys::isPrinterKey(u("kprint_mode")));
    EXPECT_FALSE(DeviceKeys::isPrinterKey(u("receipt_thanks")));
    EXPECT_FALSE(DeviceKeys::isPrinterKey(u("lan_mode")));

    MemoryDeviceStore store;
    EXPECT_FALSE(store.get(u("lan_mode")));
    store.set(u("lan_mode"), u("client"));
    EXPECT_EQ(store.get(u("lan_mode")), u("client"));
}
