#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Readers of exported files built on tools nobody here wrote: openpyxl for workbooks,
// poppler-utils and qpdf for PDFs. Each writes the bytes to a temporary file first.
namespace exportfx {

inline QString writeTemp(QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

struct ToolRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline ToolRun runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(120'000)) << program.toStdString();
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

// Every sheet of a workbook as openpyxl reads it: name, cells by reference (value, type,
// font, number format, fill, alignment, left border), merged ranges, column widths by
// letter and row heights by number.
inline QJsonArray xlsxDump(const QByteArray &bytes)
{
    static const QString script = QStringLiteral(R"PY(
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = []
for ws in wb.worksheets:
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            if c.value is None and not c.has_style:
                continue
            f = c.font
            fill = c.fill.fgColor.rgb if c.fill is not None and c.fill.fill_type else None
            cells[c.coordinate] = {"v": c.value, "t": c.data_type, "bold": bool(f.b),
                "italic": bool(f.i), "size": f.sz, "font": f.name, "fmt": c.number_format,
                "fill": fill, "h": c.alignment.horizontal, "va": c.alignment.vertical,
                "wrap": bool(c.alignment.wrap_text), "border": c.border.left.style,
                "borderBottom": c.border.bottom.style}
    widths = {k: v.width for k, v in ws.column_dimensions.items() if v.customWidth}
    heights = {str(k): v.height for k, v in ws.row_dimensions.items() if v.height}
    out.append({"name": ws.title, "cells": cells, "merges": sorted(str(m) for m in ws.merged_cells.ranges),
        "widths": widths, "heights": heights, "maxRow": ws.max_row})
print(json.dumps(out, default=str))
)PY");
    QTemporaryDir dir;
    const QString path = writeTemp(dir, QStringLiteral("book.xlsx"), bytes);
    const ToolRun run = runTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    return QJsonDocument::fromJson(run.out).array();
}

inline QJsonObject sheetOf(const QJsonArray &book, qsizetype i)
{
    return book.at(i).toObject();
}

inline QStringList sheetNames(const QJsonArray &book)
{
    QStringList names;
    for (const auto &sheet : book)
        names.append(sheet.toObject().value(QStringLiteral("name")).toString());
    return names;
}

inline QJsonObject cell(const QJsonObject &sheet, const QString &ref)
{
    return sheet.value(QStringLiteral("cells")).toObject().value(ref).toObject();
}

inline QJsonValue value(const QJsonObject &sheet, const QString &ref)
{
    return cell(sheet, ref).value(QStringLiteral("v"));
}

// True when the cell holds no value (absent, or styled but empty).
inline bool blankAt(const QJsonObject &sheet, const QString &ref)
{
    const QJsonValue v = value(sheet, ref);
    return v.isNull() || v.isUndefined();
}

// The first sheet's XML straight out of the ZIP, as a spreadsheet reads it.
inline QString zipEntry(const QByteArray &bytes, const QString &entry)
{
    QTemporaryDir dir;
    const QString path = writeTemp(dir, QStringLiteral("book.zip"), bytes);
    const ToolRun run = runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), path, entry});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    return QString::fromUtf8(run.out);
}

// "Key: value" lines of pdfinfo.
inline QMap<QString, QString> pdfInfo(const QByteArray &pdf)
{
    QTemporaryDir dir;
    const QString path = writeTemp(dir, QStringLiteral("f.pdf"), pdf);
    const ToolRun run = runTool(QStringLiteral("pdfinfo"), {path});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    QMap<QString, QString> info;
    for (const QString &line : QString::fromUtf8(run.out).split(u'\n')) {
        const qsizetype colon = line.indexOf(u':');
        if (colon > 0)
            info.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return info;
}

// The text of every page, in layout mode, split at the form feeds.
inline QStringList pdfPages(const QByteArray &pdf)
{
    QTemporaryDir dir;
    const QString path = writeTemp(dir, QStringLiteral("f.pdf"), pdf);
    const ToolRun run = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    QStringList pages = QString::fromUtf8(run.out).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

inline QString pdfFonts(const QByteArray &pdf)
{
    QTemporaryDir dir;
    const QString path = writeTemp(dir, QStringLiteral("f.pdf"), pdf);
    const ToolRun run = runTool(QStringLiteral("pdffonts"), {path});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    return QString::fromUtf8(run.out);
}

inline int qpdfCheck(const QByteArray &pdf)
{
    QTemporaryDir dir;
    const QString path = writeTemp(dir, QStringLiteral("f.pdf"), pdf);
    return runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}).exitCode;
}

} // namespace exportfx
