/*
 * Runs a stock count: the user types counted quantities beside the recorded stock, sees the
 * differences and their estimated value, and confirms them as one count. Live ingredient data
 * rebuilds the form around rows that are kept by ingredient id, so typed text outlasts a new read.
 * Confirming copies the typed counts, asks, and writes them in a database job; the fields are
 * emptied only once that succeeded. A second live query fills the tree of confirmed counts, which
 * takes its names and units from the same ingredient data.
 */
#include "features/inventory/stock_count_page.h"

#include "services/app_services.h"
#include "services/router.h"
#include "ui/page_scaffold.h"
#include "ui/theme.h"
#include "data/db/live_query.h"
#include "data/repositories/inventory_repository.h"
#include "domain/date_texts.h"
#include "domain/money.h"
#include "domain/stock_texts.h"
#include "ui/app_icons.h"
#include "features/inventory/inventory_watch.h"
#include "features/settings/limited_text_field.h"
#include "ui/async_body.h"
#include "ui/tab_order.h"
#include "ui/confirm_dialog.h"
#include "ui/quantity_field.h"
#include "ui/notice_host.h"
#include "ui/row_list.h"
#include "ui/style_roles.h"
#include "ui/jobs.h"
#include "ui/wrapped_label.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include <exception>

namespace {


// No value is different from zero: a counted 0 says that nothing is left and takes part in the
// count, whereas no value leaves the ingredient out of it.
std::optional<qint64> countOf(const QuantityField *field)
{
    return field->reading().qty;
}

// Writes the sign in front of the formatted magnitude: 5000 gets a plus, -5000 a minus before the
// same formatted 5000, and zero no sign at all.
QString signedMoney(qint64 value)
{
    if (value == 0)
        return Money(0).format();
    // Taken from the magnitude, which cannot overflow for amounts the store accepts.
    return (value < 0 ? QStringLiteral("-") : QStringLiteral("+")) + Money(value < 0 ? -value : value).format();
}

// The rows of the confirmed counts as the style draws them, with the ring of the row the
// keyboard is on drawn round all its columns.
class CountRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws the cell without its own focus mark, then adds one ring for the whole row. The ring
    // waits for the last column, because cells painted after it would cover part of it.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        QStyleOptionViewItem cell = option;
        cell.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, cell, index);
        const auto *view = qobject_cast<const QTreeView *>(option.widget);
        const QModelIndex first = index.siblingAtColumn(0);
        // Both indexes are brought to column 0 before they are compared, so the row counts as
        // current whichever of its columns holds the keyboard's place.
        if (!view || index.column() != index.model()->columnCount(index.parent()) - 1
            || view->currentIndex().siblingAtColumn(0) != first)
            return;
        QStyleOptionViewItem row = option;
        // The rectangle reaches from the first cell to this one: cells spanning 0 to 700 and 700
        // to 900 give a ring from 0 to 900.
        row.rect = view->visualRect(first).united(option.rect);
        row.state |= QStyle::State_HasFocus;
        paintRowFocus(painter, row);
    }
};

// The list of confirmed counts. Qt redraws only a row's first column as the keyboard's place
// comes, goes or moves; the ring spans all of them, so the list is drawn again whole (it holds
// few rows). It sits below the form in the scrolling page, which follows the keyboard's row.
class CountsView : public QTreeView
{
public:
    using QTreeView::QTreeView;

    // The tree's own scrolling moves the row only within the tree; the second call brings it into
    // view in the page around it.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override
    {
        QTreeView::scrollTo(index, hint);
        scrollPageToRow(this, index);
    }

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        QTreeView::focusInEvent(event);
        viewport()->update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QTreeView::focusOutEvent(event);
        viewport()->update();
    }
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override
    {
        QTreeView::currentChanged(current, previous);
        viewport()->update();
    }
};

} // namespace

