/*
 * Shows the staff accounts as rows above the security settings and runs the actions offered on
 * each row. A change of the live staff query or of the session leads to showList(), which replaces
 * the rows once the query has a usable result. Edits go the other way: a menu entry queues
 * runAction(), which uses a dialog where one is needed and writes through the repository, while
 * the rows are redrawn from the query and not by the action. The query object is looked up anew
 * whenever the shared values are rebuilt, so follow() has to run again then.
 */
#include "features/staff/staff_page.h"

#include "services/app_services.h"
#include "services/store_graph.h"
#include "services/router.h"
#include "ui/page_scaffold.h"
#include "ui/theme.h"
#include "data/repositories/staff_repository.h"
#include "ui/app_icons.h"
#include "features/settings/admin_jobs.h"
#include "features/settings/list_tile.h"
#include "features/staff/security_section.h"
#include "features/staff/staff_dialogs.h"
#include "features/staff/staff_texts.h"
#include "ui/async_body.h"
#include "ui/confirm_dialog.h"
#include "ui/notice_host.h"
#include "ui/prompt_text.h"
#include "ui/style_roles.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Ties a row to its account: staffRow() writes this dynamic property and rowOf() searches by it.
constexpr char kStaffIdProperty[] = "staffId";
constexpr int kAddButtonMargin = 24;
// Used to build the column and again in placeAddButton() to work out where its right edge falls;
// both need the same number.
constexpr int kColumnWidth = 840;

} // namespace

// The add button is a child of the page and joins no layout here, so it can float over the
// scrolled content; placeAddButton() gives it its place.
StaffPage::StaffPage(AppServices &services, Router &router, QWidget *parent)
    : QWidget(parent)
    , services_(services)
    , body_(new AsyncBody)
    , security_(new SecuritySection(services))
    , add_(new QPushButton(QStringLiteral("Thêm nhân viên"), this))
{
    setObjectName(QStringLiteral("staffPage"));
    auto *scaffold = PageScaffold::filling(this, QStringLiteral("Nhân viên và bảo mật"), &router);
    scaffold->setBody(body_);

    QVBoxLayout *column = nullptr;
    QWidget *content = centredColumn(kColumnWidth, 0, &column);
    // The unchecked cast relies on centredColumn() returning a scroll area. Its inner widget is
    // kept because placeAddButton() changes the margins of that widget's layout.
    canvas_ = static_cast<QScrollArea *>(content)->widget();
    auto *notice = new QLabel(QStringLiteral(
        "Ứng dụng lưu tên, vai trò và PIN (dạng băm) của nhân viên cùng nhật ký thao tác 6 tháng "
        "ngay trên máy này. Hãy thông báo cho nhân viên biết điều này."));
    setTextRole(notice, TextRole::bodySmall);
    notice->setWordWrap(true);
    notice->setContentsMargins(16, 16, 16, 8);
    column->addWidget(notice);
    // The rows get a layout of their own, so showList() can replace them while the notice above
    // and the security section below stay.
    rows_ = new QVBoxLayout;
    rows_->setSpacing(0);
    column->addLayout(rows_);
    column->addWidget(dividerLine());
    column->addWidget(security_);
    column->addStretch(1);
    // The content is handed over before the loading state is shown, since showList() later brings
    // it back through body_->content().
    body_->showContent(content);
    body_->showLoading();

    add_->setObjectName(QStringLiteral("addStaffButton"));
    add_->setIcon(appIcon(AppIcon::personAdd, QColor(scheme::onPrimaryContainer)));
    add_->setAutoDefault(false);
    scaffold->setFirstFocus(add_);
    connect(add_, &QPushButton::clicked, this, &StaffPage::addStaff);

    connect(&services_, &AppServices::sharedValuesRebuilt, this, &StaffPage::follow);
    // The session matters to the list as well, because the title of the signed-in person's row
    // carries a mark.
    connect(&services_.session(), &SessionController::changed, this, &StaffPage::showList);
    follow();
}

// Runs at construction and after each rebuild of the shared values. The unique connection keeps a
// repeated call with the same query object from redrawing the list twice per change; Qt supports
// that check for member functions, not for lambdas.
void StaffPage::follow()
{
    if (const auto *staff = services_.staffList())
        connect(staff, &LiveQueryBase::changed, this, &StaffPage::showList, Qt::UniqueConnection);
    showList();
}

