#include "data/import/xlsx_reader.h"

#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

namespace {

constexpr int kMaxRow = XlsxWorkbook::kMaxRow;
constexpr int kMaxColumn = 16'384;

[[noreturn]] void fail(const char *what)
{
    throw XlsxReadError(what);
}

bool named(const QXmlStreamReader &xml, QLatin1StringView local)
{
    return xml.name() == local;
}

void checkXml(const QXmlStreamReader &xml)
{
    if (xml.hasError())
        throw XlsxReadError("malformed XML: " + xml.errorString().toStdString());
}

// The text of the rich-text container the reader stands on (a shared string or an inline
// string): its <t> texts in order, runs joined, phonetic runs left out. Ends on the
// container's end tag.
QString richText(QXmlStreamReader &xml)
{
    QString out;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (named(xml, QLatin1StringView("rPh")))
                xml.skipCurrentElement();
            else if (named(xml, QLatin1StringView("t")))
                out += xml.readElementText(QXmlStreamReader::IncludeChildElements);
            else
                ++depth;
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    return out;
}

// The attribute of this local name, whatever its namespace; `namespaced` asks for one that
// has a namespace (the relationship id of a <sheet>, r:id in either flavour).
QString attribute(const QXmlStreamReader &xml, QLatin1StringView local, bool namespaced = false)
{
    for (const QXmlStreamAttribute &a : xml.attributes()) {
        if (a.name() == local && (!namespaced || !a.namespaceUri().isEmpty()))
            return a.value().toString();
    }
    return {};
}

// The column (from 1) of a cell reference such as "B7"; 0 when it has no letters.
int columnOf(const QString &reference)
{
    int column = 0;
    int letters = 0;
    for (const QChar ch : reference) {
        const char16_t c = ch.unicode();
        if (c >= u'a' && c <= u'z')
            column = column * 26 + (c - u'a' + 1);
        else if (c >= u'A' && c <= u'Z')
            column = column * 26 + (c - u'A' + 1);
        else
            break;
        if (++letters > 3)
            fail("cell reference out of range");
    }
    if (column > kMaxColumn)
        fail("cell reference out of range");
    return column;
}

// The row (from 1) of a cell reference such as "B7": the digits after its letters.
int rowOf(const QString &reference)
{
    qsizetype i = 0;
    while (i < reference.size() && reference.at(i).isLetter())
        ++i;
    bool ok = false;
    const int row = reference.mid(i).toInt(&ok);
    if (!ok || row < 1 || row > kMaxRow)
        fail("cell reference out of range");
    return row;
}

// A block of merged cells, "A3:A5": its top-left cell holds the value of the whole block.
struct MergedBlock
{
    int firstRow = 0, firstColumn = 0, lastRow = 0, lastColumn = 0;
};

MergedBlock mergedBlockOf(const QString &range)
{
    const QStringList corners = range.trimmed().split(u':');
    if (corners.size() != 2)
        fail("malformed merged range");
    MergedBlock block {rowOf(corners[0]), columnOf(corners[0]), rowOf(corners[1]),
        columnOf(corners[1])};
    if (block.firstColumn < 1 || block.lastColumn < block.firstColumn
        || block.lastRow < block.firstRow)
        fail("malformed merged range");
    return block;
}

// A number cell's value: a whole number when it is an integer literal that fits 64 bits.
XlsxCell numberCell(const QString &value)
{
    static const QRegularExpression integerLiteral(QStringLiteral("^[-+]?[0-9]+$"));
    XlsxCell cell;
    const QString v = value.trimmed();
    if (v.isEmpty())
        return cell;
    bool ok = false;
    if (integerLiteral.match(v).hasMatch()) {
        const qint64 n = v.toLongLong(&ok);
        if (ok) {
            cell.kind = XlsxCellKind::integer;
            cell.integer = n;
            return cell;
        }
    }
    const double d = v.toDouble(&ok);
    if (ok) {
        cell.kind = XlsxCellKind::decimal;
        cell.decimal = d;
    } else {
        cell.kind = XlsxCellKind::other;
        cell.text = v;
    }
    return cell;
}

// Joins a relationship target to the folder of the workbook part ("xl/"), or takes it from the
// archive's root when it starts with "/". "." and ".." are resolved; a target that climbs
// above the root is refused. The result only ever names an entry inside the archive.
QString partName(const QString &target)
{
    QStringList parts;
    const QString joined = target.startsWith(u'/') ? target : QStringLiteral("xl/") + target;
    for (const QString &segment : joined.split(u'/', Qt::SkipEmptyParts)) {
        if (segment == QStringLiteral("."))
            continue;
        if (segment == QStringLiteral("..")) {
            if (parts.isEmpty())
                fail("relationship target outside the archive");
            parts.removeLast();
            continue;
        }
        parts.append(segment);
    }
    if (parts.isEmpty())
        fail("empty relationship target");
    return parts.join(u'/');
}

// Each block's top-left value is given to every cell the block covers, as a spreadsheet
// shows it beside each of them: a group written once over three rows is the group of all
// three. Every cell filled counts in the cell budget, so a block over a whole sheet is
// refused like a sheet of that many cells.
void spreadMergedValues(
    QList<XlsxRow> &rows, const QList<MergedBlock> &blocks, const std::function<void()> &countCell)
{
    std::map<int, std::map<int, XlsxCell>> grid;
    for (XlsxRow &row : rows) {
        auto &cells = grid[row.number];
        for (auto &[column, cell] : row.cells)
            cells.emplace(column, std::move(cell));
    }
    for (const MergedBlock &block : blocks) {
        const auto top = grid.find(block.firstRow);
        if (top == grid.end())
            continue;
        const auto corner = top->second.find(block.firstColumn);
        if (corner == top->second.end())
            continue;
        const XlsxCell value = corner->second;
        for (int r = block.firstRow; r <= block.lastRow; ++r) {
            auto &cells = grid[r];
            for (int c = block.firstColumn; c <= block.lastColumn; ++c) {
                if (r == block.firstRow && c == block.firstColumn)
                    continue;
                countCell();
                cells.insert_or_assign(c, value);
            }
        }
    }
    rows.clear();
    for (auto &[number, cells] : grid) {
        XlsxRow row;
        row.number = number;
        row.cells.reserve(qsizetype(cells.size()));
        for (auto &[column, cell] : cells)
            row.cells.append({column, std::move(cell)});
        rows.append(std::move(row));
    }
}

} // namespace

