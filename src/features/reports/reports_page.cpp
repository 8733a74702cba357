/*
 * Builds the reports screen and runs its exports. The constructor lays out the tabs, the range bar
 * and one page per tab, then calls load(), which starts two separate database reads for the chosen
 * range: the summary with its daily revenue, and the report groups. Each result is kept in data_
 * or groups_ and turned into widgets on arrival, so changing the daily view or the revenue period
 * rebuilds widgets from memory. A change of range goes through load() again, and a generation
 * counter discards answers to earlier ranges. Exports take the current range and hand their
 * reading, building and saving to the shared file-save service, which reports progress back to the
 * page.
 */
#include "features/reports/reports_page.h"

#include <QFileInfo>

#include "services/app_services.h"
#include "services/router.h"
#include "services/store_graph.h"
#include "data/export/export_service.h"
#include "data/export/revenue_book_xlsx.h"
#include "domain/date_texts.h"
#include "domain/money.h"
#include "domain/permission.h"
#include "features/reports/report_table_view.h"
#include "features/reports/revenue_book_dialog.h"
#include "features/reports/revenue_chart.h"
#include "ui/chip.h"
#include "ui/app_icons.h"
#include "ui/async_body.h"
#include "ui/busy_indicator.h"
#include "data/files/atomic_file_writer.h"
#include "ui/file_dialogs.h"
#include "ui/flow_layout.h"
#include "ui/notice_host.h"
#include "ui/outcome_notice.h"
#include "ui/page_scaffold.h"
#include "ui/range_bar.h"
#include "ui/jobs.h"
#include "ui/style_roles.h"
#include "ui/theme.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The tab count ties several lists together by position: the titles in updateTabTitles(),
// groupIds(), groupBodies_ and the stacked pages. Each of them is read by tab index, so a new tab
// needs an entry at the same place in all of them.
constexpr int kTabs = 5;

// Tells the reader that the figures count paid orders by the day the order was created, and that
// they are internal figures, not an invoice or a tax report. It stands below the daily view.
const QString footnote = u"Chỉ tính đơn đã thanh toán, theo ngày tạo đơn. Số liệu quản lý nội bộ, "
                         u"không phải hóa đơn hay báo cáo thuế."_s;

// Plain text format keeps Qt from reading a text that looks like markup as rich text, so
// characters such as "<" show as typed. The label has no parent yet; the layout it is added to
// gives it one.
QLabel *plain(const QString &text, TextRole role)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    setTextRole(label, role);
    return label;
}

// Both the card and its value label can be found by object name: the key "kpi-revenue" names the
// card and "kpi-revenue-value" the label that holds the figure.
QFrame *kpiCard(const QString &key, const QString &label, const QString &value)
{
    auto *card = new QFrame;
    card->setObjectName(key);
    setSurfaceRole(card, SurfaceRole::card);
    card->setFixedWidth(220);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(4);
    column->addWidget(plain(label, TextRole::bodyMedium));
    QLabel *valueLabel = plain(value, TextRole::title);
    valueLabel->setObjectName(key + u"-value"_s);
    column->addWidget(valueLabel);
    return card;
}

// These words are part of identifiers, not display text: showPeriodTable() looks up "revenue_" +
// name, so week leads to the table "revenue_week", and the period buttons are named "period-week"
// and so on. Changing a word here breaks that lookup unless the table ids change too.
QString periodName(Granularity g)
{
    switch (g) {
    case Granularity::day:
        return u"day"_s;
    case Granularity::week:
        return u"week"_s;
    case Granularity::month:
        return u"month"_s;
    case Granularity::year:
        return u"year"_s;
    }
    return u"day"_s;
}

// The buttons are appended in this order and later fetched by int(granularity), so the order here
// must match the numeric values of the enum, starting at 0.
constexpr Granularity kPeriods[] = {
    Granularity::day, Granularity::week, Granularity::month, Granularity::year};