// The widgets of one ingredient's line, with the ingredient as it was last listed. A row is made
// once and kept until the page goes, also while its ingredient is not listed, so what was typed is
// still there when it returns.
struct StockCountPage::Row
{
    QWidget *widget = nullptr;
    QLabel *name = nullptr;
    QLabel *stock = nullptr;
    QuantityField *field = nullptr;
    QLabel *difference = nullptr;
    Ingredient ingredient;
};

// Builds the form and the list of confirmed counts, each in an AsyncBody that shows loading until
// its data is there. The live queries are connected last, when the widgets their slots fill exist.
StockCountPage::StockCountPage(AppServices &services, Router &router, QWidget *parent)
    : QWidget(parent)
    , services_(services)
    , watch_(new InventoryWatch(services, this))
    , countBody_(new AsyncBody)
    , rowsLayout_(new QVBoxLayout)
    , form_(new QWidget)
    , empty_(wrappedLabel(QString(), TextRole::bodyMedium))
    , estimate_(wrappedLabel(QString(), TextRole::titleMedium))
    , note_(new LimitedTextField(QStringLiteral("Ghi chú phiên kiểm kê (tùy chọn)"), 200, true))
    , confirm_(new QPushButton(QStringLiteral("Xác nhận kiểm kê")))
    , countsBody_(new AsyncBody)
    , countsModel_(new QStandardItemModel(this))
    , countsView_(new CountsView)
    , noCounts_(wrappedLabel(QStringLiteral("Chưa có phiên kiểm kê."), TextRole::bodyMedium))
{
    setObjectName(QStringLiteral("stockCountPage"));
    auto *scaffold = PageScaffold::filling(this, QStringLiteral("Kiểm kê kho"), &router);
    scaffold_ = scaffold;

    const LabelSet words = services_.labels();
    const QString word = words.ingredientLc();
    QVBoxLayout *column = nullptr;
    QWidget *content = centredColumn(960, 16, &column);
    column->setSpacing(12);
    column->addWidget(wrappedLabel(QStringLiteral("Đếm thực tế từng ") + word
            + QStringLiteral(" và nhập vào ô \"Đếm thực tế\". Để trống ") + word
            + QStringLiteral(" không kiểm. Cột \"Chênh lệch\" = đếm − tồn máy (âm là thiếu hụt)."),
        TextRole::bodyMedium));

    auto *formColumn = new QVBoxLayout(form_);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->setSpacing(12);
    rowsLayout_->setSpacing(8);
    formColumn->addLayout(rowsLayout_);
    estimate_->setObjectName(QStringLiteral("countEstimate"));
    formColumn->addWidget(estimate_);
    formColumn->addWidget(note_);
    confirm_->setObjectName(QStringLiteral("confirmCountButton"));
    confirm_->setIcon(appIcon(AppIcon::checklist, QColor(scheme::onPrimary)));
    confirm_->setAutoDefault(false);
    setButtonVariant(confirm_, ButtonVariant::filled);
    connect(confirm_, &QPushButton::clicked, this, &StockCountPage::confirm);
    // After the note comes the button, which Enter then presses: a deliberate second step.
    connect(note_->edit(), &QLineEdit::returnPressed, this,
        [this] { focusOn(confirm_, Qt::TabFocusReason); });
    auto *confirmRow = new QHBoxLayout;
    confirmRow->addStretch(1);
    confirmRow->addWidget(confirm_);
    formColumn->addLayout(confirmRow);
    auto *section = new QWidget;
    auto *sectionLayout = new QVBoxLayout(section);
    sectionLayout->setContentsMargins(0, 0, 0, 0);
    sectionLayout->addWidget(empty_);
    sectionLayout->addWidget(form_);
    // The section is handed over before the loading state, so later calls can bring it back
    // through content().
    countBody_->showContent(section);
    countBody_->showLoading();
    column->addWidget(countBody_);

    column->addWidget(dividerLine());
    column->addWidget(wrappedLabel(QStringLiteral("Các phiên kiểm kê đã xác nhận"), TextRole::title));
    countsView_->setObjectName(QStringLiteral("countsList"));
    countsView_->setModel(countsModel_);
    countsView_->setHeaderHidden(true);
    countsView_->setRootIsDecorated(true);
    countsView_->setSelectionMode(QAbstractItemView::NoSelection);
    countsView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    countsView_->setFrameShape(QFrame::NoFrame);
    countsView_->setMinimumHeight(240);
    setSurfaceRole(countsView_, SurfaceRole::bareList);
    // The view does not take ownership of a delegate, so it is given as the parent to have the
    // delegate deleted with it.
    countsView_->setItemDelegate(new CountRowDelegate(countsView_));
    // Enter opens a count's lines and closes them again, as the arrows do.
    openRowsByKeyboard(countsView_, [this](const QModelIndex &row) {
        // Only the top rows, the counts themselves, have lines to open; Enter on a line does
        // nothing.
        if (!row.parent().isValid())
            countsView_->setExpanded(row, !countsView_->isExpanded(row));
    });
    auto *counts = new QWidget;
    auto *countsLayout = new QVBoxLayout(counts);
    countsLayout->setContentsMargins(0, 0, 0, 0);
    countsLayout->addWidget(noCounts_);
    countsLayout->addWidget(countsView_);
    countsBody_->showContent(counts);
    countsBody_->showLoading();
    column->addWidget(countsBody_);
    column->addStretch(1);
    scaffold->setBody(content);

    const std::shared_ptr<InventoryRepository> store = watch_->store();
    // Both tables are named, so a write to either runs the query again. Each count is read
    // together with its lines, and the tree never has to fetch them when a row is opened.
    counts_ = std::make_unique<LiveQuery<QList<CountWithLines>>>(*services_.database(),
        QStringList {QStringLiteral("stock_counts"), QStringLiteral("stock_count_lines")}, [store] {
            QList<CountWithLines> out;
            for (const StockCount &count : store->counts())
                out.append({count, store->countLines(count.id)});
            return out;
        });
    connect(counts_.get(), &LiveQueryBase::changed, this, &StockCountPage::showCounts);
    connect(watch_, &InventoryWatch::ingredientsChanged, this, &StockCountPage::showIngredients);
    // The counts store ingredient ids only; their names and units come from the ingredients, so a
    // renamed ingredient or a late first read must redraw them too.
    connect(watch_, &InventoryWatch::ingredientsChanged, this, &StockCountPage::showCounts);
    // Shows whatever state the ingredients are in now; later states arrive through the signal.
    showIngredients();
}

