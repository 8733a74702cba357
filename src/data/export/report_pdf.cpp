/*
 * Builds one PDF in memory from a list of report tables, in three passes. Layout turns the tables
 * into a flat list of items with measured heights, pagination gives them a page and a y position,
 * and painting draws them between a heading and a footer. Heights are measured with the same
 * fonts, widths and wrap flags that painting uses, so the two must be changed together. Painting
 * comes last because each footer prints the page total. Lengths are in points, and a painter or
 * page that fails raises AppException.
 */
#include "data/export/report_export.h"
#include "data/export/report_fonts.h"
#include "domain/app_exception.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

const QString kPdfFailed = u"Không tạo được tệp PDF."_s;

constexpr qreal cellPadX = 3;
constexpr qreal cellPadY = 2;
constexpr qreal footerGap = 6;
const QColor gridColour(117, 117, 117);
const QColor headerFill(0xDD, 0xEB, 0xF7);


// One piece of the flowing body: a space, a line of text, a table's header row or one of
// its rows. Table rows keep only their indices; their texts are formatted when painted.
struct Item
{
    enum Kind { gap, line, head, body, sum };

    Item(Kind kind, qreal height, int table = -1, qsizetype row = -1)
        : kind(kind)
        , height(height)
        , table(table)
        , row(row)
    { }

    Kind kind;
    qreal height = 0;
    int table = -1;
    qsizetype row = -1;
    QString text;
    QFont font;
    bool keepWithNext = false; // shares its page with the item after it
};

// A table's title stays with its header and this many first rows, and its closing lines
// (total, notes) with this many last rows.
constexpr qsizetype kRowsKeptTogether = 2;

struct TableLayout
{
    // One width per column in points, padding included. They add up to the page width whether the
    // columns were stretched or narrowed, and stay empty for a table without rows.
    QList<qreal> widths;
    bool wraps = false; // columns were narrowed below their content
    // Index into ReportPdf::items_, or -1 when the table has no rows and prints only its empty
    // text; write() then adds no continued title either.
    qsizetype headerItem = -1;
    // Its title again, marked as continued, above the header on every page the table runs
    // onto; outside the flow.
    qsizetype continuedTitleItem = -1;
};

struct Placed
{
    qsizetype item;
    qreal y;
};

// Keeps references to the tables, the header and the writer, so all three must outlive it. Items,
// layouts and pages accumulate and are not cleared, so an object serves one call of write().
class ReportPdf
{
public:
    ReportPdf(const QList<ReportTable> &tables, const ReportHeader &header, QPdfWriter &writer)
        : tables_(tables)
        , header_(header)
        , writer_(writer)
    {
        // One table with eight or more columns turns the whole document to landscape and shrinks
        // the base font to 7 points; seven columns still print in portrait at 8.5.
        landscape_ = std::any_of(tables.begin(), tables.end(),
            [](const ReportTable &t) { return t.columns.size() > 7; });
        base_ = landscape_ ? 7 : 8.5;
        // Resolution and layout are set before anything is measured, since the font metrics depend
        // on the one and width_ and height_ on the other. Portrait A4 leaves about 547 by 794
        // points inside the margins.
        writer_.setResolution(72); // one device unit is one point
        writer_.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
            landscape_ ? QPageLayout::Landscape : QPageLayout::Portrait,
            QMarginsF(24, 24, 24, 24), QPageLayout::Point));
        const QRectF area = writer_.pageLayout().paintRect(QPageLayout::Point);
        width_ = area.width();
        height_ = area.height();
    }

    void write()
    {
        layoutHeaderAndFooter();
        for (int t = 0; t < tables_.size(); ++t)
            layoutTable(t);
        // Fixed before the continued titles are appended: pagination walks only the items below
        // this count, so those titles print only where a table runs on to a new page.
        flowCount_ = items_.size();
        for (int t = 0; t < tables_.size(); ++t) {
            if (layouts_.at(t).headerItem < 0)
                continue;
            addText(tables_.at(t).title + u" (tiếp theo)"_s, reportFont(11, true));
            layouts_[t].continuedTitleItem = items_.size() - 1;
        }
        paginate();
        paint();
    }

