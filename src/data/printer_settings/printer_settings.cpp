/*
 * Turns print modes into their stored names and back, and checks the form of printer addresses
 * from the text alone.
 */
#include "data/printer_settings/printer_settings.h"

#include <QRegularExpression>

namespace {
// printModeFromName searches this list, so a mode left out could be stored but not read back.
const PrintMode allModes[] = {PrintMode::off, PrintMode::lan, PrintMode::windows,
                              PrintMode::bluetooth};
}

QString printModeName(PrintMode mode)
{
    switch (mode) {
    case PrintMode::off:
        return QStringLiteral("off");
    case PrintMode::lan:
        return QStringLiteral("lan");
    case PrintMode::windows:
        return QStringLiteral("windows");
    case PrintMode::bluetooth:
        return QStringLiteral("bluetooth");
    }
    // Reached only by a value outside the enum, and gives a null string.
    return {};
}

std::optional<PrintMode> printModeFromName(const QString &name)
{
    for (PrintMode mode : allModes) {
        if (printModeName(mode) == name)
            return mode;
    }
    return std::nullopt;
}

bool isValidPrinterHost(const QString &host)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[A-Za-z0-9]([A-Za-z0-9.\\-]*[A-Za-z0-9])?")));
    // The optional group lets "a" pass, while "a-" fails on its last character.
    return !host.isEmpty() && host.size() <= 253 && pattern.match(host).hasMatch();
}

bool isValidBluetoothAddress(const QString &text)
{
    // Anchored whole: "$" alone would let a trailing newline through.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9A-Fa-f]{2}:){5}[0-9A-Fa-f]{2}")));
    return pattern.match(text).hasMatch();
}