const XlsxCell &XlsxRow::cell(int column) const
{
    static const XlsxCell empty;
    const auto it = std::lower_bound(cells.begin(), cells.end(), column,
        [](const std::pair<int, XlsxCell> &c, int col) { return c.first < col; });
    return it != cells.end() && it->first == column ? it->second : empty;
}

struct XlsxWorkbook::Archive
{
    zip_t *zip = nullptr;
    ~Archive()
    {
        if (zip)
            zip_discard(zip);
    }
};

XlsxWorkbook::XlsxWorkbook(QByteArray bytes, XlsxLimits limits, Cancellation cancel)
    : bytes_(std::move(bytes))
    , limits_(limits)
    , cancel_(std::move(cancel))
    , archive_(std::make_unique<Archive>())
{
    if (bytes_.isEmpty() || bytes_.size() > limits_.fileBytes)
        fail("file empty or too large");
    zip_error_t error;
    zip_error_init(&error);
    // The buffer stays owned by bytes_, which outlives the archive.
    zip_source_t *source = zip_source_buffer_create(bytes_.constData(), zip_uint64_t(bytes_.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        fail("cannot open the archive");
    }
    archive_->zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!archive_->zip) {
        zip_source_free(source);
        fail("not a ZIP archive");
    }
    readSheetList();
    readSharedStrings();
}

XlsxWorkbook::~XlsxWorkbook() = default;

QByteArray XlsxWorkbook::part(const QString &name, bool required, qint64 prefixBytes)
{
    const QByteArray entry = name.toUtf8();
    zip_file_t *file = zip_fopen(archive_->zip, entry.constData(), ZIP_FL_NOCASE);
    if (!file) {
        if (required)
            fail("a required part is missing");
        return {};
    }
    QByteArray out;
    char buffer[64 * 1024];
    for (;;) {
        if (cancel_.requested()) {
            zip_fclose(file);
            cancel_.check();
        }
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n < 0) {
            zip_fclose(file);
            fail("a part cannot be inflated");
        }
        if (n == 0)
            break;
        // Counted as it inflates: the size in the archive's header is not trusted.
        if (out.size() + n > limits_.partBytes) {
            zip_fclose(file);
            fail("a part is larger than the limit");
        }
        inflated_ += n;
        if (inflated_ > limits_.inflatedBytes) {
            zip_fclose(file);
            fail("the workbook inflates past the limit");
        }
        out.append(buffer, qsizetype(n));
        if (prefixBytes >= 0 && out.size() >= prefixBytes)
            break;
    }
    zip_fclose(file);
    return out;
}

void XlsxWorkbook::readSheetList()
{
    QHash<QString, QString> targets;
    {
        QXmlStreamReader xml(part(QStringLiteral("xl/_rels/workbook.xml.rels"), true));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && named(xml, QLatin1StringView("Relationship")))
                targets.insert(attribute(xml, QLatin1StringView("Id")),
                    attribute(xml, QLatin1StringView("Target")));
        }
        checkXml(xml);
    }
    QXmlStreamReader xml(part(QStringLiteral("xl/workbook.xml"), true));
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || !named(xml, QLatin1StringView("sheet")))
            continue;
        const QString id = attribute(xml, QLatin1StringView("id"), true);
        if (!targets.contains(id))
            fail("a sheet without its relationship");
        if (sheetParts_.size() >= limits_.sheets)
            fail("too many sheets");
        sheetParts_.append(partName(targets.value(id)));
        sheetNames_.append(attribute(xml, QLatin1StringView("name")));
    }
    checkXml(xml);
}

