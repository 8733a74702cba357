#include "data/import/menu_workbook.h"

#include "data/db/tables/schema.h"
#include "data/import/xlsx_reader.h"
#include "domain/money.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace {

constexpr int kHeaderRows = 30;

QString fold(const QString &text)
{
    return text.toLower();
}

QString decimalText(double value)
{
    char buffer[400];
    const bool whole = std::isfinite(value) && value == std::trunc(value);
    const auto result = whole
        ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
        : std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// The text a cell shows for the header test and for group, name and size.
QString cellText(const XlsxCell &cell)
{
    switch (cell.kind) {
    case XlsxCellKind::empty:
        return {};
    case XlsxCellKind::integer:
        return QString::number(cell.integer);
    case XlsxCellKind::decimal:
        return decimalText(cell.decimal);
    case XlsxCellKind::text:
    case XlsxCellKind::other:
        return cell.text;
    }
    return {};
}

// A cell's text as a warning quotes it: a long one cut to its start.
QString shortened(const QString &text)
{
    constexpr int kQuoted = 24;
    return text.size() <= kQuoted ? text : text.left(kQuoted - 1) + u'…';
}

bool hasValue(const XlsxCell &cell)
{
    return cell.kind != XlsxCellKind::empty && !(cell.kind == XlsxCellKind::text && cell.text.isEmpty());
}

// The price a cell gives, and the unit or the note written beside it in a text ("kg" of
// "28.000đ/kg", "chưa VAT" of "22.000 (chưa VAT)"); or, when it gives none, why not.
struct CellPrice
{
    enum class Refusal
    {
        none,
        invalid, // empty, no digit, too many digits, not a finite number
        negative,
        fraction,
        twoReadings,
        unknownWriting,
    };

    std::optional<qint64> price;
    QString unit;
    QString note;
    Refusal refusal = Refusal::none;
};

CellPrice refused(CellPrice::Refusal why)
{
    CellPrice cell;
    cell.refusal = why;
    return cell;
}

// A number cell's price: whole đồng only. A fraction (8.5 meant as 8.500) is no price, never
// rounded to another one; what a formula leaves a millionth off a whole number is that number.
CellPrice priceOfNumber(double value)
{
    constexpr double kFormulaNoise = 1e-6;
    const double whole = std::round(value);
    if (!std::isfinite(whole) || whole >= 9223372036854775808.0)
        return refused(CellPrice::Refusal::invalid);
    if (value < 0 && whole != 0.0)
        return refused(CellPrice::Refusal::negative);
    if (std::abs(value - whole) > kFormulaNoise)
        return refused(value < 0 ? CellPrice::Refusal::negative : CellPrice::Refusal::fraction);
    return {qint64(whole), {}, {}, {}};
}

// A price written as text reads as it would typed in the program's amount fields.
CellPrice priceOfText(const QString &text)
{
    const AmountDigits read = amountDigits(text);
    switch (read.doubt) {
    case AmountDoubt::twoReadings:
        return refused(CellPrice::Refusal::twoReadings);
    case AmountDoubt::unknownWriting:
        return refused(CellPrice::Refusal::unknownWriting);
    case AmountDoubt::none:
        break;
    }
    if (read.negative)
        return refused(CellPrice::Refusal::negative);
    const std::optional<Money> typed = Money::tryParse(text);
    if (!typed)
        return refused(CellPrice::Refusal::invalid);
    return {typed->amount(), read.unit, read.note, {}};
}

CellPrice priceOf(const XlsxCell &cell)
{
    switch (cell.kind) {
    case XlsxCellKind::empty:
        return refused(CellPrice::Refusal::invalid);
    case XlsxCellKind::integer:
        return cell.integer >= 0 ? CellPrice {cell.integer, {}, {}, {}}
                                 : refused(CellPrice::Refusal::negative);
    case XlsxCellKind::decimal:
        return priceOfNumber(cell.decimal);
    case XlsxCellKind::text:
    case XlsxCellKind::other:
        break;
    }
    return priceOfText(cell.text);
}

// The longest text the menu's tables hold in `column` of `table`, as their schema declares it.
int storedLength(QStringView table, QStringView column)
{
    return findTableSchema(table)->column(column)->options.maxLength;
}

struct Columns
{
    int group = 0;
    int name = 0;
    int price = 0; // 0 when several columns hold prices and none, or several, sell
    int size = 0;
    // The header of the price column read; when `price` is 0, those of every price column.
    QStringList priceHeaders;
};

// The leftmost column of `row` whose folded text contains one of `words`, skipping `taken`.
int columnWith(const XlsxRow &row, std::initializer_list<QStringView> words, int taken = 0)
{
    for (const auto &[column, cell] : row.cells) {
        if (column == taken)
            continue;
        const QString text = fold(cellText(cell).trimmed());
        for (QStringView word : words) {
            if (text.contains(word))
                return column;
        }
    }
    return 0;
}

// The price column of a header row: the one cell holding "giá", or among several ("Giá nhập",
// "Giá bán lẻ") the one that says it is the selling price. A purchase price is never read as
// the till's; when no column, or more than one, says it sells, none is chosen and every price
// header is kept for the sentence that names them.
void findPriceColumn(const XlsxRow &row, Columns &c)
{
    QList<std::pair<int, QString>> prices;
    QList<std::pair<int, QString>> selling;
    for (const auto &[column, cell] : row.cells) {
        const QString header = cellText(cell).trimmed();
        const QString folded = fold(header);
        if (!folded.contains(u"giá"))
            continue;
        prices.append({column, header});
        if (folded.contains(u"bán") || folded.contains(u"lẻ"))
            selling.append({column, header});
    }
    const auto &chosen = prices.size() == 1 ? prices : selling;
    if (chosen.size() == 1) {
        c.price = chosen.first().first;
        c.priceHeaders = {chosen.first().second};
        return;
    }
    for (const auto &[column, header] : prices)
        c.priceHeaders.append(header);
}

// The columns of a header row: cells holding "nhóm", "tên" and "giá"; none when it is no
// header. A header whose price column is not clear is one all the same, with `price` 0.
std::optional<Columns> headerOf(const XlsxRow &row)
{
    Columns c;
    c.group = columnWith(row, {u"nhóm"});
    // A header "Tên nhóm | Tên món" must not make the group column the name column too.
    c.name = columnWith(row, {u"tên"}, c.group);
    if (!c.group || !c.name || !columnWith(row, {u"giá"}))
        return std::nullopt;
    findPriceColumn(row, c);
    c.size = columnWith(row, {u"size", u"quy cách"});
    return c;
}

// The refusal of a list whose price column is not clear, naming the columns found.
MenuImportException unclearPriceColumn(const QStringList &headers)
{
    QStringList quoted;
    for (const QString &header : headers)
        quoted.append(u'"' + header + u'"');
    return MenuImportException(QStringLiteral("Tệp có nhiều cột giá (")
        + quoted.join(QStringLiteral(", "))
        + QStringLiteral(") mà không rõ cột nào là giá bán, hãy chỉ để lại một cột giá bán "
                         "rồi nạp lại."));
}

// The item of `list` named `name` without regard to letter case, or a new one appended with
// this spelling; `index` maps the folded names to their places, so a big sheet stays linear.
template<class T> T &findOrAppend(QList<T> &list, QHash<QString, qsizetype> &index, const QString &name)
{
    const QString key = fold(name);
    const auto it = index.constFind(key);
    if (it != index.cend())
        return list[*it];
    index.insert(key, list.size());
    list.append(T {name, {}});
    return list.last();
}

class SheetReader
{
public:
    SheetReader(const QList<XlsxRow> &rows, const Columns &columns, const LabelSet &labels)
        : rows_(rows)
        , columns_(columns)
        , labels_(labels)
    { }

    MenuImportPlan read(int headerRow)
    {
        const int firstData = headerRow + headerRowsBelow(headerRow) + 1;
        for (const XlsxRow &row : rows_) {
            if (row.number >= firstData)
                readRow(row);
        }
        if (duplicates_ > 0)
            plan_.warnings.append(QStringLiteral("Đã bỏ qua %1 dòng trùng lặp hoàn toàn.").arg(duplicates_));
        return plan_;
    }

private:
    QString text(const XlsxRow &row, int column) const
    {
        return column ? cellText(row.cell(column)).trimmed() : QString();
    }

    // How many rows right under the header row repeat its group and name headers: the rest
    // of a header merged over several rows, which holds no product.
    int headerRowsBelow(int headerRow) const
    {
        const auto at = [this](int number) -> const XlsxRow * {
            const auto it = std::lower_bound(rows_.cbegin(), rows_.cend(), number,
                [](const XlsxRow &row, int n) { return row.number < n; });
            return it != rows_.cend() && it->number == number ? &*it : nullptr;
        };
        const XlsxRow *header = at(headerRow);
        int below = 0;
        for (const XlsxRow *row = at(headerRow + 1); row; row = at(headerRow + below + 1)) {
            const bool repeats = text(*row, columns_.group) == text(*header, columns_.group)
                && text(*row, columns_.name) == text(*header, columns_.name);
            if (!repeats)
                break;
            ++below;
        }
        return below;
    }

    void readRow(const XlsxRow &row)
    {
        const QString n = QString::number(row.number);
        const QString group = text(row, columns_.group);
        const QString name = text(row, columns_.name);
        const QString size = text(row, columns_.size);
        const XlsxCell &priceCell = row.cell(columns_.price);
        if (group.isEmpty() && name.isEmpty() && !hasValue(priceCell))
            return;
        if (group.isEmpty() || name.isEmpty()) {
            plan_.warnings.append(QStringLiteral("Dòng ") + n + QStringLiteral(": thiếu nhóm hoặc tên ")
                + labels_.lc(LabelKey::product) + QStringLiteral(", đã bỏ qua."));
            return;
        }
        if (const std::optional<QString> what = tooLong(group, name, size)) {
            plan_.warnings.append(QStringLiteral("Dòng ") + n + QStringLiteral(": ") + *what
                + QStringLiteral(", đã bỏ qua."));
            return;
        }
        const CellPrice read = priceOf(priceCell);
        if (!read.price) {
            plan_.warnings.append(QStringLiteral("Dòng ") + n + QStringLiteral(" (") + name
                + QStringLiteral("): ") + refusalText(read.refusal, priceCell)
                + QStringLiteral(", đã bỏ qua."));
            return;
        }
        const std::optional<qint64> &price = read.price;
        ImportCategory &category = findOrAppend(plan_.categories, categoryIndex_, group);
        const qsizetype place = categoryIndex_.value(fold(group));
        if (productIndex_.size() <= place)
            productIndex_.resize(place + 1);
        ImportProduct &product = findOrAppend(category.products, productIndex_[place], name);
        const QString sizeKey = fold(size);
        for (const ImportVariant &variant : product.variants) {
            if (fold(variant.size) != sizeKey)
                continue;
            if (variant.priceVnd == *price) {
                ++duplicates_;
                return;
            }
            plan_.warnings.append(QStringLiteral("Dòng ") + n + QStringLiteral(": \"") + name
                + QStringLiteral("\" ") + (size.isEmpty() ? QString() : QStringLiteral("size ") + size + u' ')
                + QStringLiteral("trùng nhưng khác giá (") + QString::number(variant.priceVnd)
                + QStringLiteral(" và ") + QString::number(*price)
                + QStringLiteral("), giữ giá đầu tiên."));
            return;
        }
        if (!read.unit.isEmpty()) {
            // The amount is the price of one such unit: named, so that a price per kilogram
            // is seen to be one before it is sold by the piece.
            plan_.warnings.append(QStringLiteral("Dòng ") + n + QStringLiteral(" (") + name
                + QStringLiteral("): giá theo đơn vị: ") + money(*price) + u'/' + read.unit
                + QStringLiteral(", được nạp là ") + money(*price) + u'.');
            ++plan_.unitPriceCount;
        }
        if (!read.note.isEmpty())
            warnNote(n, name, read.note, *price);
        if (*price < kLowestUsualPriceVnd) {
            // Loaded as read, but named: a price in thousands written without them ("15")
            // would otherwise sell at a thousandth of its price.
            plan_.warnings.append(QStringLiteral("Dòng ") + n + QStringLiteral(" (") + name
                + QStringLiteral("): giá \"") + shortened(cellText(priceCell).trimmed())
                + QStringLiteral("\" được hiểu là ") + money(*price)
                + QStringLiteral(", dưới ") + money(kLowestUsualPriceVnd) + u'.');
        }
        product.variants.append({size, *price});
    }

    // Why a row's price cell gives no price, as its warning says it.
    static QString refusalText(CellPrice::Refusal why, const XlsxCell &cell)
    {
        const QString quoted = u'"' + shortened(cellText(cell).trimmed()) + u'"';
        switch (why) {
        case CellPrice::Refusal::negative:
            return QStringLiteral("giá ") + quoted + QStringLiteral(" là số âm");
        case CellPrice::Refusal::fraction:
            return QStringLiteral("giá ") + quoted
                + QStringLiteral(" có phần lẻ, không phải số đồng nguyên");
        case CellPrice::Refusal::twoReadings:
            return QStringLiteral("giá ") + quoted + QStringLiteral(" đọc được nhiều cách");
        case CellPrice::Refusal::unknownWriting:
            return QStringLiteral("không hiểu cách viết giá ") + quoted;
        case CellPrice::Refusal::none:
        case CellPrice::Refusal::invalid:
            break;
        }
        return QStringLiteral("giá không hợp lệ");
    }

    // A note beside the price ("KM tặng ly", "chưa VAT") is the row's, not the price's unit:
    // named, so that what it says is seen before the menu sells at the price.
    void warnNote(const QString &n, const QString &name, const QString &note, qint64 price)
    {
        plan_.warnings.append(QStringLiteral("Dòng ") + n + QStringLiteral(" (") + name
            + QStringLiteral("): ghi chú \"") + shortened(note.simplified())
            + QStringLiteral("\" bên cạnh giá, giá được nạp là ") + money(price) + u'.');
    }

    // What of a row is longer than its table column holds ("tên nhóm dài hơn 100 ký tự"), or
    // none. The texts themselves stay out of the warning: they may be very long.
    std::optional<QString> tooLong(const QString &group, const QString &name, const QString &size) const
    {
        const auto over = [](const QString &what, int max) {
            return what + QStringLiteral(" dài hơn ") + QString::number(max) + QStringLiteral(" ký tự");
        };
        if (group.size() > maxGroup_)
            return over(QStringLiteral("tên nhóm"), maxGroup_);
        if (name.size() > maxName_)
            return over(QStringLiteral("tên ") + labels_.lc(LabelKey::product), maxName_);
        if (size.size() > maxSize_)
            return over(QStringLiteral("size"), maxSize_);
        return std::nullopt;
    }

    const int maxGroup_ = storedLength(u"categories", u"name");
    const int maxName_ = storedLength(u"products", u"name");
    // A size becomes the option "Size …", which must fit the options' column.
    const int maxSize_ = storedLength(u"product_options", u"name")
        - int(importedOptionName(QStringLiteral("M")).size() - 1);
    const QList<XlsxRow> &rows_;
    Columns columns_;
    const LabelSet &labels_;
    MenuImportPlan plan_;
    QHash<QString, qsizetype> categoryIndex_;
    QList<QHash<QString, qsizetype>> productIndex_; // by category place
    int duplicates_ = 0;
};

// Whether the first rows of a sheet hold a header row.
bool hasHeader(const QList<XlsxRow> &rows)
{
    return std::any_of(rows.cbegin(), rows.cend(), [](const XlsxRow &row) {
        return row.number <= kHeaderRows && headerOf(row).has_value();
    });
}

// The plan of one sheet, or none when it has no header row.
std::optional<MenuImportPlan> readSheet(const QList<XlsxRow> &rows, const LabelSet &labels)
{
    for (const XlsxRow &row : rows) {
        if (row.number > kHeaderRows)
            break;
        const std::optional<Columns> columns = headerOf(row);
        if (!columns)
            continue;
        if (!columns->price)
            throw unclearPriceColumn(columns->priceHeaders);
        MenuImportPlan plan = SheetReader(rows, *columns, labels).read(row.number);
        plan.priceColumn = columns->priceHeaders.first();
        return plan;
    }
    return std::nullopt;
}

// The plan of the first sheet with a header row, or none when no sheet has one. The later
// sheets with a header are named in the plan, their first rows alone looked at: a second price
// list the person may have meant is said to be left out, not silently skipped.
std::optional<MenuImportPlan> readFirstMenuSheet(XlsxWorkbook &workbook, const LabelSet &labels)
{
    for (int i = 0; i < workbook.sheetCount(); ++i) {
        std::optional<MenuImportPlan> plan = readSheet(workbook.readSheet(i), labels);
        if (!plan)
            continue;
        plan->sheetName = workbook.sheetName(i);
        for (int later = i + 1; later < workbook.sheetCount(); ++later) {
            if (hasHeader(workbook.readSheetStart(later, kHeaderRows)))
                plan->unreadSheets.append(workbook.sheetName(later));
        }
        return plan;
    }
    return std::nullopt;
}

MenuImportException unreadable()
{
    return MenuImportException(
        QStringLiteral("Không đọc được tệp. Hãy chọn tệp Excel .xlsx hợp lệ."));
}

} // namespace

