#include "features/reports/report_table_view.h"

#include "features/reports/report_table_model.h"
#include "ui/style_roles.h"

#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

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

private:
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
        view_->setFocusPolicy(Qt::NoFocus);
        view_->setWordWrap(false);
        view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        view_->verticalHeader()->hide();
        QHeaderView *header = view_->horizontalHeader();
        header->setFixedHeight(headerHeight);
        header->setHighlightSections(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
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