void XlsxWorkbook::readSharedStrings()
{
    const QByteArray data = part(QStringLiteral("xl/sharedStrings.xml"), false);
    if (data.isEmpty())
        return;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && named(xml, QLatin1StringView("si"))) {
            // Each string takes a place in the cell budget: no sane table outgrows its cells.
            if (++cellsRead_ > limits_.cells)
                fail("too many shared strings");
            sharedStrings_.append(richText(xml));
        }
    }
    checkXml(xml);
}

QList<XlsxRow> XlsxWorkbook::readSheet(int index, int lastRow)
{
    // The start of a sheet is read from the start of its part alone: a later sheet looked at
    // for its header costs no more than its first rows, however large it is.
    const bool startOnly = lastRow < kMaxRow;
    constexpr qint64 startBytes = 1024 * 1024;
    QXmlStreamReader xml(part(sheetParts_.at(index), true, startOnly ? startBytes : -1));
    QList<XlsxRow> rows;
    QList<MergedBlock> merged;
    int previousRow = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && named(xml, QLatin1StringView("mergeCell"))) {
            if (++cellsRead_ > limits_.cells)
                fail("too many merged ranges");
            merged.append(mergedBlockOf(attribute(xml, QLatin1StringView("ref"))));
            continue;
        }
        if (!xml.isStartElement() || !named(xml, QLatin1StringView("row")))
            continue;
        cancel_.check();
        XlsxRow row;
        const QString r = attribute(xml, QLatin1StringView("r"));
        bool ok = true;
        row.number = r.isEmpty() ? previousRow + 1 : r.toInt(&ok);
        if (!ok || row.number < 1 || row.number > kMaxRow)
            fail("row number out of range");
        previousRow = row.number;
        if (row.number > lastRow)
            break;
        int lastColumn = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement())
                break; // </row>
            if (!xml.isStartElement())
                continue;
            if (!named(xml, QLatin1StringView("c"))) {
                xml.skipCurrentElement();
                continue;
            }
            if (++cellsRead_ > limits_.cells)
                fail("too many cells");
            const QString ref = attribute(xml, QLatin1StringView("r"));
            const int column = ref.isEmpty() ? lastColumn + 1 : columnOf(ref);
            if (column < 1 || column > kMaxColumn)
                fail("column out of range");
            lastColumn = column;
            const QString type = attribute(xml, QLatin1StringView("t"));
            QString value;
            std::optional<QString> inlineText;
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement())
                    break; // </c>
                if (!xml.isStartElement())
                    continue;
                if (named(xml, QLatin1StringView("v")))
                    value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                else if (named(xml, QLatin1StringView("is")))
                    inlineText = richText(xml);
                else
                    xml.skipCurrentElement();
            }
            XlsxCell cell;
            if (type == QStringLiteral("s")) {
                bool okIndex = false;
                const int i = value.trimmed().toInt(&okIndex);
                if (!okIndex || i < 0 || i >= sharedStrings_.size())
                    fail("shared string index out of range");
                cell.kind = XlsxCellKind::text;
                cell.text = sharedStrings_.at(i);
            } else if (type == QStringLiteral("inlineStr")) {
                cell.kind = XlsxCellKind::text;
                cell.text = inlineText.value_or(value);
            } else if (type == QStringLiteral("str")) {
                cell.kind = XlsxCellKind::text;
                cell.text = value;
            } else if (type == QStringLiteral("b")) {
                cell.kind = XlsxCellKind::other;
                cell.text = value.trimmed() == QStringLiteral("1") ? QStringLiteral("true")
                                                                  : QStringLiteral("false");
            } else if (type == QStringLiteral("e") || type == QStringLiteral("d")) {
                cell.kind = XlsxCellKind::other;
                cell.text = value;
            } else {
                cell = numberCell(value);
            }
            if (cell.kind != XlsxCellKind::empty)
                row.cells.append({column, std::move(cell)});
        }
        std::stable_sort(row.cells.begin(), row.cells.end(),
            [](const auto &a, const auto &b) { return a.first < b.first; });
        rows.append(std::move(row));
    }
    if (!startOnly || xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        checkXml(xml);
    std::stable_sort(rows.begin(), rows.end(),
        [](const XlsxRow &a, const XlsxRow &b) { return a.number < b.number; });
    if (!merged.isEmpty())
        spreadMergedValues(rows, merged, [this] {
            if (++cellsRead_ > limits_.cells)
                fail("too many cells");
            if (cellsRead_ % 4096 == 0)
                cancel_.check();
        });
    return rows;
}