void StaffPage::showList()
{
    const auto *staff = services_.staffList();
    if (!staff || staff->isLoading()) {
        body_->showLoading();
        return;
    }
    // On an error the rows built earlier stay in shownRows_ and are only replaced by the next pass
    // that has a result.
    if (staff->error()) {
        body_->showError(errorTextOf(staff->error()));
        return;
    }
    // Taking a row out of the layout does not delete it. The deletion waits for the event loop, so
    // a row whose own signal led here is not destroyed in the middle of it.
    for (ListTile *row : std::as_const(shownRows_)) {
        rows_->removeWidget(row);
        row->deleteLater();
    }
    shownRows_.clear();
    const std::optional<StaffUser> me = services_.session().user();
    const std::optional<qint64> myId = me ? std::optional(me->id) : std::nullopt;
    const QList<StaffUser> people = staff->value().value_or(QList<StaffUser>());
    // Counted over the whole list before any row is built. With two active owners both rows offer
    // deactivation; with one, that row does not. An inactive owner is not counted and keeps the
    // entry to reactivate.
    const auto activeOwners = std::count_if(people.begin(), people.end(),
        [](const StaffUser &user) { return user.isActive && user.role == StaffRole::owner; });
    for (const StaffUser &user : people) {
        // The store refuses to deactivate the last active owner: the menu does not offer it.
        const bool lastOwner
            = user.isActive && user.role == StaffRole::owner && activeOwners == 1;
        ListTile *row = staffRow(user, myId, !lastOwner);
        rows_->addWidget(row);
        shownRows_.append(row);
    }
    body_->showContent(body_->content());
}

// Builds one row with its menu. An inactive account differs in icon, colour and title style, and
// its last menu entry reactivates instead of deactivating.
ListTile *StaffPage::staffRow(
    const StaffUser &user, std::optional<qint64> signedInId, bool canChangeActive)
{
    const QColor iconColour(user.isActive ? scheme::onSurfaceVariant : scheme::outline);
    auto *row = new ListTile(
        appIconPixmap(user.isActive ? AppIcon::person : AppIcon::personOff, 24, iconColour),
        staffRowTitle(user, signedInId), staffRowSubtitle(user));
    row->setInteractive(false);
    row->setProperty(kStaffIdProperty, user.id);
    // Through the style sheet: a font set directly would give way to the text role's.
    if (!user.isActive)
        setStyleProperty(row->titleLabel(), "inactive", true);

    auto *more = new QToolButton;
    more->setIcon(appIcon(AppIcon::moreVertical, QColor(scheme::onSurfaceVariant)));
    more->setToolTip(QStringLiteral("Thao tác"));
    more->setPopupMode(QToolButton::InstantPopup);
    more->setObjectName(QStringLiteral("staffActions"));
    auto *menu = new QMenu(more);
    QList<std::pair<QString, StaffAction>> entries = {
        {QStringLiteral("Đổi tên"), StaffAction::rename},
        {QStringLiteral("Đổi vai trò"), StaffAction::role},
        {QStringLiteral("Đặt lại PIN"), StaffAction::pin},
    };
    if (canChangeActive)
        entries.append({user.isActive ? QStringLiteral("Ngừng hoạt động")
                                      : QStringLiteral("Kích hoạt lại"),
            StaffAction::active});
    // The lambda copies the account, because `user` refers to an element of a list local to
    // showList(). The action is copied under its own name, since a structured binding cannot be
    // captured directly before C++20.
    for (const auto &[text, action] : entries) {
        // Queued: the dialog must not open while the menu is still delivering its signal,
        // since a change of the list meanwhile replaces this row and its menu.
        connect(menu->addAction(text), &QAction::triggered, this, [this, user, action = action] {
            QMetaObject::invokeMethod(
                this, [this, user, action] { runAction(user, action); }, Qt::QueuedConnection);
        });
    }
    // The tool button does not take ownership of the menu through this call; the parent given at
    // construction makes the menu go with the button.
    more->setMenu(menu);
    row->setTrailing(more);
    return row;
}

