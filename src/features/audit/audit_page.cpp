/*
 * Shows the audit log behind three filters: a range of days, a category and a person. Each filter
 * setter stores its value, brings the matching control into line and ends in requery, which turns
 * the filter state into one AuditQuery and reads the rows through the job runner. Each read
 * carries a generation number, and its answer is shown only while that number is still the newest,
 * so a slow read cannot overwrite a later filter. The names for the person box are read
 * separately, once, from the constructor.
 */
#include "features/audit/audit_page.h"

#include "services/app_services.h"
#include "services/store_graph.h"
#include "services/router.h"
#include "ui/page_scaffold.h"
#include "data/repositories/audit_repository.h"
#include "features/audit/audit_log_model.h"
#include "features/settings/admin_jobs.h"
#include "ui/async_body.h"
#include "ui/filter_chips.h"
#include "ui/flow_layout.h"
#include "ui/range_bar.h"
#include "ui/style_roles.h"
#include "ui/row_list.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString &everyone()
{
    static const QString text = QStringLiteral("Mọi người");
    return text;
}

} // namespace

// Both ends are local midnights, and the day is added before startOfDay is taken. A range of 1 to
// 7 March gives 1 March 00:00 up to 8 March 00:00, so an entry at 23:59 on the 7th is inside and
// one at midnight on the 8th is not.
AuditQuery auditQueryFor(
    const DateSelection &range, std::optional<AuditCategory> category, std::optional<QString> actor)
{
    return {std::move(actor), category, range.firstDay().startOfDay(),
        range.lastDay().addDays(1).startOfDay()};
}

AuditPage::AuditPage(AppServices &services, Router &router, QWidget *parent)
    : QWidget(parent)
    , services_(services)
    , range_(DateSelection::preset(RangePreset::last7, services.clock()()))
{
    setObjectName(QStringLiteral("auditPage"));
    auto *scaffold = PageScaffold::filling(this, QStringLiteral("Nhật ký thao tác"), &router);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(12);
    rangeBar_ = new RangeBar(range_, nullptr, services.clock());
    rangeBar_->setContentsMargins(16, 0, 16, 0);
    connect(rangeBar_, &RangeBar::selectionChanged, this, &AuditPage::setRange);
    column->addWidget(rangeBar_);
    column->addWidget(buildFilters());
    auto *note = new QLabel(QStringLiteral(
        "Nhật ký chỉ do ứng dụng tự ghi, không sửa hay xóa từng dòng được, và tự dọn sau 6 tháng. "
        "Hiển thị tối đa 1000 dòng mới nhất."));
    setTextRole(note, TextRole::bodySmall);
    note->setWordWrap(true);
    note->setContentsMargins(16, 0, 16, 0);
    column->addWidget(note);
    column->addWidget(dividerLine());
    column->addWidget(buildList(), 1);
    scaffold->setBody(content);

    // Both calls touch widgets made above: showActors fills actors_ and requery drives body_ and
    // rangeBar_'s range, so they must come after the layout is built.
    loadActors();
    requery();
}

QWidget *AuditPage::buildFilters()
{
    auto *filters = new QWidget;
    auto *flow = new FlowLayout(filters, 8);
    flow->setContentsMargins(16, 0, 16, 0);
    QList<std::pair<AuditCategory, QString>> labels;
    for (AuditCategory category : allAuditCategories)
        labels.append({category, auditCategoryLabel(category)});
    chips_ = new FilterChips<AuditCategory>(this, flow, QStringLiteral("Tất cả"), labels,
        [this](std::optional<AuditCategory> category) { setCategory(category); });

    actors_ = new QComboBox;
    actors_->setObjectName(QStringLiteral("auditActors"));
    actors_->setAccessibleName(everyone());
    actors_->setMinimumWidth(200);
    actors_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Puts the "everyone" entry in place at once, so index 0 has its meaning before the names have
    // been read, and also if they never arrive.
    showActors({});
    // QComboBox emits activated for a choice by the user, not for setCurrentIndex, so setActor and
    // showActors can move the index without coming back here.
    connect(actors_, &QComboBox::activated, this, [this](int index) {
        setActor(index <= 0 ? std::nullopt : std::optional(actors_->itemText(index)));
    });
    flow->addWidget(actors_);
    return filters;
}

