/*
 * Builds the LAN page from published state: nothing is edited in place, the sections are made anew
 * and swapped in when something changes. rebuild() replaces everything under the introduction and
 * records whether the machine is a client and paired; rebuildServer() replaces only the server
 * card. The LAN epoch leads to the first, while a new server object, the watched server's changes
 * and the finished address read lead to the second. Buttons hand their request to the server or
 * the LAN providers, and the page is redrawn by the signals that follow. Replaced widgets are
 * deleted later, since the click being handled may come from one of them.
 */
#include "features/lan/lan_settings_page.h"

#include "services/app_services.h"
#include "services/router.h"
#include "data/device/device_store.h"
#include "domain/app_exception.h"
#include "features/lan/lan_connect_view.h"
#include "features/lan/lan_texts.h"
#include "lan/lan_providers.h"
#include "ui/app_icons.h"
#include "ui/confirm_dialog.h"
#include "ui/notice_host.h"
#include "ui/page_scaffold.h"
#include "ui/jobs.h"
#include "ui/theme.h"
#include "ui/wrapped_label.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The number is read as 0xRRGGBB, so red is 0x2E, green 0x7D and blue 0x32; this QColor
// constructor makes the colour opaque.
const QColor onlineGreen(0x2E7D32);

QLabel *heading(const QString &text)
{
    auto *label = new QLabel(text);
    setTextRole(label, TextRole::titleMedium);
    return label;
}

// Returns the card and hands its layout back through `layout`, which must not be null. The card
// has no parent yet; the layout it is added to gives it one.
QFrame *sectionCard(QVBoxLayout **layout)
{
    QFrame *frame = lan_ui::card(SurfaceRole::flatCard);
    *layout = new QVBoxLayout(frame);
    (*layout)->setContentsMargins(20, 16, 20, 16);
    (*layout)->setSpacing(12);
    return frame;
}

// An icon, a title and a subtitle side by side, and an optional widget at the end.
QWidget *iconRow(AppIcon icon, const QColor &colour, const QString &title, const QString &subtitle,
    QWidget *trailing = nullptr)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(16);
    auto *iconLabel = new QLabel;
    iconLabel->setPixmap(appIconPixmap(icon, 24, colour));
    layout->addWidget(iconLabel);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new QLabel(title);
    // The title can be a device's name; as plain text, characters such as < or & appear as they
    // are and are not taken for markup.
    titleLabel->setTextFormat(Qt::PlainText);
    setTextRole(titleLabel, TextRole::bodyMedium);
    texts->addWidget(titleLabel);
    auto *subtitleLabel = wrappedLabel(subtitle, TextRole::bodySmall);
    subtitleLabel->setObjectName(QStringLiteral("rowSubtitle"));
    texts->addWidget(subtitleLabel);
    // The texts take all spare width, which pushes the trailing widget to the right edge.
    layout->addLayout(texts, 1);
    if (trailing)
        layout->addWidget(trailing);
    return row;
}

// Swaps `old` for `fresh` in its layout; the old one goes later, since one of its buttons may
// be what asked for the change.
void replaceLater(QVBoxLayout *layout, QWidget *old, QWidget *fresh)
{
    // With no old widget the fresh one is appended; otherwise it takes the old one's exact place,
    // so the order of the sections stays the same.
    if (old) {
        layout->replaceWidget(old, fresh);
        old->hide();
        old->setParent(nullptr); // out of the screen's children at once
        old->deleteLater();
    } else {
        layout->addWidget(fresh);
    }
    // A widget added to a visible parent stays hidden until the layout is next activated. On a
    // page not shown yet this is skipped, and the widget appears with its parent.
    if (layout->parentWidget() && layout->parentWidget()->isVisible())
        fresh->show(); // at once, not at the layout's next turn
}

} // namespace