QString periodLabel(Granularity g)
{
    switch (g) {
    case Granularity::day:
        return u"Ngày"_s;
    case Granularity::week:
        return u"Tuần"_s;
    case Granularity::month:
        return u"Tháng"_s;
    case Granularity::year:
        return u"Năm"_s;
    }
    return {};
}

QAbstractButton *chip(const QString &text, const QString &name)
{
    auto *button = new Chip(text, Chip::Kind::choice);
    button->setObjectName(name);
    return button;
}

// A scrolling column with 16 points of padding, the body of one tab.
QScrollArea *tabScroll(QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // No Tab stop that shows nothing: the tab's controls take the focus, the area follows.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(content);
    return scroll;
}

// The daily revenue as a table of its own: date, order count, revenue.
ReportTable dailyTableOf(const QList<DailyRevenue> &days)
{
    ReportTable t;
    t.id = u"daily"_s;
    t.title = u"Doanh thu theo ngày"_s;
    t.columns = {{u"Ngày"_s, ColKind::text}, {u"Số đơn"_s, ColKind::count},
        {u"Doanh thu"_s, ColKind::money}};
    for (const DailyRevenue &day : days)
        t.rows.append({dmy(QDate::fromString(day.date, u"yyyy-MM-dd"_s)), day.orderCount,
            day.revenueVnd});
    return t;
}

} // namespace

// One id per tab, in tab order. The ids name the group bodies and also tell the export service
// which group to write, so the entry at index 1, "menu", must belong to the second tab.
QStringList ReportsPage::groupIds()
{
    return {u"sales"_s, u"menu"_s, u"operations"_s, u"money"_s, u"inventory"_s};
}

// The order of the steps matters: tabs_ must exist before updateTabTitles(), and the calls to
// buildTabPage() create overview_ and groupBodies_, which load() uses straight away, so load()
// comes last. The clock is called once here to work out the first range and is also passed on to
// the range bar.
ReportsPage::ReportsPage(AppServices &services, Router &router, QWidget *parent)
    : QWidget(parent)
    , services_(services)
    , router_(router)
    , range_(DateSelection::preset(RangePreset::last7, services.clock()()))
{
    setObjectName(u"reportsPage"_s);
    auto *scaffold = PageScaffold::filling(this, u"Báo cáo"_s, &router);

    exportButton_ = new QToolButton;
    exportButton_->setObjectName(u"reportsExport"_s);
    exportButton_->setIcon(appIcon(AppIcon::download, QColor(scheme::onSurface)));
    exportButton_->setIconSize(QSize(24, 24));
    exportButton_->setMinimumSize(44, 44);
    exportButton_->setToolTip(u"Xuất báo cáo"_s);
    exportButton_->setAccessibleName(u"Xuất báo cáo"_s);
    connect(exportButton_, &QToolButton::clicked, this, &ReportsPage::openExportMenu);
    scaffold->addAction(exportButton_);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    tabs_ = new QTabBar;
    tabs_->setObjectName(u"reportsTabs"_s);
    tabs_->setUsesScrollButtons(true);
    tabs_->setExpanding(false);
    tabs_->setDrawBase(true);
    // The tabs start without text so that updateTabTitles() can serve both the first fill and
    // later label changes; it sets texts on existing tabs and adds none.
    for (int i = 0; i < kTabs; ++i)
        tabs_->addTab(QString());
    updateTabTitles();
    column->addWidget(tabs_);

    auto *bar = new QWidget;
    auto *barRow = new QVBoxLayout(bar);
    barRow->setContentsMargins(16, 8, 16, 0);
    rangeBar_ = new RangeBar(range_, nullptr, services.clock());
    connect(rangeBar_, &RangeBar::selectionChanged, this, &ReportsPage::setRange);
    barRow->addWidget(rangeBar_);
    busyRow_ = new QWidget;
    auto *busy = new QHBoxLayout(busyRow_);
    busy->setContentsMargins(0, 4, 0, 0);
    auto *spinner = new BusyIndicator;
    spinner->setFixedSize(24, 24);
    busy->addWidget(spinner);
    busyLabel_ = plain(QString(), TextRole::bodyMedium);
    busyLabel_->setObjectName(u"reportsBusy"_s);
    busy->addWidget(busyLabel_, 1);
    busyRow_->hide();
    barRow->addWidget(busyRow_);
    column->addWidget(bar);

    pages_ = new QStackedWidget;
    for (int i = 0; i < kTabs; ++i)
        pages_->addWidget(buildTabPage(i));
    column->addWidget(pages_, 1);
    // Both sides already stand at index 0 here, since the first tab and the first page become
    // current when they are added. From now on the pages follow the tab bar.
    connect(tabs_, &QTabBar::currentChanged, pages_, &QStackedWidget::setCurrentIndex);
    scaffold->setBody(body);

    connect(&services_, &AppServices::labelsChanged, this, &ReportsPage::updateTabTitles);
    load();
}

