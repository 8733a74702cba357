/*
 * Shows a card for each active staff member and turns a click into a sign-in through the PIN
 * dialog. setStaffList() rebuilds the cards and gives them to CardWrap, which owns, places and
 * later deletes them, while cardButtons_ keeps the same pointers for cardIds() and the first
 * focus. signInAs() passes the accepted user to the session. The recovery path lists the owners,
 * runs the reset dialog and then shows the next code, leaving the session as it was. Both paths
 * open modal dialogs, so the page checks that it still exists before going on.
 */
#include "features/auth/login_page.h"

#include "ui/theme.h"
#include "data/repositories/session_controller.h"
#include "data/repositories/staff_repository.h"
#include "ui/app_icons.h"
#include "features/auth/auth_messages.h"
#include "features/auth/forgot_pin_dialog.h"
#include "features/auth/recovery_print.h"
#include "ui/modal_windows.h"
#include "ui/notice_host.h"
#include "ui/pin_dialog.h"
#include "ui/recovery_code_dialog.h"
#include "ui/run_guarded.h"
#include "ui/style_roles.h"
#include "ui/text_fitting.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

constexpr int kMaxWidth = 760;
constexpr QSize kCardSize(200, 150);
constexpr int kCardWidth = kCardSize.width();
constexpr int kCardGap = 12;

// One person's card: a person icon, the display name (two lines at most) and the role.
QPushButton *makeCard(const StaffUser &user)
{
    auto *card = new QPushButton;
    card->setObjectName(QStringLiteral("staffCard"));
    // The link from a card back to its account: heirOf() and cardIds() both read this property.
    card->setProperty("staffId", user.id);
    // Set from the full name because the button has no text of its own and the label below may
    // hold a fitted version.
    card->setAccessibleName(user.displayName);
    card->setFixedSize(kCardSize);
    card->setAutoDefault(false);
    setSurfaceRole(card, SurfaceRole::pressableCard);

    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 14, 12, 14);
    layout->setSpacing(6);
    layout->addStretch(1);
    auto *icon = new QLabel;
    icon->setPixmap(appIconPixmap(AppIcon::person, 36, QColor(scheme::primary)));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    auto *name = new QLabel;
    name->setObjectName(QStringLiteral("staffName"));
    setTextRole(name, TextRole::titleMedium);
    name->setTextFormat(Qt::PlainText);
    name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Applies the style first, so that font() below is the one the label will be drawn with and
    // the fitting measures the right widths.
    name->ensurePolished();
    // The 24 is the layout's left and right margins, 12 each, which leaves 176 of the card's 200
    // pixels for the name.
    name->setText(fitInLines(user.displayName, name->font(), kCardSize.width() - 24, 2));
    layout->addWidget(name);
    auto *role = new QLabel(staffRoleLabel(user.role));
    setTextRole(role, TextRole::bodySmall);
    role->setAlignment(Qt::AlignHCenter);
    layout->addWidget(role);
    layout->addStretch(1);
    // The labels cover much of the card; letting mouse events through makes the whole surface act
    // as one button.
    for (QLabel *label : {icon, name, role})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return card;
}