private:
    // Passing the writer as the paint device gives metrics in its units, here points, instead of
    // screen pixels.
    qreal lineHeight(const QFont &font) const { return QFontMetricsF(font, &writer_).height(); }

    qreal textHeight(const QFont &font, const QString &text, qreal width) const
    {
        // The rectangle is 1e6 high so that only its width limits the text.
        return QFontMetricsF(font, &writer_)
            .boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap | Qt::TextWrapAnywhere, text)
            .height();
    }

    void layoutHeaderAndFooter()
    {
        shopFont_ = reportFont(12, true);
        subFont_ = reportFont(9, false);
        closingFont_ = reportFont(6.5, false);
        pageFont_ = reportFont(7, false);
        // The 8 points separate the heading from the body. Items flow between headerHeight_ and
        // bodyBottom_, which already leaves footerGap above the footer.
        headerHeight_ = lineHeight(shopFont_) + lineHeight(subFont_) + 8;
        footerHeight_ = std::max(lineHeight(closingFont_), lineHeight(pageFont_));
        bodyBottom_ = height_ - footerHeight_ - footerGap;
    }

    void addSpace(qreal h) { items_.append(Item(Item::gap, h)); }

    void addText(const QString &text, const QFont &font)
    {
        Item item(Item::line, textHeight(font, text, width_));
        item.text = text;
        item.font = font;
        items_.append(std::move(item));
    }

    QString cellText(const ReportTable &t, const ReportRow &row, qsizetype c) const
    {
        return formatCell(ReportTable::cellAt(row, c), t.columns.at(c).kind);
    }

    // Appends one table to the flow: gap, title, gap, then the empty text or the header, rows and
    // total, then the notes. It must run once per table and in order, because layouts_ is indexed
    // by table number.
    void layoutTable(int t)
    {
        const ReportTable &table = tables_.at(t);
        // This gap is not part of the run that starts at the title, so it can end one page while
        // the title opens the next.
        addSpace(10);
        const qsizetype title = items_.size();
        addText(table.title, reportFont(11, true));
        addSpace(4);
        TableLayout layout;
        qsizetype firstRows = items_.size(); // the empty text, or the header and first rows
        qsizetype lastRows = items_.size();
        if (table.rows.isEmpty()) {
            addText(table.emptyText, reportFont(base_, false, true));
        } else {
            sizeColumns(table, layout);
            layout.headerItem = items_.size();
            items_.append(Item(Item::head, rowHeight(table, layout, nullptr, true), t));
            for (qsizetype r = 0; r < table.rows.size(); ++r)
                items_.append(
                    Item(Item::body, rowHeight(table, layout, &table.rows.at(r), false), t, r));
            if (table.total)
                items_.append(Item(Item::sum, rowHeight(table, layout, &*table.total, true), t));
            // With the header at index 10 and five rows at 11 to 15, firstRows is 12, the second
            // row, and lastRows is 14, the fourth. With three rows or fewer the two runs meet or
            // overlap, so everything from the title to the last note becomes a single run.
            firstRows = layout.headerItem + std::min(table.rows.size(), kRowsKeptTogether);
            lastRows = layout.headerItem + 1 + std::max<qsizetype>(0, table.rows.size() - kRowsKeptTogether);
        }
        layouts_.append(layout);
        keepTogether(title, firstRows);
        const QFont noteFont = reportFont(base_ - 1, false, true);
        for (const QString &note : table.notes) {
            addSpace(3);
            addText(u"• "_s + note, noteFont);
        }
        // The last item added, be it a row, the total or a note, is not flagged itself, so the run
        // ends with this table and does not pull in the next one.
        keepTogether(lastRows, items_.size() - 1);
    }

    // Items `first` to `last` (both included) go on one page when they fit on one.
    void keepTogether(qsizetype first, qsizetype last)
    {
        for (qsizetype i = first; i < last; ++i)
            items_[i].keepWithNext = true;
    }

    // The height of the items kept with item `i` on its page, itself included: from `i` to
    // the first that is not kept with its next.
    qreal keptHeight(qsizetype i) const
    {
        // The flowCount_ bound keeps the sum off the continued titles stored behind the flow.
        qreal h = items_.at(i).height;
        while (items_.at(i).keepWithNext && i + 1 < flowCount_)
            h += items_.at(++i).height;
        return h;
    }

    // A body or total row that opens a page is preceded by its table's title, marked as
    // continued, and its header again.
    qreal repeatedHeadHeight(const Item &item) const
    {
        if (item.kind != Item::body && item.kind != Item::sum)
            return 0;
        const TableLayout &layout = layouts_.at(item.table);
        return items_.at(layout.continuedTitleItem).height + items_.at(layout.headerItem).height;
    }

    // Measures each column's title, rows and total in the font they are painted in, then stretches
    // or narrows the columns to fill width_. Every cell is formatted here once just to be
    // measured.
    void sizeColumns(const ReportTable &table, TableLayout &layout) const
    {
        const QFontMetricsF regular(reportFont(base_, false), &writer_);
        const QFontMetricsF bold(reportFont(base_, true), &writer_);
        const qsizetype n = table.columns.size();
        QList<qreal> natural(n, 0);
        for (qsizetype c = 0; c < n; ++c) {
            qreal w = bold.horizontalAdvance(table.columns.at(c).title);
            for (const ReportRow &row : table.rows)
                w = std::max(w, regular.horizontalAdvance(cellText(table, row, c)));
            if (table.total)
                w = std::max(w, bold.horizontalAdvance(cellText(table, *table.total, c)));
            // Padding on both sides plus one point of slack: 40 points of text ask for 47.
            natural[c] = w + 2 * cellPadX + 1;
        }
        const qreal sum = std::accumulate(natural.begin(), natural.end(), 0.0);
        if (sum <= width_) {
            // Room to spare goes to every column in proportion, so tables fill the width.
            for (qreal &w : natural)
                w *= width_ / sum;
            layout.widths = natural;
            return;
        }
        // Too wide: columns that fit in an equal share keep their width, the others share
        // what is left in proportion to their content, and their texts wrap.
        layout.wraps = true;
        // Example with width_ 547 and natural widths 60, 200 and 500: the first share is about
        // 182, which fixes 60 and leaves 487 for two; the next share of 243.5 fixes 200 and leaves
        // 287; 500 does not fit in that, so the loop stops and the third column gets 287.
        QList<qreal> widths = natural;
        QList<bool> fixed(n, false);
        qreal left = width_;
        qsizetype open = n;
        for (bool changed = true; changed && open > 0;) {
            changed = false;
            const qreal share = left / open;
            for (qsizetype c = 0; c < n; ++c) {
                if (!fixed[c] && natural[c] <= share) {
                    fixed[c] = true;
                    left -= natural[c];
                    --open;
                    changed = true;
                }
            }
        }
        // At least one column is still open, because the natural widths add up to more than
        // width_, so `wide` is above zero when it divides.
        qreal wide = 0;
        for (qsizetype c = 0; c < n; ++c)
            if (!fixed[c])
                wide += natural[c];
        for (qsizetype c = 0; c < n; ++c)
            if (!fixed[c])
                widths[c] = left * natural[c] / wide;
        layout.widths = widths;
    }

    // A null row means the header, whose texts are the column titles. `bold` has to agree with
    // paintRow(), which prints header and total in bold, or wrapped text could outgrow its cell.
    qreal rowHeight(const ReportTable &table, const TableLayout &layout, const ReportRow *row,
        bool bold) const
    {
        const QFont font = reportFont(base_, bold);
        if (!layout.wraps)
            return lineHeight(font) + 2 * cellPadY;
        // Starting from one line keeps a normal height for a row whose cells are all blank.
        qreal h = lineHeight(font);
        for (qsizetype c = 0; c < table.columns.size(); ++c) {
            const QString text = row ? cellText(table, *row, c) : table.columns.at(c).title;
            h = std::max(h, textHeight(font, text, layout.widths.at(c) - 2 * cellPadX));
        }
        return h + 2 * cellPadY;
    }

    void paginate()
    {
        pages_.append(QList<Placed>());
        qreal y = headerHeight_;
        const qreal pageBody = bodyBottom_ - headerHeight_;
        for (qsizetype i = 0; i < flowCount_; ++i) {
            const Item &item = items_.at(i);
            // An item that begins a run kept together needs room for the whole run, unless the
            // run is taller than a page: then it breaks as single items do.
            qreal needed = item.height;
            // Only the first item of a run checks the height of the whole run; the later ones ask
            // for their own height, which that check has covered. The repeated title and header
            // count too, because a row that opens a page brings them along.
            if (i == 0 || !items_.at(i - 1).keepWithNext) {
                const qreal run = keptHeight(i);
                if (run + repeatedHeadHeight(item) <= pageBody)
                    needed = run;
            }
            // A page with no item yet takes the next one however tall it is; otherwise an
            // oversized item would leave a blank page behind it.
            const bool empty = y <= headerHeight_;
            if (y + needed > bodyBottom_ && !empty) {
                pages_.append(QList<Placed>());
                y = headerHeight_;
                if (item.kind == Item::gap)
                    continue; // no space at the top of a page
                if (item.kind == Item::body || item.kind == Item::sum) {
                    const TableLayout &layout = layouts_.at(item.table);
                    for (const qsizetype repeated :
                        {layout.continuedTitleItem, layout.headerItem}) {
                        pages_.last().append(Placed {repeated, y});
                        y += items_.at(repeated).height;
                    }
                }
            }
            pages_.last().append(Placed {i, y});
            y += item.height;
        }
    }

    void paint()
    {
        QPainter p;
        if (!p.begin(&writer_))
            throw AppException(kPdfFailed);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        const qsizetype count = pages_.size();
        for (qsizetype n = 0; n < count; ++n) {
            // QPainter::begin() has already opened the first page, so only the later ones call
            // newPage().
            if (n > 0 && !writer_.newPage())
                throw AppException(kPdfFailed);
            paintFrame(p, n + 1, count);
            for (const Placed &placed : pages_.at(n))
                paintItem(p, items_.at(placed.item), placed.y);
        }
        if (!p.end())
            throw AppException(kPdfFailed);
    }

    void paintFrame(QPainter &p, qsizetype page, qsizetype count)
    {
        p.setPen(Qt::black);
        p.setFont(shopFont_);
        const qreal shopH = lineHeight(shopFont_);
        p.drawText(QRectF(0, 0, width_, shopH), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            header_.shopName);
        p.setFont(subFont_);
        p.drawText(QRectF(0, shopH, width_, lineHeight(subFont_)),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            header_.reportTitle + u" · "_s + header_.period());
        const QString right = u"Xuất lúc %1 · Trang %2/%3"_s.arg(header_.exportedAt).arg(page).arg(count);
        // The right-hand text is measured first and the closing sentence gets the rest of the line
        // less 8 points, which keeps their boxes apart.
        const qreal rightW = QFontMetricsF(pageFont_, &writer_).horizontalAdvance(right) + 1;
        const QRectF footer(0, height_ - footerHeight_, width_, footerHeight_);
        p.setFont(pageFont_);
        p.drawText(footer, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, right);
        p.setFont(closingFont_);
        p.drawText(QRectF(footer.left(), footer.top(), width_ - rightW - 8, footerHeight_),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, reportClosingSentence());
    }

    void paintItem(QPainter &p, const Item &item, qreal y)
    {
        switch (item.kind) {
        case Item::gap:
            return;
        case Item::line:
            p.setPen(Qt::black);
            p.setFont(item.font);
            p.drawText(QRectF(0, y, width_, item.height),
                Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextWrapAnywhere, item.text);
            return;
        case Item::head:
        case Item::body:
        case Item::sum:
            paintRow(p, item, y);
            return;
        }
    }

    void paintRow(QPainter &p, const Item &item, qreal y)
    {
        const ReportTable &table = tables_.at(item.table);
        const TableLayout &layout = layouts_.at(item.table);
        const bool bold = item.kind != Item::body;
        p.setFont(reportFont(base_, bold));
        const int wrap = layout.wraps ? Qt::TextWordWrap | Qt::TextWrapAnywhere : Qt::TextSingleLine;
        qreal x = 0;
        for (qsizetype c = 0; c < table.columns.size(); ++c) {
            const qreal w = layout.widths.at(c);
            const QRectF cell(x, y, w, item.height);
            // The fill goes down before the text and the grid line, which it would otherwise
            // cover.
            if (item.kind == Item::head)
                p.fillRect(cell, headerFill);
            const bool numeric = table.columns.at(c).kind != ColKind::text;
            QString text;
            if (item.kind == Item::head)
                text = table.columns.at(c).title;
            else
                text = cellText(table,
                    item.kind == Item::sum ? *table.total : table.rows.at(item.row), c);
            // Set again for each cell, because the grid pen of the previous cell is still active.
            p.setPen(Qt::black);
            p.drawText(cell.adjusted(cellPadX, cellPadY, -cellPadX, -cellPadY),
                (numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | wrap, text);
            QPen grid(gridColour);
            grid.setWidthF(0.3);
            p.setPen(grid);
            p.setBrush(Qt::NoBrush);
            p.drawRect(cell);
            x += w;
        }
    }

    const QList<ReportTable> &tables_;
    const ReportHeader &header_;
    QPdfWriter &writer_;
    bool landscape_ = false;
    qreal base_ = 8.5;
    qreal width_ = 0;
    qreal height_ = 0;
    QFont shopFont_, subFont_, closingFont_, pageFont_;
    qreal headerHeight_ = 0;
    qsizetype flowCount_ = 0; // the items laid out in order; those after it are repeated ones
    qreal footerHeight_ = 0;
    qreal bodyBottom_ = 0;
    QList<Item> items_;
    QList<TableLayout> layouts_;
    QList<QList<Placed>> pages_;
};

} // namespace

QByteArray buildReportsPdf(const QList<ReportTable> &tables, const ReportHeader &header)
{
    reportFontFamily(); // fails before anything is written when the faces are missing
    QByteArray bytes;
    {
        // The inner block destroys the writer and then the buffer before the return, so nothing
        // still points at `bytes` when it is handed back.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(header.reportTitle + u" – "_s + header.shopName);
        writer.setCreator(u"Korvane"_s);
        ReportPdf(tables, header, writer).write();
    }
    return bytes;
}
