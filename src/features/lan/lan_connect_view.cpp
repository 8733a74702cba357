/*
 * Shows the LAN pairing form and runs one pairing attempt at a time. connectToHost() reads the
 * fields, marks the view busy and hands the work to the manager, whose callback ends the attempt.
 * Whatever changes, whether the manager's state or the attempt's start or end, leads to refresh(),
 * which works out every changing widget from the manager's state, busy_, ownError_ and
 * dismissedMessage_. Code that changes one of these and wants it seen must call refresh()
 * afterwards.
 */
#include "features/lan/lan_connect_view.h"

#include "domain/app_exception.h"
#include "features/lan/lan_texts.h"
#include "ui/app_icons.h"
#include "ui/busy_indicator.h"
#include "ui/captioned_field.h"
#include "ui/field_refusals.h"
#include "ui/page_scaffold.h"
#include "ui/theme.h"
#include "ui/wrapped_label.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// `numeric` is only a hint to on-screen keyboards and rejects nothing, so the text still has to be
// parsed when it is used.
QLineEdit *field(const QString &text, const QString &placeholder, bool numeric)
{
    auto *edit = new QLineEdit(text);
    edit->setPlaceholderText(placeholder);
    if (numeric)
        edit->setInputMethodHints(Qt::ImhPreferNumbers);
    return edit;
}

} // namespace

