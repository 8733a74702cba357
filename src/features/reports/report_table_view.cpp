#include "features/reports/report_table_view.h"

#include "features/reports/report_table_model.h"
#include "ui/row_list.h"
#include "ui/style_roles.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QAbstractItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace {

constexpr int headerHeight = 40;
constexpr int rowMinHeight = 36;
constexpr int rowMaxHeight = 48;

QLabel *wrappedLabel(const QString &text, TextRole role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    setTextRole(label, role);
    return label;
}

// A table view that asks for the height of all its rows (up to a cap) and can be squeezed
// to a few rows on a small screen, where it then scrolls inside itself.
class ReportGrid : public QTableView
{
public:
    using QTableView::QTableView;

    QSize sizeHint() const override
    {
        const int rows = model() ? std::min(model()->rowCount(), ReportTableView::maxVisibleRows)
                                 : 0;
        return {QTableView::sizeHint().width(), heightFor(rows)};
    }
    QSize minimumSizeHint() const override
    {
        const int rows = model() ? std::min(model()->rowCount(), 3) : 0;
        return {QTableView::minimumSizeHint().width(), heightFor(rows)};
    }

    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override
    {
        QTableView::scrollTo(index, hint);
        scrollPageToRow(this, index);
    }

protected:
    bool event(QEvent *event) override
    {
        const bool handled = QTableView::event(event);
        // When the table first shows, its style and font final by then, and again when the
        // font changes after that. The tables of a tab not yet opened are not fitted: their
        // widths matter to nobody until they show.
        const bool fit = event->type() == QEvent::Show ? !fitted_
                                                         : event->type() == QEvent::FontChange && fitted_;
        if (fit) {
            fitted_ = true;
            fitColumns();
        }
        return handled;
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QTableView::resizeEvent(event);
        spreadColumns();
    }

private:
    // Sets each column to the width of its widest cell among the first rows (as many as Qt's
    // own fitting looks at) and the totals row, or of its header. The widest texts are found
    // by their advance alone, and only those are measured the way the view lays cells out. Done
    // here once: the header's own fitting to contents lays out every one of those cells again
    // at each change of the view's geometry, which for the 36 tables of a range costs a large
    // part of a second.
    void fitColumns()
    {
        const QAbstractItemModel *m = model();
        if (!m)
            return;
        fittedWidths_.clear();
        QHeaderView *header = horizontalHeader();
        const int rows = m->rowCount();
        const int sample = std::min(rows, header->resizeContentsPrecision());
        const QFontMetrics regular(font());
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        for (int c = 0; c < m->columnCount(); ++c) {
            QList<std::pair<int, QModelIndex>> advances;
            int widest = -1;
            const auto measure = [&](int r) {
                const QModelIndex index = m->index(r, c);
                const QString text = m->data(index, Qt::DisplayRole).toString();
                const QVariant font = m->data(index, Qt::FontRole);
                const int width = font.isValid()
                    ? QFontMetrics(font.value<QFont>().resolve(this->font())).horizontalAdvance(text)
                    : regular.horizontalAdvance(text);
                advances.append({width, index});
                widest = std::max(widest, width);
            };
            for (int r = 0; r < sample; ++r)
                measure(r);
            if (rows > sample)
                measure(rows - 1);
            // A laid-out text can be a few pixels wider than its plain advance: every cell
            // close to the widest is measured as laid out.
            constexpr int slack = 6;
            constexpr int mostMeasured = 64;
            int hint = 0;
            int measured = 0;
            for (const auto &[width, index] : std::as_const(advances)) {
                if (width < widest - slack || measured == mostMeasured)
                    continue;
                hint = std::max(hint, itemDelegateForIndex(index)->sizeHint(option, index).width());
                ++measured;
            }
            if (showGrid())
                ++hint;
            fittedWidths_.append(std::clamp(std::max(hint, header->sectionSizeHint(c)),
                header->minimumSectionSize(), header->maximumSectionSize()));
        }
        spreadColumns();
    }

    // Gives the columns their fitted widths, widened in proportion to them when together they
    // are narrower than the view, so the table fills its frame on a wide screen.
    void spreadColumns()
    {
        if (fittedWidths_.isEmpty())
            return;
        QHeaderView *header = horizontalHeader();
        const qint64 fitted = std::accumulate(fittedWidths_.begin(), fittedWidths_.end(), qint64(0));
        const int extra = std::max<int>(0, viewport()->width() - int(fitted));
        int given = 0;
        for (int c = 0; c < fittedWidths_.size(); ++c) {
            // The last column takes what the rounding left, so the columns end at the edge.
            const int share = c + 1 < fittedWidths_.size()
                ? int(extra * fittedWidths_[c] / std::max<qint64>(fitted, 1))
                : extra - given;
            given += share;
            header->resizeSection(c, fittedWidths_[c] + share);
        }
    }

    bool fitted_ = false;
    // The width each column's contents need, once measured.
    QList<int> fittedWidths_;

    int heightFor(int rows) const
    {
        return headerHeight + rows * verticalHeader()->defaultSectionSize() + 2 * frameWidth()
            + horizontalScrollBar()->sizeHint().height();
    }
};

} // namespace

ReportTableView::ReportTableView(ReportTable table, bool showTitle, QWidget *parent)
    : QWidget(parent)
    , model_(new ReportTableModel(this))
{
    model_->setTable(std::move(table));
    const ReportTable &t = model_->table();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 24, 0, 0);
    layout->setSpacing(0);
    if (showTitle) {
        layout->addWidget(wrappedLabel(t.title, TextRole::titleMedium, this));
        layout->addSpacing(8);
    }
    if (t.isEmpty()) {
        empty_ = wrappedLabel(t.emptyText, TextRole::bodyMedium, this);
        layout->addWidget(empty_);
    } else {
        view_ = new ReportGrid(this);
        view_->setObjectName(QStringLiteral("report-") + t.id);
        // The row sizes are set before the rows exist: set afterwards, each call walks every
        // row, which takes seconds for a year of orders.
        QHeaderView *rows = view_->verticalHeader();
        rows->setMinimumSectionSize(rowMinHeight);
        rows->setMaximumSectionSize(rowMaxHeight);
        rows->setDefaultSectionSize(rowMinHeight + 4);
        rows->setSectionResizeMode(QHeaderView::Fixed);
        view_->setModel(model_);
        view_->setSelectionMode(QAbstractItemView::NoSelection);
        view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // A Tab stop: the keys move its current row and bring it into sight, in the table and
        // on the page around it, so every row of a long report reads by keyboard.
        view_->setFocusPolicy(Qt::StrongFocus);
        view_->setWordWrap(false);
        view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        view_->verticalHeader()->hide();
        QHeaderView *header = view_->horizontalHeader();
        header->setFixedHeight(headerHeight);
        header->setHighlightSections(false);
        header->setSectionResizeMode(QHeaderView::Fixed); // fitted by ReportGrid
        header->setStretchLastSection(false);
        view_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        layout->addWidget(view_);
    }
    for (const QString &note : t.notes) {
        layout->addSpacing(4);
        auto *label = wrappedLabel(note, TextRole::bodySmall, this);
        notes_.append(label);
        layout->addWidget(label);
    }
}

const ReportTable &ReportTableView::table() const
{
    return model_->table();
}