ReportsPage::~ReportsPage() = default;

// Must be called for tabs 0, 1, 2 … in turn, because the body's place in groupBodies_ is its tab
// number. The first tab also gets the overview above its tables, and the closing stretch keeps
// short content at the top.
QWidget *ReportsPage::buildTabPage(int tab)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    if (tab == 0) {
        overview_ = new AsyncBody;
        overview_->setObjectName(u"reportsOverview"_s);
        column->addWidget(overview_);
        column->addSpacing(24);
    }
    auto *groups = new AsyncBody;
    groups->setObjectName(u"reportsGroup-"_s + groupIds().at(tab));
    groupBodies_.append(groups);
    column->addWidget(groups);
    column->addStretch(1);
    return tabScroll(content);
}

// The second and third titles come from the shop's own labels, the rest are fixed. It runs again
// whenever the labels change, without touching the pages or the data.
void ReportsPage::updateTabTitles()
{
    const LabelSet labels = services_.labels();
    const QStringList titles = {u"Bán hàng & Doanh thu"_s, labels.of(LabelKey::reportProductsTab),
        labels.of(LabelKey::reportTablesTab), u"Thu chi"_s, u"Kho"_s};
    // A tab text treats "&" as a shortcut mark; the shop's words show as they are.
    for (int i = 0; i < kTabs; ++i)
        tabs_->setTabText(i, QString(titles.at(i)).replace(u"&"_s, u"&&"_s));
}

int ReportsPage::currentTab() const
{
    return tabs_->currentIndex();
}

void ReportsPage::setCurrentTab(int index)
{
    tabs_->setCurrentIndex(index);
}

// An index outside the tabs gives nullptr instead of failing, which tablesOf() relies on.
AsyncBody *ReportsPage::groupsBody(int tab) const
{
    return groupBodies_.value(tab);
}

// Reached from the range bar and from code alike, so the bar is set to the same selection. range_
// has to be stored before load(), which takes its dates from it. The same range given twice is
// read again.
void ReportsPage::setRange(const DateSelection &range)
{
    range_ = range;
    rangeBar_->setSelection(range);
    load();
}

