#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <variant>

// The kind of a report column: what its numeric cells mean and how they are written.
// Every kind but `text` is numeric and shown right-aligned. `unitCost` is money per unit,
// which may carry hundredths of a đồng.
enum class ColKind { text, count, money, percent, minutes, unitCost };

// One cell: none, a text, a whole number or a real number. A text is shown as it is in any
// column, so a builder may put "" or a word into a numeric column.
using ReportCell = std::variant<std::monostate, QString, qint64, double>;
using ReportRow = QList<ReportCell>;

struct ReportColumn
{
    QString title;
    ColKind kind = ColKind::text;
};

// One report table. Cell j of a row belongs to column j; a short row has none in its
// missing cells and cells past the last column are never shown.
struct ReportTable
{
    QString id; // unique across all groups
    QString title;
    QList<ReportColumn> columns;
    QList<ReportRow> rows;
    std::optional<ReportRow> total; // shown after the rows, in bold
    QStringList notes;
    QString emptyText = defaultEmptyText();

    // The totals row and the notes do not count.
    bool isEmpty() const { return rows.isEmpty(); }

    // The cell at (row, column), none past the end of a short row.
    static const ReportCell &cellAt(const ReportRow &row, qsizetype column);

    static QString defaultEmptyText();
};

// One tab of the reports: "sales", "menu", "operations", "money" or "inventory".
struct ReportGroup
{
    QString id;
    QString title;
    QList<ReportTable> tables;

    // The table with that id, or nullptr.
    const ReportTable *table(const QString &tableId) const;
};

// The heading of an exported report file.
struct ReportHeader
{
    QString shopName;
    QString reportTitle;
    QString from; // yyyy-MM-dd, as requested
    QString to;
    QString exportedAt; // dd/MM/yyyy HH:mm

    // "Ngày 2025-03-01" for one day, else "Từ 2025-03-01 đến 2025-03-07"; the dates are
    // written as requested, not reformatted.
    QString period() const;
};

// The one rule that turns a cell into text, for every screen and file: none gives "", a
// text stays unchanged whatever the kind; a number is written by the column's kind (plain
// shortest decimal for text, rounded digits grouped by "." for counts ("12.000", as the
// screens show quantities), money text for money,
// formatPercent, formatMinutes, formatUnitCost). Rounding is half away from zero.
QString formatCell(const ReportCell &value, ColKind kind);

// One decimal with "," as the decimal mark, a trailing ",0" dropped, then "%":
// 12.345 → "12,3%", 100 → "100%", -3.2 → "-3,2%". Never "-0%".
QString formatPercent(double value);

// Money per unit: the money text when it rounds to whole đồng, else two decimals after a
// decimal comma: 12.5 → "12,50 ₫", 3333.333 → "3.333,33 ₫".
QString formatUnitCost(double dong);

// Rounded minutes: below 60 "45 phút", else "1 giờ", "2 giờ 15 phút"; hours are not capped.
QString formatMinutes(double value);

// The decimal text of n padded with "0" to at least two characters.
QString two(qint64 n);

// A whole number rounded from a real one, halves away from zero; 0 for a value that is not
// finite. Reports round every average and share with it.
qint64 roundHalfAway(double value);

// a ÷ b rounded to the nearest whole number, halves away from zero; 0 when b is 0.
qint64 averageOf(qint64 a, qint64 b);

// part × 100 / whole as a real number; 0 when whole is 0.
double shareOf(qint64 part, qint64 whole);