StockCountPage::~StockCountPage()
{
    // Only the structs are deleted here: their widgets belong to the form and are deleted by Qt.
    qDeleteAll(rows_);
}

QuantityField *StockCountPage::countField(qint64 ingredientId) const
{
    // value() gives null for an ingredient that never had a row. One that is hidden now still has
    // its row, and its field is returned.
    const Row *row = rows_.value(ingredientId);
    return row ? row->field : nullptr;
}

QLabel *StockCountPage::differenceLabel(qint64 ingredientId) const
{
    const Row *row = rows_.value(ingredientId);
    return row ? row->difference : nullptr;
}

// Returns the ingredient's row, making it at the first call and afterwards only renewing its
// texts. The field's text is never set here, which is what keeps a half-typed count through a new
// read of the list.
StockCountPage::Row &StockCountPage::rowFor(const Ingredient &ingredient)
{
    // This is a reference to the pointer inside the hash: a new id inserts a null there, and the
    // assignment below stores the new row in the same place.
    Row *&row = rows_[ingredient.id];
    if (!row) {
        row = new Row;
        row->widget = new QWidget(form_);
        row->widget->setObjectName(QStringLiteral("count-") + QString::number(ingredient.id));
        auto *layout = new QHBoxLayout(row->widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(16);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        row->name = new QLabel;
        row->name->setTextFormat(Qt::PlainText);
        row->stock = wrappedLabel(QString(), TextRole::bodySmall);
        texts->addWidget(row->name);
        texts->addWidget(row->stock);
        layout->addLayout(texts, 3);
        row->field = new QuantityField(QStringLiteral("Đếm thực tế"), QString());
        layout->addWidget(row->field, 2);
        row->difference = new QLabel;
        row->difference->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->difference->setMinimumWidth(110);
        QFont bold = row->difference->font();
        bold.setBold(true);
        row->difference->setFont(bold);
        layout->addWidget(row->difference, 1);
        connect(row->field, &QuantityField::textEdited, this, &StockCountPage::refreshEstimate);
        // The id is copied because the connection outlives the ingredient reference passed in.
        const qint64 id = ingredient.id;
        connect(row->field->lineEdit(), &QLineEdit::returnPressed, this,
            [this, id] { focusAfterCount(id); });
    }
    row->ingredient = ingredient;
    row->name->setText(ingredient.name);
    row->stock->setText(
        QStringLiteral("Tồn máy ") + moneyText(ingredient.stockQty) + u' ' + ingredient.unit);
    row->field->setUnit(ingredient.unit);
    return *row;
}

void StockCountPage::focusAfterCount(qint64 ingredientId)
{
    // Counts are typed one after another down the list; the whole count is confirmed only by
    // its button, never by the Enter that ends one line.
    QWidget *next = note_->edit();
    // The loop stops before the last ingredient, which therefore keeps the note as its target.
    // With A, B and C shown, Enter in A goes to B, in B to C, and in C to the note.
    for (qsizetype i = 0; i + 1 < shown_.size(); ++i) {
        if (shown_[i].id == ingredientId) {
            next = rows_.value(shown_[i + 1].id)->field->lineEdit();
            break;
        }
    }
    focusOn(next, Qt::TabFocusReason);
}

// Moves the focus and scrolls the nearest enclosing scroll area until the control can be seen;
// without one it only sets the focus.
void StockCountPage::focusOn(QWidget *control, Qt::FocusReason reason)
{
    control->setFocus(reason);
    for (QWidget *w = control->parentWidget(); w; w = w->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
            scroll->ensureWidgetVisible(control);
            break;
        }
    }
}