LanSettingsPage::LanSettingsPage(AppServices &services, Router &router, QWidget *parent)
    : QWidget(parent)
    , services_(services)
    , scaffold_(new PageScaffold(QStringLiteral("Máy chủ LAN"), &router))
{
    setObjectName(QStringLiteral("lanSettingsPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scaffold_);
    // centredColumn() fills in column_ through the pointer, so this has to run before anything is
    // added to the column.
    scaffold_->setBody(centredColumn(680, 24, &column_));
    column_->setSpacing(16);
    column_->addWidget(wrappedLabel(
        QStringLiteral("Cho nhiều máy trong CÙNG quán dùng chung một dữ liệu: máy thu ngân "
                       "làm máy chủ, tablet và máy khác làm máy khách. Chỉ chạy trong "
                       "mạng nội bộ (Wi-Fi/LAN) của quán, dữ liệu được mã hóa, không qua "
                       "Internet."),
        TextRole::bodyMedium));
    // A placeholder that holds the place between the introduction and the stretch; the rebuild()
    // at the end of the constructor swaps the real sections in.
    sections_ = new QWidget;
    column_->addWidget(sections_);
    column_->addStretch(1);

    LanProviders &lan = services_.lan();
    connect(&lan.epoch(), &LanEpoch::changed, this, &LanSettingsPage::rebuild);
    // The server object itself may be another one now, or none, so the page moves its subscription
    // first and then draws the card from the new object.
    connect(&lan, &LanProviders::serverChanged, this, [this] {
        watchServer();
        rebuildServer();
    });
    connect(&lan.clientManager(), &LanClientManager::stateChanged, this, [this] {
        // The pairing form follows the manager itself; only the paired card is redrawn.
        if (client_ && (paired_ || services_.lan().clientManager().hasPairing()))
            rebuild();
    });
    // The addresses are read once per opening of the screen, off the UI thread.
    services_.jobs().background(
        this, [] { return LanServer::localAddresses(); },
        [this](const QStringList &addresses) {
            addresses_ = addresses;
            rebuildServer();
        },
        [this](std::exception_ptr) {
            // A failed read ends as an empty list, so the card shows the text for no address and
            // addresses() no longer reports a read in progress.
            addresses_ = QStringList();
            rebuildServer();
        });
    watchServer();
    rebuild();
}

void LanSettingsPage::watchServer()
{
    // Drops the connections from the previous server to this page, so the page does not redraw for
    // a server that is no longer the current one and a repeated call does not connect twice.
    // watched_ is a QPointer and turns null if the server is destroyed, which makes the check
    // enough.
    if (watched_)
        watched_->disconnect(this);
    watched_ = services_.lan().server();
    if (watched_)
        connect(watched_, &LanServer::changed, this, &LanSettingsPage::rebuildServer);
}

void LanSettingsPage::rebuild()
{
    LanProviders &lan = services_.lan();
    // Both flags record what this drawing is based on; rebuildServer() and the handler of the
    // manager's state compare against them later.
    client_ = lan.isClient();
    paired_ = lan.clientManager().hasPairing();
    auto *fresh = new QWidget;
    auto *layout = new QVBoxLayout(fresh);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // The card and the switch belong to the sections about to be replaced. On a client both stay
    // null, which tells rebuildServer() and toggleSharing() that there is nothing to update.
    server_ = nullptr;
    switch_ = nullptr;
    if (client_) {
        layout->addWidget(clientSection());
    } else {
        server_ = serverSection();
        layout->addWidget(server_);
        layout->addWidget(becomeClientSection());
    }
    QWidget *old = std::exchange(sections_, fresh);
    replaceLater(column_, old, fresh);
}

void LanSettingsPage::rebuildServer()
{
    // There is no server card on a client, nor before the first rebuild(). The address read and
    // the server's signals may still call this then.
    if (client_ || !server_)
        return;
    // The cast holds because rebuild() gives sections_ a QVBoxLayout whenever it sets server_; the
    // placeholder, which has no layout, goes with a null server_ and has returned above.
    auto *layout = static_cast<QVBoxLayout *>(sections_->layout());
    QWidget *fresh = serverSection();
    replaceLater(layout, std::exchange(server_, fresh), fresh);
}

// ---- Sharing

QWidget *LanSettingsPage::serverSection()
{
    // The card is drawn from one snapshot, so its parts agree with each other. Without a server
    // there is no state: the switch is off and disabled, and the card ends after the explanation.
    LanServer *server = services_.lan().server();
    const std::optional<LanServerState> state
        = server ? std::optional(server->snapshot()) : std::nullopt;
    QVBoxLayout *layout = nullptr;
    QFrame *card = sectionCard(&layout);
    card->setObjectName(QStringLiteral("lanServerSection"));

    switch_ = new QCheckBox(QStringLiteral("Chia sẻ dữ liệu cho máy khác (máy chủ)"));
    switch_->setObjectName(QStringLiteral("lanSharingSwitch"));
    // Set before toggled is connected; the other way round, drawing a running server would itself
    // call toggleSharing().
    switch_->setChecked(state && state->running);
    // While a switch-over runs, a card redrawn by the server's signals gets a disabled switch too,
    // because busy_ is still set.
    switch_->setEnabled(!busy_ && server);
    connect(switch_, &QCheckBox::toggled, this, &LanSettingsPage::toggleSharing);
    layout->addWidget(switch_);
    layout->addWidget(wrappedLabel(
        QStringLiteral("Chỉ hoạt động khi Korvane đang mở trên máy này. Đóng Korvane thì các máy "
                       "khách mất kết nối."),
        TextRole::bodySmall));
    // Placed before the check for a running server, so the reason is still visible when the server
    // did not start.
    if (state && state->error) {
        auto *error = wrappedLabel(*state->error, TextRole::error);
        error->setObjectName(QStringLiteral("lanServerError"));
        layout->addWidget(error);
    }
    if (!state || !state->running)
        return card;

    layout->addWidget(dividerLine());
    layout->addWidget(heading(QStringLiteral("Địa chỉ nhập vào máy khách")));
    auto *addresses
        = new QLabel(lan_ui::addressLines(addresses_.value_or(QStringList()), state->port));
    addresses->setObjectName(QStringLiteral("lanAddresses"));
    addresses->setTextFormat(Qt::PlainText);
    addresses->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setTextRole(addresses, TextRole::bodyMedium);
    layout->addWidget(addresses);
    layout->addWidget(wrappedLabel(
        QStringLiteral("Nếu máy này bật tường lửa, hãy cho phép cổng trên trong mạng nội bộ. Nên đặt "
                       "IP cố định cho máy này trong router."),
        TextRole::bodySmall));
    layout->addWidget(pairingBox(*state, *server));
    layout->addWidget(heading(QStringLiteral("Máy đã ghép nối")));
    if (state->devices.isEmpty()) {
        auto *none = new QLabel(QStringLiteral("Chưa có máy nào."));
        setTextRole(none, TextRole::bodySmall);
        layout->addWidget(none);
    }
    // state->connected holds the ids of the devices online at the moment; a paired device missing
    // from it is drawn as offline.
    for (const PairedDevice &device : state->devices)
        layout->addWidget(deviceRow(device, state->connected.contains(device.id())));
    return card;
}

void LanSettingsPage::toggleSharing(bool on)
{
    // A second request while one is being carried out is ignored. Switching can make the server
    // signal a change, which redraws the card and its switch before the call returns.
    if (busy_)
        return;
    busy_ = true;
    if (switch_)
        switch_->setEnabled(false);
    try {
        // A refusal arrives as an AppException and ends as a notice; the code below runs in both
        // cases.
        services_.lan().setLanServerEnabled(on);
    } catch (const AppException &e) {
        showErrorNotice(this, e.message());
    }
    // Cleared before the redraw, as serverSection() reads it to enable the switch. The new switch
    // takes its position from the server's snapshot, so after a refusal it goes back to the real
    // state.
    busy_ = false;
    rebuildServer();
}

QWidget *LanSettingsPage::pairingBox(const LanServerState &state, LanServer &server)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("lanPairingBox"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(12);
    // The buttons may still exist when the server is gone, until the card is redrawn. The guarded
    // pointer turns null then, and the click does nothing.
    QPointer<LanServer> target(&server);
    // One of three forms is shown. A waiting request comes first, even if the pairing window is
    // still open; then the open window with its stop button; otherwise the button that opens one.
    if (state.pending) {
        QFrame *card = lan_ui::card(SurfaceRole::accentCard);
        auto *cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(20, 16, 20, 16);
        cardLayout->setSpacing(8);
        auto *who = new QLabel(
            QLatin1Char('"') + state.pending->name + QStringLiteral("\" muốn kết nối"));
        // The name comes from the other machine and is shown literally, not as rich text.
        who->setTextFormat(Qt::PlainText);
        setTextRole(who, TextRole::titleMedium);
        cardLayout->addWidget(who);
        cardLayout->addWidget(wrappedLabel(
            QStringLiteral("Mã so khớp (phải GIỐNG HỆT mã trên màn hình của máy đó)"),
            TextRole::bodyMedium));
        cardLayout->addWidget(lan_ui::codeLabel(state.pending->code));
        auto *buttons = new QHBoxLayout;
        auto *refuse = new QPushButton(QStringLiteral("Từ chối"));
        setButtonVariant(refuse, ButtonVariant::outlined);
        auto *approve = new QPushButton(QStringLiteral("Giống, ghép nối"));
        setButtonVariant(approve, ButtonVariant::filled);
        connect(refuse, &QPushButton::clicked, this, [target] {
            if (target)
                target->decidePairing(false);
        });
        connect(approve, &QPushButton::clicked, this, [target] {
            if (target)
                target->decidePairing(true);
        });
        buttons->addStretch(1);
        buttons->addWidget(refuse);
        buttons->addWidget(approve);
        cardLayout->addLayout(buttons);
        layout->addWidget(card);
    } else if (state.pairingUntil) {
        layout->addWidget(wrappedLabel(
            QStringLiteral("Đang chờ máy mới (2 phút). Trên máy khách nhập địa chỉ IP ở trên rồi "
                           "bấm \"Kết nối\"."),
            TextRole::bodyMedium));
        auto *stop = new QPushButton(QStringLiteral("Dừng"));
        setButtonVariant(stop, ButtonVariant::outlined);
        connect(stop, &QPushButton::clicked, this, [target] {
            if (target)
                target->closePairing();
        });
        auto *row = new QHBoxLayout;
        row->addWidget(stop);
        row->addStretch(1);
        layout->addLayout(row);
    } else {
        auto *open = new QPushButton(
            appIcon(AppIcon::link, QColor(scheme::onPrimary), 18), QStringLiteral("Ghép nối máy mới"));
        open->setObjectName(QStringLiteral("lanOpenPairing"));
        setButtonVariant(open, ButtonVariant::filled);
        // With 9 paired devices a tenth can still be added; at 10 the button is disabled until one
        // is revoked.
        open->setEnabled(state.devices.size() < 10);
        connect(open, &QPushButton::clicked, this, [target] {
            if (target)
                target->openPairing();
        });
        auto *row = new QHBoxLayout;
        row->addWidget(open);
        row->addStretch(1);
        layout->addLayout(row);
    }
    return box;
}

QWidget *LanSettingsPage::deviceRow(const PairedDevice &device, bool connected)
{
    auto *revoke = new QPushButton(QStringLiteral("Thu hồi"));
    setButtonVariant(revoke, ButtonVariant::text);
    // The device is captured by copy, because the snapshot it comes from ends with
    // serverSection(), long before a click.
    connect(revoke, &QPushButton::clicked, this, [this, device] { confirmRevoke(device); });
    QWidget *row = iconRow(connected ? AppIcon::wifi : AppIcon::wifiOff,
        connected ? onlineGreen : QColor(scheme::onSurfaceVariant), device.name,
        lan_ui::deviceSubtitle(device, connected), revoke);
    row->setObjectName(QStringLiteral("lanDeviceRow"));
    return row;
}

void LanSettingsPage::confirmRevoke(const PairedDevice &device)
{
    const bool yes = titledConfirmDialog(this, Yes::actsOnTheWarning,
        QStringLiteral("Thu hồi \"") + device.name + QStringLiteral("\"?"),
        QStringLiteral("Máy này bị ngắt ngay và không dùng được dữ liệu nữa cho tới khi ghép nối "
                       "lại. Hãy thu hồi khi mất tablet hoặc không còn dùng máy đó."),
        QStringLiteral("Thu hồi"));
    if (!yes)
        return;
    // The server is asked for after the dialog has closed, not before: while the question was
    // open, it may have been switched off or replaced.
    if (LanServer *server = services_.lan().server())
        server->revoke(device.id());
}

QWidget *LanSettingsPage::becomeClientSection()
{
    QVBoxLayout *layout = nullptr;
    QFrame *card = sectionCard(&layout);
    layout->addWidget(heading(QStringLiteral("Dùng máy này làm máy khách")));
    layout->addWidget(wrappedLabel(
        QStringLiteral("Máy này sẽ dùng dữ liệu của máy chủ thay cho dữ liệu riêng. Dữ liệu cũ "
                       "trên máy này KHÔNG bị xóa nhưng sẽ không dùng nữa cho tới khi bỏ ghép "
                       "nối. Cấu hình máy in của máy này giữ riêng."),
        TextRole::bodyMedium));
    auto *button = new QPushButton(appIcon(AppIcon::devices, QColor(scheme::primary), 18),
        QStringLiteral("Kết nối tới máy chủ..."));
    button->setObjectName(QStringLiteral("lanBecomeClient"));
    setButtonVariant(button, ButtonVariant::outlined);
    // Only the mode is switched here. The page redraws when the LAN epoch reports a change, and
    // the client section then replaces both cards.
    connect(button, &QPushButton::clicked, this,
        [this] { services_.lan().setLanClientMode(true); });
    auto *row = new QHBoxLayout;
    row->addWidget(button);
    row->addStretch(1);
    layout->addLayout(row);
    return card;
}

// ---- On a client

QWidget *LanSettingsPage::clientSection()
{
    LanProviders &lan = services_.lan();
    // The same test that rebuild() stores in paired_, so the flag matches the widget built here.
    if (lan.clientManager().hasPairing())
        return pairedClientCard();
    // The callback refers to the LAN providers directly and not to the page, so they have to
    // outlive this view.
    return new LanConnectView(lan.clientManager(), [&lan] { lan.setLanClientMode(false); },
        QStringLiteral("Dùng máy này độc lập"));
}

QWidget *LanSettingsPage::pairedClientCard()
{
    LanProviders &lan = services_.lan();
    LanClientManager &manager = lan.clientManager();
    const LanClientState &state = manager.state();
    const DeviceStore &store = lan.deviceStore();
    const bool connected = state.phase == LanClientPhase::connected;
    // A missing host leaves an empty place and a missing name becomes "Máy khách". With host
    // "quay1", port 5000 and no name, the line reads "Máy chủ quay1:5000 · tên máy: Máy khách".
    QString subtitle = QStringLiteral("Máy chủ ")
        + store.get(QStringLiteral("lan_server_host")).value_or(QString()) + QLatin1Char(':')
        + QString::number(manager.serverPort()) + QStringLiteral(" · tên máy: ")
        + store.get(QStringLiteral("lan_device_name")).value_or(QStringLiteral("Máy khách"));
    // The shop's name is optional and may also be empty; in both cases the line ends after the
    // device's name, with no dangling label.
    if (state.shopName && !state.shopName->isEmpty())
        subtitle += QStringLiteral(" · quán: ") + *state.shopName;

    QVBoxLayout *layout = nullptr;
    QFrame *card = sectionCard(&layout);
    card->setObjectName(QStringLiteral("lanClientCard"));
    layout->addWidget(heading(QStringLiteral("Máy này là máy khách")));
    layout->addWidget(iconRow(connected ? AppIcon::wifi : AppIcon::wifiOff,
        connected ? onlineGreen : QColor(scheme::onSurfaceVariant),
        connected ? QStringLiteral("Đã kết nối") : QStringLiteral("Chưa kết nối"), subtitle));
    auto *unpair = new QPushButton(QStringLiteral("Bỏ ghép nối, dùng độc lập"));
    setButtonVariant(unpair, ButtonVariant::outlined);
    connect(unpair, &QPushButton::clicked, this, [this] {
        const bool yes = titledConfirmDialog(this, Yes::actsOnTheWarning,
            QStringLiteral("Bỏ ghép nối?"),
            QStringLiteral("Máy này sẽ ngừng dùng dữ liệu của máy chủ và quay về chế độ độc lập. "
                           "Dữ liệu trên máy chủ không bị mất."),
            QStringLiteral("Bỏ ghép nối"));
        // A declined question leaves the pairing and the mode as they were.
        if (yes)
            services_.lan().setLanClientMode(false);
    });
    auto *row = new QHBoxLayout;
    row->addWidget(unpair);
    row->addStretch(1);
    layout->addLayout(row);
    return card;
}