QString importedOptionName(const QString &size)
{
    return size.isEmpty() ? QStringLiteral("Tùy chọn") : QStringLiteral("Size ") + size;
}

int MenuImportPlan::productCount() const
{
    int count = 0;
    for (const ImportCategory &category : categories)
        count += int(category.products.size());
    return count;
}

int MenuImportPlan::lowPriceCount() const
{
    int count = 0;
    for (const ImportCategory &category : categories) {
        for (const ImportProduct &product : category.products) {
            for (const ImportVariant &variant : product.variants)
                count += variant.priceVnd < kLowestUsualPriceVnd ? 1 : 0;
        }
    }
    return count;
}

int MenuImportPlan::variantCount() const
{
    int count = 0;
    for (const ImportCategory &category : categories) {
        for (const ImportProduct &product : category.products)
            count += int(product.variants.size());
    }
    return count;
}

MenuImportPlan parseMenuWorkbook(const QByteArray &bytes, const LabelSet &labels,
    const XlsxLimits &limits, const Cancellation &cancel)
{
    try {
        XlsxWorkbook workbook(bytes, limits, cancel);
        if (std::optional<MenuImportPlan> plan = readFirstMenuSheet(workbook, labels))
            return *std::move(plan);
    } catch (const XlsxReadError &) {
        throw unreadable();
    } catch (const std::bad_alloc &) {
        throw unreadable();
    }
    const QString menu = labels.of(LabelKey::menu).toLower();
    const QString prefix = menu.startsWith(QStringLiteral("bảng")) ? QString() : QStringLiteral("bảng ");
    throw MenuImportException(QStringLiteral("Không tìm thấy ") + prefix + menu
        + QStringLiteral(". Cần có dòng tiêu đề gồm cột \"Nhóm\", \"Tên\" và \"Đơn giá\"."));
}

MenuImportPlan parseMenuWorkbookFile(const QString &path, const LabelSet &labels,
    const Cancellation &cancel)
{
    const qint64 cap = XlsxLimits {}.fileBytes;
    if (QFileInfo(path).size() > cap)
        throw unreadable();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw unreadable();
    // No more than the cap, should the file have grown since it was measured.
    const QByteArray bytes = file.read(cap + 1);
    if (bytes.size() > cap)
        throw unreadable();
    return parseMenuWorkbook(bytes, labels, {}, cancel);
}