// Marks every listed count that cannot be read as one number and returns the first of them in the
// order shown, or null when all are clear.
QuantityField *StockCountPage::explainUnclearCounts()
{
    QuantityField *first = nullptr;
    for (const Ingredient &ingredient : std::as_const(shown_)) {
        QuantityField *field = rows_.value(ingredient.id)->field;
        // explainIfUnclear stands first in the condition so that it runs for every field; behind
        // `!first` it would be skipped once one was found.
        if (field->explainIfUnclear() && !first)
            first = field;
    }
    return first;
}

// Rebuilds the form from the loaded ingredients. The steps depend on their order: rows no longer
// listed are hidden, listed ones are laid out and chained for Tab, then shown, and only then is
// the first one named for the focus. An error or a running read returns early and leaves the
// previous rows and their text as they were.
void StockCountPage::showIngredients()
{
    const LiveQuery<QList<Ingredient>> &ingredients = watch_->ingredients();
    if (ingredients.error()) {
        countBody_->showError(errorTextOf(ingredients.error()));
        return;
    }
    if (ingredients.isLoading()) {
        countBody_->showLoading();
        return;
    }
    shown_ = watch_->activeIngredients();
    // The rows keep what was typed; only their order and stock texts follow the list.
    while (QLayoutItem *item = rowsLayout_->takeAt(0))
        delete item;
    // Only the rows no longer listed are hidden: hiding the one being typed in would throw
    // the cursor out of it.
    QSet<qint64> listed;
    for (const Ingredient &ingredient : std::as_const(shown_))
        listed.insert(ingredient.id);
    // A hidden row keeps its text but is left out of the count, because typedCounts goes through
    // shown_ and not through rows_.
    for (auto it = rows_.cbegin(); it != rows_.cend(); ++it) {
        if (!listed.contains(it.key()))
            it.value()->widget->hide();
    }
    // Tab goes down the counts in the order shown, then to the note, the button and the counts
    // confirmed: rows made after them would otherwise come last, and Tab would go on from the
    // button to the app bar.
    QList<QWidget *> chain;
    for (const Ingredient &ingredient : std::as_const(shown_)) {
        Row &row = rowFor(ingredient);
        // The layout was emptied above without deleting any widget, so adding the rows again in
        // list order is enough to reorder them.
        rowsLayout_->addWidget(row.widget);
        chain << row.field->lineEdit();
    }
    setTabChain(chain << note_->edit() << confirm_ << countsView_);
    for (const Ingredient &ingredient : std::as_const(shown_))
        rows_.value(ingredient.id)->widget->show();
    empty_->setText(QStringLiteral("Chưa có ") + services_.labels().ingredientLc()
        + QStringLiteral(" để kiểm kê."));
    // Exactly one of the hint and the form is visible.
    empty_->setVisible(shown_.isEmpty());
    form_->setVisible(!shown_.isEmpty());
    // The stock may have changed under the typed counts, so the differences are worked out again.
    refreshEstimate();
    // The page opens on the first count, not on the note the rows come after. Named after the
    // rows show: a row still hidden cannot take it, and a new first row would leave a page
    // nobody has touched yet on the old one.
    if (!shown_.isEmpty())
        scaffold_->setFirstFocus(rows_.value(shown_.first().id)->field->lineEdit());
    // Puts the section back in place of a loading or error state shown earlier.
    countBody_->showContent(countBody_->content());
}