// Starts over for the current range: old results and pointers into the old content are dropped,
// every body shows loading, then both reads are queued. They settle independently, so a failed
// summary leaves the report tables usable, and the other way round.
void ReportsPage::load()
{
    // Each callback compares its own copy with the member. If the range changes while run 4 is
    // reading, the member becomes 5, and the answer or error of run 4 is ignored when it arrives,
    // so it cannot overwrite the newer range.
    const quint64 generation = ++generation_;
    data_.reset();
    groups_.reset();
    dataSettled_ = groupsSettled_ = false;
    // These point to widgets inside the content about to be replaced. While they are null or
    // empty, setDailyMode() and setGranularity() just remember the choice, and the next content is
    // built with it.
    dailyArea_ = nullptr;
    periodTable_ = nullptr;
    periodHolder_ = nullptr;
    modeButtons_.clear();
    periodButtons_.clear();
    overview_->showLoading();
    for (AsyncBody *body : groupBodies_)
        body->showLoading();
    const auto reports = reachStore(this, [this] { return services_.stores()->reports(); });
    // With no store to read from, nothing is queued. Both flags are set all the same, so that
    // isSettled() does not wait for answers that will not come.
    if (!reports) {
        dataSettled_ = groupsSettled_ = true;
        overview_->showError(u"Dữ liệu chưa sẵn sàng."_s);
        for (AsyncBody *body : groupBodies_)
            body->showError(u"Dữ liệu chưa sẵn sàng."_s);
        return;
    }
    // The dates are copied into the jobs, as the reads run on the database worker while range_ may
    // change on the page.
    const QString from = range_.from(), to = range_.to();
    services_.jobs().db(
        this,
        [reports, from, to] {
            return ReportData {reports->summary(from, to), reports->dailyRevenue(from, to)};
        },
        [this, generation](ReportData data) {
            if (generation != generation_)
                return;
            data_ = std::move(data);
            dataSettled_ = true;
            showOverview();
        },
        [this, generation](std::exception_ptr error) {
            if (generation != generation_)
                return;
            dataSettled_ = true;
            overview_->showError(errorTextOf(error));
        });
    services_.jobs().db(
        this, [reports, from, to] { return reports->groups(from, to); },
        [this, generation](QList<ReportGroup> groups) {
            if (generation != generation_)
                return;
            groups_ = std::move(groups);
            groupsSettled_ = true;
            showGroups();
        },
        [this, generation](std::exception_ptr error) {
            if (generation != generation_)
                return;
            groupsSettled_ = true;
            for (AsyncBody *body : groupBodies_)
                body->showError(errorTextOf(error));
        });
}

bool ReportsPage::isSettled() const
{
    return dataSettled_ && groupsSettled_;
}

// Needs data_ to hold a value; the success callback stores it just before calling this.
void ReportsPage::showOverview()
{
    overview_->showContent(buildOverview(*data_));
}

// Builds the key figures, the chart/table switch and an empty dailyArea_, then lets setDailyMode()
// fill that area. The buttons and the area must be in their members before that last call, which
// works through them.
QWidget *ReportsPage::buildOverview(const ReportData &data)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *cards = new QWidget;
    auto *flow = new FlowLayout(cards, 12);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(kpiCard(u"kpi-revenue"_s, u"Doanh thu"_s, money(data.summary.revenueVnd)));
    flow->addWidget(kpiCard(
        u"kpi-count"_s, u"Số đơn đã thanh toán"_s, QString::number(data.summary.paidCount)));
    flow->addWidget(
        kpiCard(u"kpi-average"_s, u"Trung bình mỗi đơn"_s, money(data.summary.averageVnd())));
    flow->addWidget(
        kpiCard(u"kpi-voided"_s, u"Đơn đã hủy"_s, QString::number(data.summary.voidedCount)));
    column->addWidget(cards);
    column->addSpacing(24);

    auto *heading = new QHBoxLayout;
    heading->addWidget(plain(u"Doanh thu theo ngày"_s, TextRole::titleMedium), 1);
    // The group makes the two buttons exclusive, so checking one unchecks the other. The
    // connections use clicked, which setChecked() does not emit, so setDailyMode() can check a
    // button without calling itself again.
    auto *group = new QButtonGroup(content);
    QAbstractButton *chartButton = chip(u"Biểu đồ"_s, u"dailyChart"_s);
    chartButton->setIcon(appIcon(AppIcon::barChart, QColor(scheme::onSurface), 18));
    QAbstractButton *tableButton = chip(u"Bảng"_s, u"dailyTable"_s);
    tableButton->setIcon(appIcon(AppIcon::tableRows, QColor(scheme::onSurface), 18));
    modeButtons_ = {chartButton, tableButton};
    for (QAbstractButton *b : modeButtons_) {
        group->addButton(b);
        heading->addWidget(b);
    }
    (mode_ == DailyMode::chart ? chartButton : tableButton)->setChecked(true);
    connect(chartButton, &QAbstractButton::clicked, this, [this] { setDailyMode(DailyMode::chart); });
    connect(tableButton, &QAbstractButton::clicked, this, [this] { setDailyMode(DailyMode::table); });
    column->addLayout(heading);
    column->addSpacing(8);

    dailyArea_ = new QStackedWidget;
    dailyArea_->setObjectName(u"dailyArea"_s);
    column->addWidget(dailyArea_);
    column->addSpacing(8);
    QLabel *note = plain(footnote, TextRole::bodySmall);
    note->setObjectName(u"reportsFootnote"_s);
    column->addWidget(note);
    setDailyMode(mode_);
    return content;
}