// Lays fixed-width cards out in centred rows that wrap when the width runs out.
class CardWrap : public QWidget
{
public:
    // The cards made anew (the list was read again): the keyboard on a card stays on the new card
    // of the same person, else on the card now in its place, so it never lands on nothing.
    void setCards(const QList<QPushButton *> &cards)
    {
        // The old cards stay alive until the end of this method, because the focus lookup still
        // needs their pointers and staff ids.
        const QList<QPushButton *> old = std::exchange(cards_, cards);
        for (QPushButton *card : cards_) {
            card->setParent(this);
            // Qt does not show a child that is added to an already visible parent, so each new
            // card is shown explicitly.
            card->show();
        }
        // If the width has not changed no resize event need follow, so the new cards are placed
        // right away.
        place(width());
        updateGeometry();
        // Gives -1 when the focus is elsewhere or on no button, and the focus is then left alone.
        const qsizetype focused = old.indexOf(qobject_cast<QPushButton *>(window()->focusWidget()));
        if (QPushButton *heir = focused < 0 ? nullptr : heirOf(old.at(focused), focused))
            heir->setFocus(Qt::OtherFocusReason);
        // Deleted only after the focus has moved, otherwise Qt would pick another widget when the
        // focused card disappears.
        qDeleteAll(old);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }
    QSize sizeHint() const override { return {kMaxWidth, arrange(kMaxWidth, false)}; }
    // One card's width is enough, so the surrounding layout may shrink the widget down to a single
    // column.
    QSize minimumSizeHint() const override { return {kCardWidth, 0}; }

protected:
    void resizeEvent(QResizeEvent *event) override { place(event->size().width()); }

private:
    void place(int width) { arrange(width, true); }

    QPushButton *heirOf(const QPushButton *card, qsizetype at) const
    {
        for (QPushButton *made : cards_) {
            if (made->property("staffId") == card->property("staffId"))
                return made;
        }
        // With cards A, B, C and the focus on B (index 1), a new list A, C gives C. If only A is
        // left, a focus on C (index 2) is clamped to index 0. An empty list gives null.
        return cards_.isEmpty() ? nullptr : cards_.at(std::min(at, cards_.size() - 1));
    }

    // Does both measuring and placing, so the reported height cannot drift from the real layout;
    // only apply = true moves cards. Five cards at width 760 make rows of three and two: the first
    // starts at x = 68, the second at x = 174 and y = 162, and the height is 312.
    int arrange(int width, bool apply) const
    {
        // The last card in a row needs no gap after it, so one gap is added to the width before
        // dividing: 412 holds two cards, 411 only one. At least one per row also keeps the loop
        // advancing at very small widths.
        const int perRow = std::max(1, (width + kCardGap) / (kCardWidth + kCardGap));
        int top = 0;
        for (qsizetype first = 0; first < cards_.size(); first += perRow) {
            const qsizetype count = std::min<qsizetype>(perRow, cards_.size() - first);
            const int rowWidth = int(count) * kCardWidth + int(count - 1) * kCardGap;
            int left = std::max(0, (width - rowWidth) / 2);
            const int rowHeight = kCardSize.height();
            for (qsizetype i = first; i < first + count; ++i) {
                if (apply)
                    cards_[i]->setGeometry(left, top, kCardWidth, rowHeight);
                left += kCardWidth + kCardGap;
            }
            top += rowHeight + kCardGap;
        }
        // Each row added a gap below itself, so the one after the last row is taken off again.
        return cards_.isEmpty() ? 0 : top - kCardGap;
    }

    QList<QPushButton *> cards_;
};

} // namespace