// The listed ingredients that have a readable count, in the order shown, each with its counted
// quantity. The list is a copy, so it stays as it is when the fields or the ingredients change
// later.
QList<std::pair<Ingredient, qint64>> StockCountPage::typedCounts() const
{
    QList<std::pair<Ingredient, qint64>> typed;
    for (const Ingredient &ingredient : shown_) {
        const Row *row = rows_.value(ingredient.id);
        if (const std::optional<qint64> counted = row ? countOf(row->field) : std::nullopt)
            typed.append({row->ingredient, *counted});
    }
    return typed;
}

// Compares every typed count with the recorded stock, writes the difference beside it and sums the
// estimate over the counted ingredients. It runs after each edit, each new ingredient list and the
// emptying of the form, and expects every ingredient in shown_ to have a row.
void StockCountPage::refreshEstimate()
{
    QList<CountedStock> counted;
    for (const Ingredient &ingredient : std::as_const(shown_)) {
        Row *row = rows_.value(ingredient.id);
        const std::optional<qint64> value = countOf(row->field);
        QLabel *label = row->difference;
        // Without a count there is no difference: the label is emptied, and the ingredient stays
        // out of the estimate instead of counting as zero stock.
        if (!value) {
            label->clear();
            continue;
        }
        // Counted minus recorded: a stock of 500 counted as 480 gives -20, marked "under"; 520
        // gives 20, marked "over"; 500 shows as matching.
        const qint64 diff = *value - ingredient.stockQty;
        counted.append({ingredient.stockQty, ingredient.stockValueVnd, *value});
        if (diff == 0) {
            label->setText(QStringLiteral("Khớp"));
            // The empty value takes back an "over" or "under" left from an earlier text of the
            // same field.
            setStyleProperty(label, "countDifference", QString());
        } else {
            // Only the plus is added here, as the difference is passed on with its own sign.
            label->setText((diff > 0 ? QStringLiteral("+") : QString()) + qtyText(diff, ingredient.unit));
            setStyleProperty(label, "countDifference",
                diff > 0 ? QStringLiteral("over") : QStringLiteral("under"));
        }
    }
    estimate_->setText(
        QStringLiteral("Giá trị chênh lệch ước tính: ") + signedMoney(countEstimateVnd(counted)));
}