// Swaps the widget in the daily area for the one the mode asks for. The mode is stored first, so a
// choice made while loading is kept and applied by buildOverview(). modeButtons_ holds the chart
// button at 0 and the table button at 1.
void ReportsPage::setDailyMode(DailyMode mode)
{
    mode_ = mode;
    if (!modeButtons_.isEmpty())
        modeButtons_.at(mode == DailyMode::chart ? 0 : 1)->setChecked(true);
    if (!dailyArea_ || !data_)
        return;
    // removeWidget() takes the widget out of the stack but does not delete it, so the old view is
    // deleted separately, once control is back in the event loop.
    while (dailyArea_->count() > 0) {
        QWidget *old = dailyArea_->widget(0);
        dailyArea_->removeWidget(old);
        old->deleteLater();
    }
    QWidget *shown = nullptr;
    // Without a paid order the message replaces both the chart and the table, and chart() and
    // dailyTable() then both return null whatever the mode is.
    if (data_->summary.paidCount == 0) {
        auto *empty = new QWidget;
        auto *box = new QVBoxLayout(empty);
        box->setContentsMargins(0, 32, 0, 32);
        QLabel *label = plain(u"Chưa có đơn đã thanh toán trong khoảng này."_s, TextRole::bodyMedium);
        label->setObjectName(u"reportsNoPaid"_s);
        label->setAlignment(Qt::AlignCenter);
        box->addWidget(label);
        shown = empty;
    } else {
        // The stored rows cover just the days with paid orders, so the range goes along with them
        // to place them among all its days.
        const QList<DailyRevenue> days = fillDays(data_->daily, range_);
        if (mode == DailyMode::chart)
            shown = new RevenueChart(days);
        else
            shown = new ReportTableView(dailyTableOf(days), false);
    }
    dailyArea_->addWidget(shown);
    dailyArea_->setCurrentWidget(shown);
    // The area has no scrolling of its own; it takes the height the new view asks for, and this
    // must be done again on each swap because the chart, the table and the message can differ in
    // height.
    dailyArea_->setFixedHeight(shown->sizeHint().height());
}

RevenueChart *ReportsPage::chart() const
{
    return dailyArea_ ? qobject_cast<RevenueChart *>(dailyArea_->currentWidget()) : nullptr;
}

ReportTableView *ReportsPage::dailyTable() const
{
    return dailyArea_ ? qobject_cast<ReportTableView *>(dailyArea_->currentWidget()) : nullptr;
}

QAbstractButton *ReportsPage::modeButton(DailyMode mode) const
{
    return modeButtons_.value(mode == DailyMode::chart ? 0 : 1);
}

// Gives nullptr while the sales tables are not built, since load() empties the list.
QAbstractButton *ReportsPage::periodButton(Granularity granularity) const
{
    return periodButtons_.value(int(granularity));
}

