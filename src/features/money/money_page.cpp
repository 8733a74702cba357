/*
 * Shows the vouchers of a date range with their totals, the balance of each money source, and the
 * dialogs that create or open a voucher. The constructor builds the widgets first and then starts
 * three live queries, whose changed signals lead to showEntries or showBalances. A new range
 * replaces the entries query through watchRange, while the kind and source chips only filter rows
 * already read. The builders put the figure cards into cards_ by key, and the show methods find
 * them again by the same keys.
 */
#include "features/money/money_page.h"

#include "services/app_services.h"
#include "ui/page_scaffold.h"
#include "services/store_graph.h"
#include "services/router.h"
#include "services/paths.h"
#include "ui/theme.h"
#include "data/db/app_database.h"
#include "domain/date_texts.h"
#include "domain/money.h"
#include "features/money/money_cards.h"
#include "features/money/money_entry_detail.h"
#include "features/money/money_entry_dialog.h"
#include "features/money/money_icons.h"
#include "features/money/money_texts.h"
#include "ui/async_body.h"
#include "ui/filter_chips.h"
#include "ui/flow_layout.h"
#include "ui/modal_windows.h"
#include "ui/range_bar.h"
#include "ui/jobs.h"
#include "ui/style_roles.h"
#include "ui/wrapped_label.h"
#include "ui/row_list.h"

#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Lowercases the source label because it follows other words here: a label "Tiền mặt" would give
// "Số dư tiền mặt".
QString balanceLabel(MoneySource source)
{
    return QStringLiteral("Số dư ") + moneySourceLabel(source).toLower();
}

} // namespace

MoneyPage::MoneyPage(AppServices &services, Router &router, QWidget *parent)
    : QWidget(parent)
    , services_(services)
    , router_(router)
    , database_(services.database())
    , store_(reachStore(this, [&services] { return services.stores()->money(); }))
    , range_(DateSelection::preset(RangePreset::thisMonth, services.clock()()))
{
    setObjectName(QStringLiteral("moneyPage"));
    auto *scaffold = PageScaffold::filling(this, QStringLiteral("Thu chi"), &router);

    QVBoxLayout *column = nullptr;
    QWidget *scroll = centredColumn(QWIDGETSIZE_MAX, 16, &column);
    column->setSpacing(12);
    rangeBar_ = new RangeBar(range_, nullptr, services.clock());
    connect(rangeBar_, &RangeBar::selectionChanged, this, &MoneyPage::setRange);
    column->addWidget(rangeBar_);
    column->addWidget(buildBalances());
    column->addWidget(buildActions());
    column->addWidget(buildSources());
    column->addWidget(buildEntries());
    column->addStretch(1);
    scaffold->setBody(scroll);

    // This check has to follow the builders, since body_ is created in buildEntries. Returning
    // here leaves all three queries null, a state that watchRange, showEntries, showBalances and
    // isSettled each test for.
    if (!database_ || !store_) {
        body_->showError(QStringLiteral("Dữ liệu chưa sẵn sàng."));
        return;
    }
    // The query lambdas capture this copy, so they share ownership of the store and do not reach
    // it through the page.
    const auto store = store_;
    categories_ = std::make_unique<LiveQuery<QList<MoneyCategory>>>(*database_,
        QStringList {QStringLiteral("money_categories")},
        [store] { return store->categories(std::nullopt, true); });
    // A change of categories redraws the entries because the row titles take their names from this
    // query.
    connect(categories_.get(), &LiveQueryBase::changed, this, &MoneyPage::showEntries);
    // The balances take no dates, so this query stays in place when the range changes. Its value
    // is an optional in itself: an empty one means that no opening balance has been declared.
    balances_ = std::make_unique<LiveQuery<std::optional<MoneyBalances>>>(*database_,
        QStringList {QStringLiteral("orders"), QStringLiteral("money_entries"),
            QStringLiteral("app_settings")},
        [store] { return store->currentBalances(); });
    connect(balances_.get(), &LiveQueryBase::changed, this, &MoneyPage::showBalances);
    watchRange();
}

MoneyPage::~MoneyPage() = default;