// Names how many ingredients were counted and how many of them differ. Counts of 480, 300 and 0
// against stocks of 500, 300 and 10 give 3 counted and 2 differing. With nothing counted the
// question is empty.
QString StockCountPage::confirmQuestion() const
{
    const QList<std::pair<Ingredient, qint64>> typed = typedCounts();
    if (typed.isEmpty())
        return {};
    qsizetype differing = 0;
    for (const auto &[ingredient, counted] : typed)
        differing += counted != ingredient.stockQty ? 1 : 0;
    const QString word = services_.labels().ingredientLc();
    return QStringLiteral("Xác nhận kiểm kê ") + QString::number(typed.size()) + u' ' + word
        + QStringLiteral("? ") + QString::number(differing) + u' ' + word
        + QStringLiteral(" lệch sẽ được điều chỉnh tồn kho theo số đếm. Không hoàn tác được (chỉ "
                         "đảo từng phiếu).");
}

// Goes from the typed text to a stored count in fixed steps: refuse unclear numbers, require at
// least one count, ask, then write in a database job. Each of the first three can end it with all
// input still in place.
void StockCountPage::confirm()
{
    // One confirmation at a time: a second call while the job runs would store the same counts
    // twice.
    if (busy_)
        return;
    // A count that reads as more than one number is never left out of the count unseen (nor
    // emptied with the others after it): it is written again first.
    if (QuantityField *unclear = explainUnclearCounts()) {
        focusOn(unclear, Qt::OtherFocusReason);
        return;
    }
    const QList<std::pair<Ingredient, qint64>> typed = typedCounts();
    if (typed.isEmpty()) {
        showNotice(this, QStringLiteral("Hãy nhập số đếm cho ít nhất một ")
                + services_.labels().ingredientLc() + u'.');
        return;
    }
    if (!confirmDialog(
            this, Yes::actsOnTheWarning, confirmQuestion(), QStringLiteral("Xác nhận")))
        return;
    QList<CountInput> lines;
    // Only the id and the counted quantity are sent, not the stock this page showed. They come
    // from the copy taken before the question, so a new read of the list while the dialog is open
    // does not change them.
    for (const auto &[ingredient, counted] : typed)
        lines.append({ingredient.id, counted});
    busy_ = true;
    confirm_->setEnabled(false);
    // Both outcomes of the job call this; without it the page would stay locked after the first
    // confirmation.
    const auto idle = [this] {
        busy_ = false;
        confirm_->setEnabled(true);
    };
    // The job holds its own copies of the store, the lines and the note, so it reads no widget
    // from the database worker.
    services_.jobs().db(
        this,
        [store = watch_->store(), lines, note = note_->text()] {
            return store->confirmCount(lines, note);
        },
        [this, idle](qint64 id) {
            idle();
            // All rows are emptied, also hidden ones, since hasUnsavedChanges looks at every row
            // and would otherwise still ask on leaving.
            for (Row *row : std::as_const(rows_))
                row->field->setText(QString());
            note_->setText(QString());
            // The fields are empty now, which clears the difference labels and brings the estimate
            // back to zero.
            refreshEstimate();
            showNotice(this, QStringLiteral("Đã xác nhận kiểm kê #") + QString::number(id) + u'.');
        },
        [idle](std::exception_ptr failure) {
            // Unlocks the page before the rethrow, after which nothing here runs any more. The
            // fields are not touched, so the counts can be confirmed again.
            idle();
            std::rethrow_exception(failure);
        });
}

// Looks at the raw text rather than at the number read from it, so an unclear count or a note
// alone also makes the page ask before it is left. Text of blanks only does not.
bool StockCountPage::hasUnsavedChanges() const
{
    // While the job runs the counts are already on their way to the store, so leaving drops
    // nothing that needs a question.
    if (busy_)
        return false;
    for (const Row *row : rows_) {
        if (!row->field->text().trimmed().isEmpty())
            return true;
    }
    return !note_->text().trimmed().isEmpty();
}