void ReportsPage::showGroups()
{
    for (int tab = 0; tab < kTabs; ++tab)
        groupBodies_.at(tab)->showContent(tab == 0 ? buildSalesTables() : buildGroupTables(tab));
}

// Puts the period switch and its single table first, then the remaining tables of the first group.
// The buttons are rebuilt with each new content, and the remembered granularity is checked again
// on the new ones.
QWidget *ReportsPage::buildSalesTables()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto *heading = new QHBoxLayout;
    heading->addWidget(plain(u"Doanh thu theo thời gian"_s, TextRole::titleMedium), 1);
    auto *group = new QButtonGroup(content);
    periodButtons_.clear();
    for (const Granularity g : kPeriods) {
        QAbstractButton *b = chip(periodLabel(g), u"period-"_s + periodName(g));
        group->addButton(b);
        heading->addWidget(b);
        periodButtons_.append(b);
        connect(b, &QAbstractButton::clicked, this, [this, g] { setGranularity(g); });
    }
    periodButtons_.at(int(granularity_))->setChecked(true);
    column->addLayout(heading);
    auto *holder = new QWidget;
    periodHolder_ = new QVBoxLayout(holder);
    periodHolder_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(holder);
    showPeriodTable();
    if (groups_ && !groups_->isEmpty()) {
        for (const ReportTable &t : groups_->first().tables) {
            // The tables for day, week, month and year belong under the switch and are skipped
            // here. "revenue_month" is left out, while "revenue_shift" and "revenue_hour" share
            // the prefix but are tables in their own right and stay in the list.
            const bool period = t.id.startsWith(u"revenue_"_s) && t.id != u"revenue_shift"_s
                && t.id != u"revenue_hour"_s;
            if (!period)
                column->addWidget(new ReportTableView(t, true));
        }
    }
    return content;
}

// Replaces the table under the switch with the one for granularity_. If the group has no table of
// that id, the holder stays empty and periodTable_ stays null. The view receives its own copy of
// the table, so a later load() may reset groups_ while the view still exists.
void ReportsPage::showPeriodTable()
{
    if (!periodHolder_ || !groups_ || groups_->isEmpty())
        return;
    if (periodTable_) {
        periodHolder_->removeWidget(periodTable_);
        periodTable_->deleteLater();
        periodTable_ = nullptr;
    }
    if (const ReportTable *t = groups_->first().table(u"revenue_"_s + periodName(granularity_))) {
        periodTable_ = new ReportTableView(*t, false);
        periodHolder_->addWidget(periodTable_);
    }
}

void ReportsPage::setGranularity(Granularity granularity)
{
    granularity_ = granularity;
    if (QAbstractButton *b = periodButtons_.value(int(granularity)))
        b->setChecked(true);
    showPeriodTable();
}

// Groups are matched to tabs by position. If fewer groups arrive than there are tabs, the
// remaining tabs get empty content.
QWidget *ReportsPage::buildGroupTables(int tab)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    if (groups_ && tab < groups_->size())
        for (const ReportTable &t : groups_->at(tab).tables)
            column->addWidget(new ReportTableView(t, true));
    return content;
}

QList<ReportTableView *> ReportsPage::tablesOf(int tab) const
{
    QList<ReportTableView *> views;
    if (AsyncBody *body = groupsBody(tab); body && body->content()) {
        // Tables under the period switch are left out by their parent, not just by comparing with
        // periodTable_: after a switch the old table remains a child of the holder until its
        // deferred deletion runs, and it would otherwise be listed.
        const QWidget *periods = periodHolder_ && tab == 0 ? periodHolder_->parentWidget() : nullptr;
        for (ReportTableView *v : body->content()->findChildren<ReportTableView *>())
            if (v != periodTable_ && (!periods || v->parentWidget() != periods))
                views.append(v);
    }
    return views;
}

// ---- Exports

