#pragma once

#include <QByteArray>
#include <QString>

// A finished export: the name offered in the save dialog and the whole file.
struct ExportFile
{
    QString fileName;
    QByteArray bytes;
};

// The formula guard of every text cell the program writes to a CSV or a workbook: a text
// that begins with "=", "+", "-", "@", a tab or a carriage return gets an apostrophe in
// front, so a spreadsheet shows it as text instead of running it. Any other text, and the
// empty one, is returned unchanged; applying it twice changes nothing more.
QString safeText(const QString &text);