bool StockCountPage::mayLeave()
{
    // The question is asked only when there is something to lose; otherwise the page may be left
    // at once.
    return !hasUnsavedChanges()
        || confirmDiscard(this,
            QStringLiteral("Các số đếm vừa nhập chưa được xác nhận. Rời trang và bỏ các số này?"));
}

// Rebuilds the tree from nothing at each change of the counts or the ingredients: one top row per
// count and its lines as children. Counts that were open are closed again by this.
void StockCountPage::showCounts()
{
    if (counts_->error()) {
        countsBody_->showError(errorTextOf(counts_->error()));
        return;
    }
    if (counts_->isLoading()) {
        countsBody_->showLoading();
        return;
    }
    QHash<qint64, Ingredient> byId;
    // The full list is used, hidden ingredients included, so that older counts still show the
    // names of ingredients since deactivated.
    for (const Ingredient &row : watch_->ingredientList())
        byId.insert(row.id, row);
    const LabelSet words = services_.labels();
    countsModel_->clear();
    // clear() removed the columns as well, so they are set again before the rows and the header
    // settings that need them.
    countsModel_->setColumnCount(2);
    const QList<CountWithLines> counts = counts_->value().value_or(QList<CountWithLines>());
    for (const CountWithLines &entry : counts) {
        const StockCount &c = entry.count;
        const QDateTime at = c.countedAt.toLocalTime();
        QString subtitle = c.createdByName.value_or(QStringLiteral("—"));
        if (c.note)
            subtitle += QStringLiteral(" · ") + *c.note;
        auto *tile = new QStandardItem(QStringLiteral("Kiểm kê #") + QString::number(c.id)
            + QStringLiteral(" · ") + dmy(at) + u' ' + hm(at) + u'\n' + subtitle);
        for (const StockCountLine &line : entry.lines) {
            const auto ingredient = byId.constFind(line.ingredientId);
            // An id that is not in the loaded list, such as while the ingredients are still being
            // read, shows as the ingredient word with "#" and its id, and without a unit.
            const bool known = ingredient != byId.cend();
            const QString unit = known ? ingredient->unit : QString();
            const QString name = known ? ingredient->name
                                       : words.ingredient() + QStringLiteral(" #")
                    + QString::number(line.ingredientId);
            auto *lineItem = new QStandardItem(name + QStringLiteral("\nMáy ")
                + moneyText(line.systemQty) + u' ' + unit + QStringLiteral(" → đếm ")
                + moneyText(line.countedQty) + u' ' + unit);
            // The quantity and the value get their signs separately: a diffQty of 20 with a
            // diffValueVnd of 4000 has a plus before each. A negative value is written as a minus
            // and its magnitude, and a line without a difference shows no value.
            const QString trailing = line.diffQty == 0
                ? QStringLiteral("Khớp")
                : (line.diffQty > 0 ? QStringLiteral("+") : QString()) + moneyText(line.diffQty)
                    + u' ' + unit + QStringLiteral(" · ")
                    + (line.diffValueVnd < 0 ? QStringLiteral("-") : QStringLiteral("+"))
                    + Money(line.diffValueVnd < 0 ? -line.diffValueVnd : line.diffValueVnd).format();
            auto *trailingItem = new QStandardItem(trailing);
            trailingItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The line and its difference form one child row, so the difference stands in the
            // second column of the tree.
            tile->appendRow({lineItem, trailingItem});
        }
        countsModel_->appendRow({tile, new QStandardItem()});
    }
    countsView_->header()->setStretchLastSection(false);
    // A section must exist before its resize mode can be set, and clear() dropped both, so this is
    // repeated after each rebuild. The texts take the width that the differences leave.
    countsView_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    countsView_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    noCounts_->setVisible(counts.isEmpty());
    countsView_->setVisible(!counts.isEmpty());
    countsBody_->showContent(countsBody_->content());
}
