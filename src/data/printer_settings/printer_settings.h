#pragma once

#include <QString>

#include <optional>

// How a printer is reached; stored by its value name.
enum class PrintMode { off, lan, windows, bluetooth };

// "off", "lan", "windows" or "bluetooth".
QString printModeName(PrintMode mode);

// The mode whose value name equals `name` exactly, or none.
std::optional<PrintMode> printModeFromName(const QString &name);

// The two printers of a machine: receipts and kitchen tickets.
enum class PrinterRole { cashier, kitchen };

// One printer's configuration.
struct PrinterSettings
{
    PrintMode mode = PrintMode::off;
    QString host {};
    int port = 9100;
    int paperMm = 58;
    bool autoPrint = false;
    QString windowsPrinter {}; // empty: ask in the print dialog each time
    QString bluetoothAddress {};
    QString bluetoothName {};

    friend bool operator==(const PrinterSettings &, const PrinterSettings &) = default;
};

// 1 to 253 letters, digits, dots and hyphens, beginning and ending with a letter or digit:
// a host name or an IPv4 address.
bool isValidPrinterHost(const QString &host);

// Six pairs of hexadecimal digits joined by colons, nothing before or after.
bool isValidBluetoothAddress(const QString &text);