LoginPage::LoginPage(StaffAccess staff, SessionController &session, QWidget *parent)
    : PageScaffold(QStringLiteral("Korvane"), nullptr, parent)
    , staff_(std::move(staff))
    , session_(session)
    , cards_(new CardWrap)
{
    setObjectName(QStringLiteral("loginPage"));
    QVBoxLayout *column = nullptr;
    setBody(centredColumn(kMaxWidth, 24, &column));
    column->setSpacing(20);
    column->addSpacing(24);

    auto *heading = new QLabel(QStringLiteral("Chọn tên của bạn để đăng nhập"));
    setTextRole(heading, TextRole::titleMedium);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    column->addWidget(cards_);

    auto *forgot = new QPushButton(QStringLiteral("Chủ quên PIN? Dùng mã khôi phục"));
    forgot->setAutoDefault(false);
    setButtonVariant(forgot, ButtonVariant::text);
    connect(forgot, &QPushButton::clicked, this, &LoginPage::recoverOwnerPin);
    column->addWidget(forgot, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void LoginPage::setStaffList(const std::optional<QList<StaffUser>> &staff)
{
    // Only the pointers are dropped here; the buttons still belong to CardWrap, which deletes them
    // in setCards(). A missing list is handled like an empty one and removes all cards.
    cardButtons_.clear();
    for (const StaffUser &user : staff.value_or(QList<StaffUser> {})) {
        if (!user.isActive)
            continue;
        QPushButton *card = makeCard(user);
        // The user is captured by value, since the list passed in need not outlive this call.
        connect(card, &QPushButton::clicked, this, [this, user] { signInAs(user); });
        cardButtons_ << card;
    }
    // The cast holds because the constructor puts nothing but a CardWrap into cards_.
    static_cast<CardWrap *>(cards_)->setCards(cardButtons_);
    // value(0) gives null instead of failing when there are no cards.
    setFirstFocus(cardButtons_.value(0));
}

void LoginPage::setShopName(const std::optional<QString> &name)
{
    shopName_ = name;
    setTitle(shownShopName());
}

QString LoginPage::shownShopName() const
{
    return shopName_.value_or(QStringLiteral("Korvane"));
}

QList<qint64> LoginPage::cardIds() const
{
    QList<qint64> ids;
    for (const QPushButton *card : cardButtons_)
        ids << card->property("staffId").toLongLong();
    return ids;
}

void LoginPage::signInAs(const StaffUser &user)
{
    const std::shared_ptr<StaffRepository> store = reachStaffStore(this, staff_);
    if (!store)
        return;
    // Filled through the PIN check and read after the dialog closes, so it is shared between the
    // two.
    auto accepted = std::make_shared<std::optional<StaffUser>>();
    const Clock clock = staff_.clock;
    const PinCheck check = staffPinCheck(
        this, staff_.jobs,
        [store, id = user.id](const QString &pin) { return store->authenticate(id, pin); },
        [clock](const AuthResult &result) { return auth_messages::signInAnswer(result, clock); },
        accepted);
    const QPointer<LoginPage> self(this);
    const bool signedIn = showPinDialog(this, check, QStringLiteral("Nhập mã PIN của bạn."),
        QStringLiteral("Xin chào, ") + user.displayName);
    // The order matters: self is tested first because session_ is a member and the page may have
    // gone while the dialog was open.
    if (self && signedIn && *accepted)
        session_.signIn(**accepted);
}

void LoginPage::recoverOwnerPin()
{
    const std::shared_ptr<StaffRepository> store = reachStaffStore(this, staff_);
    if (!store)
        return;
    // The accounts are read again from the store, so the choice of owners does not depend on the
    // cards on screen.
    staff_.jobs.db(
        this, [store] { return store->listActive(); },
        [this](const QList<StaffUser> &active) {
            QList<StaffUser> owners;
            std::copy_if(active.begin(), active.end(), std::back_inserter(owners),
                [](const StaffUser &user) { return user.role == StaffRole::owner; });
            if (owners.isEmpty())
                return;
            // Copied out of the dialog, whose scope ends before the code is shown, so the two
            // dialogs are never stacked.
            QString next;
            {
                ScopedDialog<ForgotPinDialog> dialog(this, owners, staff_);
                if (dialog.exec())
                    next = dialog->nextCode();
            }
            // Accepted means this page and its dialog were still there.
            if (!next.isEmpty())
                showNextCode(next);
        },
        [this](std::exception_ptr error) { showErrorNotice(this, noticeTextFor(error)); });
}

void LoginPage::showNextCode(const QString &code)
{
    const QPointer<LoginPage> self(this);
    showRecoveryCodeDialog(this, code, RecoveryKind::owner,
        recoverySheetPrinter(
            this, [this] { return shopName_; }, staff_.clock));
    if (self)
        showNotice(this, QStringLiteral("Đã đặt lại PIN của Chủ. Hãy đăng nhập bằng PIN mới."));
}