LanConnectView::LanConnectView(LanClientManager &manager, std::function<void()> secondaryAction,
    const QString &secondaryLabel, QWidget *parent)
    : QWidget(parent)
    , manager_(manager)
    , secondaryAction_(std::move(secondaryAction))
{
    setObjectName(QStringLiteral("lanConnectView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout *column = nullptr;
    // centredColumn() fills in `column`, so nothing can be added to it before this call.
    outer->addWidget(centredColumn(520, 24, &column));
    column->setSpacing(16);

    auto *heading = new QLabel(QStringLiteral("Kết nối máy chủ của quán"));
    setTextRole(heading, TextRole::title);
    column->addWidget(heading);
    column->addWidget(wrappedLabel(
        QStringLiteral("Máy này sẽ dùng chung dữ liệu với máy thu ngân (máy chủ) trong cùng "
                       "mạng Wi-Fi/LAN của quán. Trên máy chủ: Cài đặt → Máy chủ LAN → bật chia "
                       "sẻ rồi bấm \"Ghép nối máy mới\". Nhập địa chỉ IP hiện trên máy chủ vào "
                       "đây."),
        TextRole::bodyMedium));

    // The code, while the host's owner compares it.
    auto *codeCard = lan_ui::card(SurfaceRole::accentCard);
    // The card and the form sit in the same column, and refresh() shows exactly one of them.
    codeCard_ = codeCard;
    auto *codeLayout = new QVBoxLayout(codeCard);
    codeLayout->setContentsMargins(20, 20, 20, 20);
    auto *codeTitle = new QLabel(QStringLiteral("Mã so khớp"));
    codeTitle->setAlignment(Qt::AlignCenter);
    setTextRole(codeTitle, TextRole::titleMedium);
    codeLayout->addWidget(codeTitle);
    code_ = lan_ui::codeLabel(QString());
    codeLayout->addWidget(code_);
    auto *codeHint = wrappedLabel(
        QStringLiteral("Trên máy chủ cũng đang hiện một mã. Nếu GIỐNG HỆT, bấm \"Giống, ghép "
                       "nối\" trên máy chủ. Nếu khác, bấm \"Từ chối\": có thể có người đang chen "
                       "vào mạng."),
        TextRole::bodyMedium);
    codeHint->setAlignment(Qt::AlignCenter);
    codeLayout->addWidget(codeHint);
    column->addWidget(codeCard);

    // The form.
    form_ = new QWidget;
    auto *formLayout = new QVBoxLayout(form_);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(12);
    host_ = field(QString(), QStringLiteral("192.168.1.10"), true);
    host_->setObjectName(QStringLiteral("lanHostField"));
    formLayout->addWidget(captionedField(QStringLiteral("Địa chỉ IP máy chủ"), host_));
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    name_ = field(QStringLiteral("Tablet"), QString(), false);
    name_->setObjectName(QStringLiteral("lanNameField"));
    name_->setMaxLength(40);
    port_ = field(QStringLiteral("47600"), QString(), true);
    port_->setObjectName(QStringLiteral("lanPortField"));
    // Five characters are enough for the highest port number, 65535.
    port_->setMaxLength(5);
    auto *portBox = captionedField(QStringLiteral("Cổng"), port_);
    portBox->setFixedWidth(120);
    row->addWidget(captionedField(QStringLiteral("Tên máy này"), name_), 1);
    row->addWidget(portBox);
    formLayout->addLayout(row);
    column->addWidget(form_);

    error_ = wrappedLabel(QString(), TextRole::error);
    error_->setObjectName(QStringLiteral("lanConnectError"));
    column->addWidget(error_);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    // Made without text or icon; refresh() sets both, as they depend on the state.
    main_ = new QPushButton;
    main_->setObjectName(QStringLiteral("lanConnectButton"));
    setButtonVariant(main_, ButtonVariant::filled);
    spinner_ = new BusyIndicator;
    spinner_->setFixedSize(24, 24);
    spinner_->hide();
    secondary_ = new QPushButton(secondaryLabel);
    setButtonVariant(secondary_, ButtonVariant::text);
    buttons->addWidget(main_);
    buttons->addWidget(spinner_);
    buttons->addWidget(secondary_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);

    connect(main_, &QPushButton::clicked, this, &LanConnectView::connectToHost);
    connect(secondary_, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a view made without an action ignores the
        // click.
        if (secondaryAction_)
            secondaryAction_();
    });
    // Enter in a field takes the same path as the button, including its busy check.
    for (QLineEdit *edit : {host_, name_, port_})
        connect(edit, &QLineEdit::returnPressed, this, &LanConnectView::connectToHost);
    connect(&manager_, &LanClientManager::stateChanged, this, &LanConnectView::refresh);
    // A refusal answers the address typed: it goes once the person changes it.
    connect(FieldRefusals::follow(this), &FieldRefusals::dropped, this, [this] {
        ownError_.clear();
        // The manager still holds its message after the edit, so the text is remembered here to
        // stop the next refresh() from bringing it back.
        dismissedMessage_ = manager_.state().message;
    });
    // Sets the first texts and hides the code card if no code is waiting, before any stateChanged
    // arrives.
    refresh();
}

QString LanConnectView::errorText() const
{
    // isHidden() tells whether the label itself was hidden, so the answer is right even while the
    // whole view is not on screen.
    return error_->isHidden() ? QString() : error_->text();
}

QString LanConnectView::shownCode() const
{
    // isVisibleTo() asks whether the card would show if this view did, so it too works before the
    // view is on screen.
    return codeCard_->isVisibleTo(this) ? code_->text() : QString();
}

void LanConnectView::connectToHost()
{
    if (busy_)
        return;
    // Set before the work starts, so a second click or Enter returns at the check above until the
    // callback clears it.
    busy_ = true;
    ownError_.clear();
    // A new attempt may fail with the very message dismissed before, and that one has to be shown
    // again.
    dismissedMessage_.reset();
    bool ok = false;
    // Surrounding spaces are dropped, so " 47600 " gives 47600; an empty field or letters reach
    // pair() as port 0.
    int port = port_->text().trimmed().toInt(&ok, 10);
    if (!ok)
        port = 0;
    // Locks the fields and drops the old error before pair() is called, so the callback's own
    // refresh() always comes later.
    refresh();
    // The view may be closed while pairing runs; the guarded pointer turns null then, and the
    // callback returns without touching it.
    QPointer<LanConnectView> self(this);
    manager_.pair(name_->text().trimmed(), host_->text().trimmed(), port, this,
        [self](std::exception_ptr error) {
            if (!self)
                return;
            // Cleared before refresh(), which would otherwise keep the fields locked and hold back
            // the manager's message.
            self->busy_ = false;
            if (error) {
                // An exception_ptr can only be read by throwing it again. An AppException carries
                // a sentence shown as it is, while other standard exceptions get a prefix before
                // their what() text.
                try {
                    std::rethrow_exception(error);
                } catch (const AppException &e) {
                    self->ownError_ = e.message();
                } catch (const std::exception &e) {
                    self->ownError_ = QStringLiteral("Lỗi kết nối: ") + QString::fromLocal8Bit(e.what());
                }
            }
            self->refresh();
        });
}

void LanConnectView::refresh()
{
    const LanClientState &state = manager_.state();
    // Both conditions count: while pairing has no code yet, the form stays in view with its fields
    // locked.
    const bool showCode = state.phase == LanClientPhase::pairing && state.code.has_value();
    codeCard_->setVisible(showCode);
    if (showCode)
        code_->setText(lan_ui::codeText(*state.code));
    form_->setVisible(!showCode);
    for (QLineEdit *edit : {host_, name_, port_})
        edit->setEnabled(!busy_);

    // The attempt's own error comes first. The manager's message fills in only when unpaired, idle
    // and not dismissed: once a field is edited, the same message stays away, but a different one
    // is shown.
    QString error = ownError_;
    if (error.isEmpty() && state.phase == LanClientPhase::unpaired && !busy_
        && state.message != dismissedMessage_)
        error = state.message.value_or(QString());
    error_->setText(error);
    error_->setVisible(!error.isEmpty());

    main_->setText(showCode ? QStringLiteral("Đang chờ chủ quán xác nhận...")
                            : QStringLiteral("Kết nối và ghép nối"));
    main_->setIcon(busy_ ? QIcon() : appIcon(AppIcon::link, QColor(scheme::onPrimary), 18));
    main_->setEnabled(!busy_);
    spinner_->setVisible(busy_);
    // Off only while busy without a code. Once the code shows, the wait depends on someone at the
    // host, so the person can still choose the other way.
    secondary_->setEnabled(!busy_ || showCode);
}