ListTile *StaffPage::rowOf(qint64 id) const
{
    for (ListTile *row : shownRows_) {
        if (row->property(kStaffIdProperty).toLongLong() == id)
            return row;
    }
    return nullptr;
}

QMenu *StaffPage::menuOf(qint64 id) const
{
    const ListTile *row = rowOf(id);
    const auto *more = row ? row->findChild<QToolButton *>() : nullptr;
    return more ? more->menu() : nullptr;
}

void StaffPage::addStaff()
{
    // Reached before the dialog opens, so nothing is asked when there is no store. The save
    // function holds its own shared pointer, which keeps the repository alive while it is needed.
    const std::shared_ptr<StaffRepository> staff
        = reachStore(this, [this] { return services_.stores()->staff(); });
    if (!staff)
        return;
    // The dialog saves and stays open on a refusal (a name taken), keeping what was typed; the
    // list shows the new person as soon as it is stored.
    askNewStaff(this, services_.jobs(), [staff](const NewStaff &created) {
        staff->create(created.name, created.pin, created.role, true);
    });
}

// Works on the account as it was when the row was built. Rename and PIN save inside their dialogs
// and refresh the session only on a true result; role and active go through change(), which
// reaches the store again after the question.
void StaffPage::runAction(const StaffUser &user, StaffAction action)
{
    const qint64 id = user.id;
    const std::shared_ptr<StaffRepository> staff
        = reachStore(this, [this] { return services_.stores()->staff(); });
    if (!staff)
        return;
    switch (action) {
    case StaffAction::rename:
        // The dialog saves and stays open on a refusal (a name taken), keeping what was typed.
        if (promptText(this, QStringLiteral("Tên nhân viên"), QStringLiteral("Đổi tên"),
                user.displayName, services_.jobs(),
                [staff, id](const QString &name) { staff->rename(id, name); }))
            services_.session().refresh();
        return;
    case StaffAction::role:
        // No answer, or the role the account already has, ends here without a write.
        if (const auto role = askRole(this, user.role); role && *role != user.role)
            change([id, role = *role](StaffRepository &store) { store.setRole(id, role); });
        return;
    case StaffAction::pin:
        if (askResetPin(this, user, services_.jobs(),
                [staff, id](const QString &pin) { staff->resetPinByOwner(id, pin); })) {
            services_.session().refresh();
            showNotice(this,
                QStringLiteral("Đã đặt lại PIN cho %1. Lần đăng nhập tới người này phải đổi PIN.")
                    .arg(user.displayName));
        }
        return;
    case StaffAction::active:
        if (!user.isActive)
            change([id](StaffRepository &store) { store.setActive(id, true); });
        else if (confirmDialog(this, Yes::actsOnTheWarning, deactivateQuestion(user.displayName)))
            change([id](StaffRepository &store) { store.setActive(id, false); });
        return;
    }
}

void StaffPage::change(std::function<void(StaffRepository &)> edit)
{
    const std::shared_ptr<StaffRepository> staff
        = reachStore(this, [this] { return services_.stores()->staff(); });
    if (!staff)
        return;
    // The follow-up ignores its bool, so the session is read again whatever result it reports.
    runGuardedThen(
        services_.jobs(), this, [staff, edit] { edit(*staff); },
        [this](bool) { services_.session().refresh(); });
}

void StaffPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeAddButton();
}

void StaffPage::placeAddButton()
{
    add_->adjustSize();
    add_->move(
        width() - add_->width() - kAddButtonMargin, height() - add_->height() - kAddButtonMargin);
    add_->raise();
    // Where the centred column would reach under the button, it stands left of the button's
    // strip instead: no text and no row action ever lies under the button, however the page
    // is scrolled.
    const int centredRight = (width() + std::min(kColumnWidth, width())) / 2;
    const int strip = width() - add_->x() + kAddButtonMargin;
    // With a button 160 wide on a page of 1200, the strip is 160 + 3 x 24 - 24 = 208 and the
    // centred column ends at 1020, past 992, so the gutter is 208. On a page of 1400 it ends at
    // 1120, short of 1192, and the gutter is 0.
    const int gutter = centredRight > width() - strip ? strip : 0;
    canvas_->layout()->setContentsMargins(0, 0, gutter, 0);
}