QList<std::pair<QString, QString>> ReportsPage::exportItems() const
{
    QList<std::pair<QString, QString>> items = {
        {u"xlsx_group"_s, u"Nhóm đang xem – Excel (.xlsx)"_s},
        {u"pdf_group"_s, u"Nhóm đang xem – PDF"_s},
        {u"xlsx_all"_s, u"Tất cả báo cáo – Excel (.xlsx)"_s},
        {u"pdf_all"_s, u"Tất cả báo cáo – PDF"_s},
        {QString(), QString()},
        {u"xlsx"_s, u"Xuất Excel (.xlsx)"_s},
        {u"csv"_s, u"Xuất CSV (danh sách đơn)"_s},
    };
    // With no actor function or nobody signed in, the role is passed on as empty, and roleCan()
    // decides from that whether the revenue book is offered.
    const std::optional<Actor> actor = services_.actorFn() ? services_.actorFn()() : std::nullopt;
    if (roleCan(actor ? std::optional(actor->role()) : std::nullopt, Permission::exportRevenueBook))
        items.append({u"book"_s, u"Xuất Sổ doanh thu (S1a-HKD)"_s});
    return items;
}

QString ReportsPage::exportHint(const QString &value)
{
    // The items' texts are kept short; what sets the similar ones apart is said here.
    static const QHash<QString, QString> hints = {
        {u"xlsx_group"_s, u"Các bảng của thẻ đang xem, mỗi bảng một trang tính"_s},
        {u"pdf_group"_s, u"Các bảng của thẻ đang xem, để in hoặc gửi"_s},
        {u"xlsx_all"_s, u"Mọi bảng của cả năm thẻ báo cáo, mỗi bảng một trang tính"_s},
        {u"pdf_all"_s, u"Mọi bảng của cả năm thẻ báo cáo, để in hoặc gửi"_s},
        {u"xlsx"_s, u"Bảng tổng hợp, doanh thu theo ngày, từng đơn hàng và từng dòng món"_s},
        {u"csv"_s, u"Mỗi đơn hàng một dòng, mở được bằng mọi chương trình bảng tính"_s},
        {u"book"_s, u"Sổ doanh thu theo mẫu S1a-HKD của hộ kinh doanh"_s},
    };
    return hints.value(value);
}

// The menu is built anew each time it opens, so its items fit the current actor. popup() returns
// at once, which is why the menu lives on the heap and deletes itself on closing. It opens at the
// button's lower left corner.
void ReportsPage::openExportMenu()
{
    if (exporting_)
        return;
    auto *menu = new QMenu(this);
    menu->setObjectName(u"reportsExportMenu"_s);
    menu->setToolTipsVisible(true);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const auto &[value, text] : exportItems()) {
        if (value.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(text);
        action->setData(value);
        action->setToolTip(exportHint(value));
        connect(action, &QAction::triggered, this, [this, value] { onExport(value); });
    }
    menu->popup(exportButton_->mapToGlobal(QPoint(0, exportButton_->height())));
}

// Whole values are compared first, since "xlsx" is also the start of "xlsx_group" and "xlsx_all".
// What remains is split into format and scope: "pdf_group" on the second tab gives a PDF of
// "menu", and "xlsx_all" gives a workbook with no group set, meaning all of them.
void ReportsPage::onExport(const QString &value)
{
    if (exporting_)
        return;
    if (value == u"book"_s)
        return exportBook();
    const QString from = range_.from(), to = range_.to();
    if (value == u"xlsx"_s)
        return runExport([from, to](ExportService &s) { return s.prepareReportXlsx(from, to); },
            u"Excel (.xlsx)"_s, u"xlsx"_s);
    if (value == u"csv"_s)
        return runExport([from, to](ExportService &s) { return s.prepareOrdersCsv(from, to); },
            u"CSV (.csv)"_s, u"csv"_s);
    const bool pdf = value.startsWith(u"pdf"_s);
    std::optional<QString> group;
    if (value.endsWith(u"_group"_s))
        group = groupIds().value(std::max(0, currentTab()));
    runExport([from, to, group, pdf](
                  ExportService &s) { return s.prepareReportGroups(from, to, group, pdf); },
        pdf ? u"PDF (.pdf)"_s : u"Excel (.xlsx)"_s, pdf ? u"pdf"_s : u"xlsx"_s);
}