QWidget *MoneyPage::buildBalances()
{
    // The stack has three pages: the empty one at index 0, the prompt to declare opening balances,
    // and the balance cards. showBalances chooses between them and relies on the empty page being
    // at index 0.
    balanceArea_ = new QStackedWidget;
    balanceArea_->addWidget(new QWidget); // nothing while loading or after a failure

    notStarted_ = new QFrame;
    notStarted_->setObjectName(QStringLiteral("moneyNotStarted"));
    styleAsCard(static_cast<QFrame *>(notStarted_));
    auto *row = new QHBoxLayout(notStarted_);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(16);
    auto *icon = new QLabel;
    icon->setPixmap(moneyIconPixmap(MoneyIcon::info, 24, QColor(scheme::primary)));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(wrappedLabel(QStringLiteral("Chưa khai số dư đầu kỳ"), TextRole::titleMedium));
    texts->addWidget(wrappedLabel(
        QStringLiteral("Khai ở Cài đặt → Danh mục thu chi để thấy số dư tiền mặt, ngân hàng, ví."),
        TextRole::bodySmall));
    row->addLayout(texts, 1);
    declare_ = new QPushButton(QStringLiteral("Khai ngay"));
    declare_->setAutoDefault(false);
    setButtonVariant(declare_, ButtonVariant::text);
    connect(declare_, &QPushButton::clicked, this,
        [this] { router_.push(paths::moneyCategories); });
    row->addWidget(declare_, 0, Qt::AlignVCenter);
    balanceArea_->addWidget(notStarted_);

    balanceCards_ = new QWidget;
    auto *flow = new FlowLayout(balanceCards_, 12);
    flow->setContentsMargins(0, 0, 0, 0);
    for (MoneySource source : {MoneySource::cash, MoneySource::bank, MoneySource::ewallet}) {
        // showBalances builds the same key and uses the card it finds without a null test, so the
        // prefix and the list of sources must match in both places.
        const QString key = QStringLiteral("balance-") + moneySourceCode(source);
        auto *card = new MoneyKpiCard(key, balanceLabel(source));
        cards_.insert(key, card);
        flow->addWidget(card);
    }
    balanceArea_->addWidget(balanceCards_);
    // The area is as tall as the page it shows.
    connect(balanceArea_, &QStackedWidget::currentChanged, balanceArea_, [this] {
        // A stacked layout normally takes the size of its largest page. Pages with an Ignored
        // policy do not count towards that size, so only the current one sets the height: a tall
        // row of cards leaves no gap below the shorter prompt.
        for (int i = 0; i < balanceArea_->count(); ++i)
            balanceArea_->widget(i)->setSizePolicy(QSizePolicy::Preferred,
                balanceArea_->widget(i) == balanceArea_->currentWidget() ? QSizePolicy::Preferred
                                                                         : QSizePolicy::Ignored);
        balanceArea_->adjustSize();
    });
    // Index 0 is already current, and setting it again would emit nothing. Going to 1 and back
    // makes the handler above run, so the size policies are right before the first result arrives.
    balanceArea_->setCurrentIndex(1);
    balanceArea_->setCurrentIndex(0);
    return balanceArea_;
}

