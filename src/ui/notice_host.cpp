#include "ui/notice_host.h"

#include "ui/style_roles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

namespace {

constexpr int kMargin = 16;

} // namespace

NoticeHost::NoticeHost(QWidget *window)
    : QFrame(window)
    , label_(new QLabel(this))
{
    setObjectName(QStringLiteral("noticeHost"));
    setTextRole(this, TextRole::notice);
    setAttribute(Qt::WA_StyledBackground);
    label_->setWordWrap(true);
    label_->setTextFormat(Qt::PlainText);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(label_);

    hideTimer_.setSingleShot(true);
    hideTimer_.setInterval(kDisplayMs);
    connect(&hideTimer_, &QTimer::timeout, this, &NoticeHost::hideNotice);

    window->installEventFilter(this);
    hide();
}

NoticeHost *NoticeHost::forWindow(QWidget *widget)
{
    QWidget *window = widget->window();
    if (NoticeHost *host = findForWindow(window))
        return host;
    return new NoticeHost(window);
}

NoticeHost *NoticeHost::findForWindow(const QWidget *widget)
{
    return widget->window()->findChild<NoticeHost *>(
        QStringLiteral("noticeHost"), Qt::FindDirectChildrenOnly);
}

void NoticeHost::showNotice(const QString &text)
{
    hideNotice();
    label_->setText(text);
    placeAtBottom();
    show();
    raise();
    hideTimer_.start();
}

void NoticeHost::hideNotice()
{
    hideTimer_.stop();
    hide();
    label_->clear();
}

QString NoticeHost::currentText() const
{
    return isHidden() ? QString() : label_->text();
}

bool NoticeHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && !isHidden())
        placeAtBottom();
    return QFrame::eventFilter(watched, event);
}

void NoticeHost::placeAtBottom()
{
    const QWidget *window = parentWidget();
    const int width = std::clamp(window->width() - 2 * kMargin, 0, kWidth);
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                     : sizeHint().height();
    setGeometry((window->width() - width) / 2, window->height() - kMargin - height, width, height);
}

void showNotice(QWidget *from, const QString &text)
{
    if (from)
        NoticeHost::forWindow(from)->showNotice(text);
}
