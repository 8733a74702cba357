#pragma once

#include "data/reports/report_table.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

// The sentence closing every exported table set.
QString reportClosingSentence();

// A workbook with one sheet per table, in the order given: shop name, title, period and
// export time, the column headers, the rows and the bold total (or the empty text), the
// notes and the closing sentence. Every text passes the formula guard; numbers stay numbers
// (percentages to one decimal, other reals to whole numbers). Throws on a writer error or a
// table too long for one sheet; never drops rows.
QByteArray buildReportsXlsx(const QList<ReportTable> &tables, const ReportHeader &header);

// A legal sheet name from `title`, unique ignoring case among `used` (lower-cased names
// already given out), to which it is added: the characters []:*?/\ become spaces, white
// space is collapsed, at most 31 characters cut before a word, no apostrophe at either end, "Báo
// cáo" when nothing is left, " (2)", " (3)"… on a clash.
QString sheetName(const QString &title, QSet<QString> &used);

// An A4 PDF of the tables flowing over as many pages as they need, each page with the shop
// and report header and a footer ending "Trang n/N"; landscape at base size 7 when any
// table has 8 or more columns, else portrait at 8.5. Texts are drawn as plain text. Holds
// no database connection: run it off the UI thread. Throws AppException when the fonts
// cannot be loaded.
QByteArray buildReportsPdf(const QList<ReportTable> &tables, const ReportHeader &header);