QWidget *MoneyPage::buildActions()
{
    auto *actions = new QWidget;
    auto *flow = new FlowLayout(actions, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    newExpense_ = new QPushButton(QStringLiteral("Lập phiếu chi"));
    newExpense_->setIcon(moneyIcon(MoneyIcon::minusCircle, QColor(scheme::onPrimary)));
    setButtonVariant(newExpense_, ButtonVariant::filled);
    newIncome_ = new QPushButton(QStringLiteral("Lập phiếu thu"));
    newIncome_->setIcon(moneyIcon(MoneyIcon::plusCircle, QColor(scheme::primary)));
    setButtonVariant(newIncome_, ButtonVariant::outlined);
    for (QPushButton *button : {newExpense_, newIncome_}) {
        button->setAutoDefault(false);
        flow->addWidget(button);
    }
    connect(newExpense_, &QPushButton::clicked, this, [this] { create(MoneyKind::expense); });
    connect(newIncome_, &QPushButton::clicked, this, [this] { create(MoneyKind::income); });
    // The buttons and the filter chips share one flow, so an empty item is what sets the two
    // groups apart.
    auto *gap = new QWidget;
    gap->setFixedWidth(8);
    flow->addWidget(gap);

    // The chip callback goes through setKindFilter, the same path a caller in code takes, so the
    // checked chip and filter_ are set together. No value stands for the "Tất cả" chip.
    kindChips_ = new FilterChips<MoneyKind>(this, flow, QStringLiteral("Tất cả"),
        {
            {MoneyKind::income, QStringLiteral("Chỉ thu")},
            {MoneyKind::expense, QStringLiteral("Chỉ chi")},
        },
        [this](std::optional<MoneyKind> kind) { setKindFilter(kind); });
    return actions;
}

QWidget *MoneyPage::buildSources()
{
    auto *sources = new QWidget;
    auto *flow = new FlowLayout(sources, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    QList<std::pair<MoneySource, QString>> labels;
    for (MoneySource source : {MoneySource::cash, MoneySource::bank, MoneySource::ewallet})
        labels.append({source, moneySourceLabel(source)});
    sourceChips_ = new FilterChips<MoneySource>(this, flow, QStringLiteral("Mọi nguồn tiền"),
        labels, [this](std::optional<MoneySource> source) { setSourceFilter(source); });
    return sources;
}

QWidget *MoneyPage::buildEntries()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *totals = new QWidget;
    auto *flow = new FlowLayout(totals, 12);
    flow->setContentsMargins(0, 0, 0, 0);
    // showEntries looks these three keys up and uses the cards without a null test, so a key
    // renamed here must be renamed there too.
    const std::pair<QString, QString> kpis[] = {
        {QStringLiteral("money-income"), QStringLiteral("Tổng thu")},
        {QStringLiteral("money-expense"), QStringLiteral("Tổng chi")},
        {QStringLiteral("money-net"), QStringLiteral("Thu − chi")},
    };
    for (const auto &[key, label] : kpis) {
        auto *card = new MoneyKpiCard(key, label);
        cards_.insert(key, card);
        flow->addWidget(card);
    }
    column->addWidget(totals);

    empty_ = new QLabel(QStringLiteral("Chưa có phiếu thu chi trong khoảng này."));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    empty_->setMargin(24);
    column->addWidget(empty_);

    model_ = new MoneyEntriesModel(this);
    // As tall as its rows, so the page around it does the scrolling.
    list_ = new FullHeightList;
    list_->setObjectName(QStringLiteral("moneyList"));
    list_->setModel(model_);
    // A view does not take ownership of its delegate; the parent given here is what deletes it.
    list_->setItemDelegate(new MoneyEntryDelegate(list_));
    // Qt may then measure one row and use its size for the rest, so the delegate must give every
    // row the same height.
    list_->setUniformItemSizes(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setMouseTracking(true);
    list_->setCursor(Qt::PointingHandCursor);
    setSurfaceRole(list_, SurfaceRole::bareList);
    // Rows are opened by voucher id, not by position, so open can look the voucher up in whatever
    // rows the model holds at that time. Mouse and keyboard take the same path.
    connect(list_, &QListView::clicked, this, [this](const QModelIndex &index) {
        open(index.data(MoneyEntriesModel::idRole).toLongLong());
    });
    openRowsByKeyboard(list_, [this](const QModelIndex &index) {
        open(index.data(MoneyEntriesModel::idRole).toLongLong());
    });
    column->addWidget(list_);

    auto *footer = wrappedLabel(
        QStringLiteral("Sổ thu chi nội bộ. Tiền bán hàng không nằm ở đây mà có trong Báo cáo → "
                       "Thu chi. Không phải báo cáo tài chính hay tờ khai thuế."),
        TextRole::bodySmall);
    column->addWidget(footer);

    body_ = new AsyncBody;
    // The content is handed over before the loading state is shown, because showEntries later
    // passes body_->content() back to bring it into view.
    body_->showContent(content);
    body_->showLoading();
    return body_;
}

// Returns null for an unknown key and also for a card that is hidden, such as a balance card while
// another page of the stack is current. isVisibleTo(this) ignores whether the page itself is on
// screen.
MoneyKpiCard *MoneyPage::card(const QString &key) const
{
    MoneyKpiCard *found = cards_.value(key);
    return found && found->isVisibleTo(this) ? found : nullptr;
}

QAbstractButton *MoneyPage::kindChip(std::optional<MoneyKind> kind) const
{
    return kindChips_->chip(kind);
}

QAbstractButton *MoneyPage::sourceChip(std::optional<MoneySource> source) const
{
    return sourceChips_->chip(source);
}

// True once none of the three queries is loading. Errors are not looked at, and without a database
// or store it stays false because the queries are never created.
bool MoneyPage::isSettled() const
{
    return entries_ && !entries_->isLoading() && balances_ && !balances_->isLoading()
        && categories_ && !categories_->isLoading();
}

void MoneyPage::setRange(const DateSelection &range)
{
    range_ = range;
    rangeBar_->setSelection(range);
    watchRange();
}

void MoneyPage::setKindFilter(std::optional<MoneyKind> kind)
{
    filter_.kind = kind;
    kindChips_->check(kind);
    showEntries();
}

void MoneyPage::setSourceFilter(std::optional<MoneySource> source)
{
    filter_.source = source;
    sourceChips_->check(source);
    showEntries();
}

// Assigning the new query destroys the previous one together with its connection, so a late result
// for the old range cannot reach showEntries. The dates are captured by value, which ties the
// query to the range it was created for.
void MoneyPage::watchRange()
{
    if (!database_ || !store_)
        return;
    body_->showLoading();
    const auto store = store_;
    entries_ = std::make_unique<LiveQuery<QList<MoneyEntry>>>(*database_,
        QStringList {QStringLiteral("money_entries")},
        [store, from = range_.from(), to = range_.to()] { return store->list(from, to); });
    connect(entries_.get(), &LiveQueryBase::changed, this, &MoneyPage::showEntries);
}

// Runs after a change of entries, categories or either filter, in any order. When the entries are
// still loading it does nothing, since their own changed signal will call it again.
void MoneyPage::showEntries()
{
    if (!entries_ || entries_->isLoading())
        return;
    if (entries_->error()) {
        body_->showError(errorTextOf(entries_->error()));
        return;
    }
    // While the names load, or when they failed, every title reads "—".
    QHash<qint64, QString> names;
    if (categories_ && categories_->value()) {
        for (const MoneyCategory &c : *categories_->value())
            names.insert(c.id, c.name);
    }
    // Totals are taken from the filtered rows, so the three cards follow the chips as well as the
    // range.
    const QList<MoneyEntry> shown = filter_.apply(entries_->value().value_or(QList<MoneyEntry>()));
    const MoneyTotals totals = MoneyTotals::of(shown);
    cards_.value(QStringLiteral("money-income"))->setValue(money(totals.income));
    cards_.value(QStringLiteral("money-expense"))->setValue(money(totals.expense));
    cards_.value(QStringLiteral("money-net"))->setValue(signedMoney(totals.net()));
    model_->setRows(shown, names);
    empty_->setVisible(shown.isEmpty());
    list_->setVisible(!shown.isEmpty());
    // Puts the same content back after the loading state or an earlier error replaced it.
    body_->showContent(body_->content());
}

void MoneyPage::showBalances()
{
    // Loading, failure and a missing result all show the empty page, so no outdated balance stays
    // on screen.
    if (!balances_ || balances_->isLoading() || balances_->error() || !balances_->value()) {
        balanceArea_->setCurrentIndex(0);
        return;
    }
    // The outer optional says whether the query has a result, the inner one whether balances
    // exist. An empty inner value is a valid answer and leads to the prompt to declare them.
    const std::optional<MoneyBalances> &balances = *balances_->value();
    if (!balances) {
        balanceArea_->setCurrentWidget(notStarted_);
        return;
    }
    for (MoneySource source : {MoneySource::cash, MoneySource::bank, MoneySource::ewallet})
        cards_.value(QStringLiteral("balance-") + moneySourceCode(source))
            ->setValue(money(balances->of(source)));
    balanceArea_->setCurrentWidget(balanceCards_);
}

// Works in three steps: read the categories of this kind, run the dialog, then store the pictures.
// The categories are read at each click and not taken from categories_, so the dialog starts from
// what is stored at that time.
void MoneyPage::create(MoneyKind kind)
{
    if (!store_)
        return;
    // The page may be destroyed while the job is pending or while the dialog runs its own event
    // loop. The guarded pointer turns null then, so it is tested again after each wait.
    const QPointer<MoneyPage> self(this);
    services_.jobs().db(this, [store = store_, kind] { return store->categories(kind); },
        [self, kind](const QList<MoneyCategory> &categories) {
            if (!self)
                return;
            // Written by the save job on the worker, read here once the dialog closed on it.
            const auto created = std::make_shared<qint64>(0);
            ScopedDialog<MoneyEntryDialog> dialog(self.data(), self->services_.jobs(), kind, categories,
                self->services_.clock()().date(),
                [store = self->store_, kind, created](const MoneyEntryDraft &draft) {
                    *created = store->addEntry(NewMoneyEntry {
                        .kind = kind,
                        .amountVnd = draft.amountVnd,
                        .categoryId = draft.categoryId,
                        .source = draft.source,
                        .date = draft.date,
                        .note = draft.note,
                        .counterparty = draft.counterparty,
                    });
                });
            // A cancelled dialog ends here and stores no picture. After an accepted one the
            // voucher exists and *created holds its id, which the attachments need: with id 41 and
            // two pictures, addAttachment runs for 41 twice, in the order they were added.
            if (!dialog.exec() || !self)
                return;
            // Each picture on its own: a refused one shows why and the next is still tried.
            // Jobs run in the order posted.
            for (const QByteArray &png : dialog->draft().newImages)
                self->services_.jobs().db(self.data(),
                    [store = self->store_, id = *created, png] { store->addAttachment(id, png); });
        });
}

// Looks the voucher up among the rows now in the model; an id that is no longer there opens
// nothing.
void MoneyPage::open(qint64 id)
{
    if (!store_)
        return;
    for (const MoneyEntry &entry : model_->rows()) {
        if (entry.id != id)
            continue;
        ScopedDialog<MoneyEntryDetail> dialog(this, services_.jobs(), store_, services_.clock(),
            entry, model_->categoryName(entry.categoryId));
        // A live update can replace the model's rows while the dialog is open, so the loop must
        // not continue after exec. The list needs no refresh from here, as stored changes come in
        // through the entries query.
        dialog.exec();
        return;
    }
}
