/*
 * Covers the application with an opaque layer while a LAN client has no live connection to its
 * host. LanGate keeps the application widget in its layout; on signals from the LAN epoch and the
 * client manager, refresh() reduces the current state to one of three cases and showLayer() puts
 * that case on screen. The reconnect card listens to the same manager itself and redraws its
 * content on each state change, so the gate swaps layers only when the case changes. Replaced
 * widgets are hidden and detached at once but deleted later, because a click inside them can be
 * what started the change.
 */
#include "features/lan/lan_gate.h"

#include "services/app_services.h"
#include "data/device/device_store.h"
#include "features/lan/lan_connect_view.h"
#include "features/lan/lan_texts.h"
#include "lan/lan_providers.h"
#include "ui/app_icons.h"
#include "ui/focus_owner.h"
#include "ui/style_roles.h"
#include "ui/theme.h"
#include "ui/wrapped_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString unpairText()
{
    return QStringLiteral("Dùng máy này độc lập");
}

} // namespace

// ---- The gate

LanGate::LanGate(AppServices &services, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , services_(services)
    , child_(child)
{
    setObjectName(QStringLiteral("lanGate"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The child goes into the layout but the covering layer does not: the layer lies over the
    // child, with its geometry set by hand.
    layout->addWidget(child);
    LanProviders &lan = services_.lan();
    connect(&lan.epoch(), &LanEpoch::changed, this, &LanGate::refresh);
    connect(&lan.clientManager(), &LanClientManager::stateChanged, this, &LanGate::refresh);
    // The two signals report later changes only, so the state at start is read once here.
    refresh();
}

QWidget *LanGate::cover() const
{
    return layer_;
}

void LanGate::refresh()
{
    // A machine that is not a client shows the application whatever the manager's phase is. For a
    // client, the phase connecting gives the reconnect card when a pairing is stored and the
    // pairing form when none is; connected uncovers the application.
    LanProviders &lan = services_.lan();
    LanClientManager &manager = lan.clientManager();
    if (!lan.isClient() || manager.state().phase == LanClientPhase::connected)
        showLayer(Shown::application);
    else
        showLayer(manager.hasPairing() ? Shown::reconnect : Shown::firstPair);
}

void LanGate::showLayer(Shown what)
{
    // Nothing to do when the wanted case is on screen already. The manager may change state while
    // somebody types in the pairing form, and a new layer each time would lose that input. The
    // second half checks that layer_ agrees with the case: null for the application, set for the
    // other two.
    if (what == shown_ && (what == Shown::application) == (layer_ == nullptr))
        return;
    shown_ = what;
    if (layer_) {
        // Later: the layer may be in the middle of handling the click that led here.
        layer_->hide();
        layer_->setParent(nullptr); // out of the screen's children at once
        layer_->deleteLater();
        layer_ = nullptr;
    }
    if (what == Shown::application)
        return;
    layer_ = new QWidget(this);
    layer_->setObjectName(QStringLiteral("lanGateLayer"));
    // A plain child widget paints no background by default; without this fill the application
    // would show through.
    layer_->setAutoFillBackground(true);
    QPalette palette = layer_->palette();
    palette.setColor(QPalette::Window, QColor(scheme::surface));
    layer_->setPalette(palette);
    // The layer's focus is kept as a screen's is: the button a pairing disables holds it.
    new FocusOwner(layer_, [layer = layer_]() -> QWidget * { return layer; });
    auto *layout = new QVBoxLayout(layer_);
    layout->setContentsMargins(0, 0, 0, 0);
    if (what == Shown::firstPair) {
        // The callback keeps a reference to the LAN providers, so they have to outlive the layer.
        LanProviders &lan = services_.lan();
        layout->addWidget(new LanConnectView(
            lan.clientManager(), [&lan] { lan.setLanClientMode(false); }, unpairText()));
    } else {
        layout->addWidget(new LanReconnectCard(services_));
    }
    // No layout sizes the layer, so it takes the gate's whole area here and again in
    // resizeEvent(). A child created under a visible parent stays hidden until show(), and raise()
    // puts it above the application widget.
    layer_->setGeometry(rect());
    layer_->show();
    layer_->raise();
}

void LanGate::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (layer_)
        layer_->setGeometry(rect());
}

// ---- The reconnect card

LanReconnectCard::LanReconnectCard(AppServices &services, QWidget *parent)
    : QWidget(parent)
    , services_(services)
{
    setObjectName(QStringLiteral("lanReconnectCard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *frame = lan_ui::card(SurfaceRole::flatCard);
    frame->setMaximumWidth(520);
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(24, 24, 24, 24);
    // An empty placeholder, so that the first rebuild() already has a widget in frameLayout_ to
    // replace.
    content_ = new QWidget;
    frameLayout->addWidget(content_);
    frameLayout_ = frameLayout;
    row->addWidget(frame, 10); // as wide as it may be; the sides take what is left
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
    connect(&services_.lan().clientManager(), &LanClientManager::stateChanged, this,
        &LanReconnectCard::rebuild);
    rebuild();
}

QString LanReconnectCard::messageText() const
{
    // Found by the object name that rebuild() gives the label. Without a message no such label is
    // built, and the result is an empty string.
    auto *label = content_->findChild<QLabel *>(QStringLiteral("lanStateMessage"));
    return label ? label->text() : QString();
}

bool LanReconnectCard::progressShown() const
{
    return content_->findChild<QProgressBar *>() != nullptr;
}

void LanReconnectCard::rebuild()
{
    // Draws the whole content anew from the manager's state and confirming_. content_ is switched
    // to the new widget first, so messageText() and progressShown() do not find parts of the old
    // one while it waits for deletion.
    LanProviders &lan = services_.lan();
    LanClientManager &manager = lan.clientManager();
    const LanClientState &state = manager.state();
    // The old content goes later: one of its buttons may be what asked for this.
    QWidget *old = std::exchange(content_, new QWidget);
    frameLayout_->replaceWidget(old, content_);
    old->hide();
    old->setParent(nullptr); // out of the screen's children at once
    old->deleteLater();
    auto *layout = new QVBoxLayout(content_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    auto *head = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setPixmap(appIconPixmap(AppIcon::wifiOff, 32, QColor(scheme::error)));
    head->addWidget(icon);
    auto *title = new QLabel(QStringLiteral("Mất kết nối máy chủ"));
    setTextRole(title, TextRole::title);
    head->addWidget(title, 1);
    layout->addLayout(head);

    // With no host stored the sentence is built around an empty name.
    const QString host = lan.deviceStore().get(QStringLiteral("lan_server_host")).value_or(QString());
    layout->addWidget(wrappedLabel(QStringLiteral("Máy này đang dùng chung dữ liệu với máy chủ ")
            + host
            + QStringLiteral(". Chưa nối được nên tạm thời không bán hàng được. Ứng dụng tự thử "
                             "nối lại."),
        TextRole::bodyMedium));
    if (state.message) {
        auto *message = wrappedLabel(*state.message, TextRole::bodySmall);
        message->setObjectName(QStringLiteral("lanStateMessage"));
        layout->addWidget(message);
    }
    if (state.phase == LanClientPhase::connecting) {
        auto *progress = new QProgressBar;
        // Equal minimum and maximum make Qt draw a busy bar that shows activity without a
        // percentage.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedHeight(4);
        layout->addWidget(progress);
    }
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    // The step is kept in a member, not in the widgets, so a state change that redraws the card in
    // the middle of the question does not throw the user back to the first pair of buttons.
    if (!confirming_) {
        auto *retry = new QPushButton(QStringLiteral("Thử nối ngay"));
        setButtonVariant(retry, ButtonVariant::filled);
        connect(retry, &QPushButton::clicked, this, [&manager] { manager.retryNow(); });
        auto *unpair = new QPushButton(QStringLiteral("Bỏ ghép nối, dùng độc lập"));
        setButtonVariant(unpair, ButtonVariant::text);
        connect(unpair, &QPushButton::clicked, this, [this] {
            confirming_ = true;
            rebuild();
        });
        buttons->addWidget(retry);
        buttons->addWidget(unpair);
    } else {
        layout->addWidget(wrappedLabel(
            QStringLiteral("Máy này sẽ ngừng dùng dữ liệu của máy chủ và quay về dữ liệu riêng "
                           "của chính nó (nếu có). Dữ liệu trên máy chủ không bị mất."),
            TextRole::bodyMedium));
        auto *confirm = new QPushButton(QStringLiteral("Bỏ ghép nối"));
        setButtonVariant(confirm, ButtonVariant::filled);
        connect(confirm, &QPushButton::clicked, this, [&lan] { lan.setLanClientMode(false); });
        auto *cancel = new QPushButton(QStringLiteral("Hủy"));
        setButtonVariant(cancel, ButtonVariant::text);
        connect(cancel, &QPushButton::clicked, this, [this] {
            confirming_ = false;
            rebuild();
        });
        buttons->addWidget(confirm);
        buttons->addWidget(cancel);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // On the first call, from the constructor, the card is not visible yet and its content appears
    // together with it. Later calls put a new child into a visible card, which has to be shown
    // explicitly.
    if (isVisible())
        content_->show(); // with all its parts, at once
}