// A profile that is absent, still loading or failed is treated like an empty header, so the dialog
// lists the fields as not filled in.
QStringList ReportsPage::missingShopData() const
{
    const LiveQuery<ShopProfileData> *live = services_.shopProfile();
    const std::optional<ShopProfileData> profile
        = live && !live->isLoading() && !live->error() ? live->value() : std::nullopt;
    // Until the profile has loaded, everything counts as missing.
    return missingRevenueBookData(profile ? revenueBookHeader(*profile) : RevenueBookHeader {});
}

void ReportsPage::exportBook()
{
    // The dialog runs its own event loop, during which the page may be destroyed. The pointer is
    // checked before any member is used again.
    const QPointer<ReportsPage> self(this);
    if (!confirmRevenueBook(this, missingShopData(), range_.label()) || !self)
        return;
    const QString from = range_.from(), to = range_.to();
    runExport([from, to](ExportService &s) { return s.prepareRevenueBook(from, to); },
        u"Excel (.xlsx)"_s, u"xlsx"_s);
}

void ReportsPage::setExporting(bool exporting, const QString &what)
{
    exporting_ = exporting;
    exportButton_->setEnabled(!exporting);
    busyLabel_->setText(what);
    busyRow_->setVisible(exporting);
}

// Wraps `prepare` into the stages the save service runs one after another: read, build, write,
// record. Each stage returns what the next one needs, so no stage touches the page's range or
// widgets.
void ReportsPage::runExport(std::function<PreparedExport(ExportService &)> prepare,
    const QString &typeLabel, const QString &extension)
{
    const auto exports = reachStore(this, [this] { return services_.stores()->exports(); });
    if (!exports)
        return;
    // Read on the database worker, built in the background; a year's workbook on a slow USB
    // stick takes its time to write and sync, and is audited once it is where the person put
    // it, under the name they gave.
    const auto read = [exports, prepare] {
        // Shared because two later stages use it after this one has returned: building takes the
        // content from it, and recording needs it together with the path the file was saved to.
        auto prepared = std::make_shared<PreparedExport>(prepare(*exports));
        return FileBuild {prepared->fileName, [exports, prepared] {
                              const ExportFile file = exports->complete(*prepared, prepared->build());
                              return FileToSave {file.fileName,
                                  [bytes = file.bytes](const QString &path, const Cancellation &) {
                                      return writeFileAtomically(path, bytes);
                                  },
                                  [exports, prepared](const QString &path) {
                                      exports->recordSaved(*prepared, path);
                                  }};
                          }};
    };
    const QPointer<ReportsPage> self(this);
    // Reading, building and writing show their text and disable the export button; the other steps
    // release it. While the person is choosing a place the page is therefore not busy, and it
    // becomes busy again when writing starts.
    const auto progress = [self](SaveStep step, const QString &name) {
        switch (step) {
        case SaveStep::reading:
            self->setExporting(true, u"Đang đọc dữ liệu…"_s);
            break;
        case SaveStep::building:
            self->setExporting(true, u"Đang tạo tệp "_s + name + u"…"_s);
            break;
        case SaveStep::writing:
            self->setExporting(true, u"Đang lưu tệp "_s + name + u"…"_s);
            break;
        case SaveStep::choosing:
        case SaveStep::recorded:
        case SaveStep::ended:
            self->setExporting(false);
            break;
        }
    };
    services_.fileSaves().start(this,
        SaveRequest {read, {extension}, typeLabel, u"Đã xuất: "_s, noticeTextFor, progress});
}