QWidget *AuditPage::buildList()
{
    model_ = new AuditLogModel(this);
    list_ = new QListView;
    list_->setObjectName(QStringLiteral("auditList"));
    list_->setModel(model_);
    list_->setItemDelegate(new AuditRowDelegate(list_));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setResizeMode(QListView::Adjust);
    list_->setMouseTracking(true);
    measureRowsAtViewportWidth(list_);
    setSurfaceRole(list_, SurfaceRole::bareList);

    empty_ = new QLabel(QStringLiteral("Chưa có sự kiện nào trong khoảng này."));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);

    // requery gets this stack back from body_->content() and casts it to QStackedWidget, so
    // whatever is handed to showContent here must stay of that type.
    auto *results = new QStackedWidget;
    results->addWidget(list_);
    results->addWidget(empty_);
    body_ = new AsyncBody;
    body_->showContent(results);
    body_->showLoading();
    return body_;
}

QPushButton *AuditPage::categoryChip(std::optional<AuditCategory> category) const
{
    return qobject_cast<QPushButton *>(chips_->chip(category));
}

bool AuditPage::isSettled() const
{
    // The two numbers part as soon as requery asks and meet again when the answer to the newest
    // request is shown. A failed read counts as shown too.
    return shownGeneration_ == generation_;
}

void AuditPage::setRange(const DateSelection &range)
{
    range_ = range;
    rangeBar_->setSelection(range);
    requery();
}

void AuditPage::setCategory(std::optional<AuditCategory> category)
{
    category_ = category;
    chips_->check(category);
    requery();
}

void AuditPage::setActor(const std::optional<QString> &actor)
{
    actor_ = actor;
    // A name the box does not hold gives -1, raised to 0 below: the box then reads "everyone"
    // while actor_ still narrows the query. showActors selects the name later if the loaded list
    // has it.
    const int index = actor ? actors_->findText(*actor) : 0;
    actors_->setCurrentIndex(std::max(index, 0));
    requery();
}

void AuditPage::loadActors()
{
    const std::shared_ptr<AuditRepository> audit
        = reachStore(this, [this] { return services_.stores()->audit(); });
    if (!audit)
        return;
    // A failure leaves "Mọi người" alone; the list itself still works.
    readGuarded(
        services_.jobs(), this, [audit] { return audit->actorNames(); },
        [this](const ReadOutcome<QStringList> &names) {
            if (names.value)
                showActors(*names.value);
        });
}

void AuditPage::showActors(const QStringList &names)
{
    // Clearing the box also loses its selection, so the index is worked out again from actor_,
    // which is not changed here.
    actors_->clear();
    actors_->addItem(everyone());
    actors_->addItems(names);
    // The chosen person shows only while the list names them.
    const int index = actor_ ? actors_->findText(*actor_) : 0;
    actors_->setCurrentIndex(std::max(index, 0));
}

void AuditPage::requery()
{
    const AuditQuery next = auditQueryFor(range_, category_, actor_);
    // Setting a filter to the value it already has costs no read. The generation test lets the
    // very first call through, when query_ has not been filled from the filters yet.
    if (generation_ > 0 && next == query_)
        return;
    query_ = next;
    // The answer keeps this copy while generation_ moves on. If filters change during read 5,
    // generation_ becomes 6, and answer 5 is dropped when it arrives.
    const quint64 generation = ++generation_;
    body_->showLoading();
    const std::shared_ptr<AuditRepository> audit
        = reachStore(this, [this] { return services_.stores()->audit(); });
    if (!audit)
        return;
    // The job holds its own copy of the query and a share of the repository, so a filter changed
    // meanwhile does not alter a read under way.
    readGuarded(
        services_.jobs(), this,
        [audit, query = query_] {
            return audit->list(query.actor, query.category, query.from, query.to);
        },
        [this, generation](const ReadOutcome<QList<AuditLogData>> &rows) {
            if (generation != generation_)
                return; // a later filter has asked again
            shownGeneration_ = generation;
            if (!rows.value) {
                // The model is left alone, so rows of an earlier query stay in it behind the
                // error.
                body_->showError(rows.error);
                return;
            }
            model_->setRows(*rows.value);
            auto *results = qobject_cast<QStackedWidget *>(body_->content());
            results->setCurrentWidget(
                rows.value->isEmpty() ? static_cast<QWidget *>(empty_) : list_);
            body_->showContent(results);
            // A new result starts at its newest row, not at the scroll position left from the
            // previous one.
            list_->scrollToTop();
        });
}
