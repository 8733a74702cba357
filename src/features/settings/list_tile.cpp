/*
 * Builds a button-like row from an icon, a title, a subtitle and optional trailing widgets.
 * enterEvent() and leaveEvent() keep hovered_, and paintEvent() combines it with the button's
 * pressed and focus states to draw a shade and a focus ring, neither of them on a row that is not
 * interactive.
 */
#include "features/settings/list_tile.h"

#include "ui/theme.h"
#include "ui/style_roles.h"
#include "ui/wrapped_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The mouse passes through the text to the row, so the texts and the space around them act as one
// button.
QLabel *textLabel(const QString &text, TextRole role)
{
    QLabel *label = wrappedLabel(text, role);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

ListTile::ListTile(
    const QPixmap &icon, const QString &title, const QString &subtitle, QWidget *parent)
    : QAbstractButton(parent)
    , row_(new QHBoxLayout(this))
    , icon_(new QLabel)
    , title_(textLabel(title, TextRole::titleMedium))
    , subtitle_(textLabel(subtitle, TextRole::bodySmall))
{
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    // Tab only: a row that took the focus on a click would stay highlighted afterwards.
    setFocusPolicy(Qt::TabFocus);
    setMinimumHeight(56);
    row_->setContentsMargins(16, 8, 16, 8);
    row_->setSpacing(16);
    icon_->setPixmap(icon);
    icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row_->addWidget(icon_, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    subtitle_->setVisible(!subtitle.isEmpty());
    row_->addLayout(texts, 1);
}

// hovered_ is kept for a plain row too, so one made interactive under the pointer is shaded at
// once.
void ListTile::setInteractive(bool interactive)
{
    interactive_ = interactive;
    setCursor(interactive ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(interactive ? Qt::TabFocus : Qt::NoFocus);
    update();
}

// The texts take the spare width through their stretch of 1, which pushes the widget to the row's
// end; a second one lands after the first.
void ListTile::setTrailing(QWidget *widget)
{
    row_->addWidget(widget, 0, Qt::AlignVCenter);
}

QString ListTile::titleText() const
{
    return title_->text();
}

QString ListTile::subtitleText() const
{
    return subtitle_->isHidden() ? QString() : subtitle_->text();
}

void ListTile::paintEvent(QPaintEvent *)
{
    if (!interactive_ || !(hovered_ || isDown() || hasFocus()))
        return;
    QPainter painter(this);
    if (hovered_ || isDown()) {
        QColor overlay(scheme::onSurface);
        overlay.setAlphaF(isDown() ? 0.12F : 0.08F);
        painter.fillRect(rect(), overlay);
    }
    // A shade alone would read the same as the row under the pointer: the keyboard's row
    // gets the ring every other control shows.
    if (hasFocus()) {
        painter.setPen(QPen(QColor(scheme::primary), 2));
        painter.setBrush(Qt::NoBrush);
        // The 2-unit pen is centred on the outline, so moving it in by 1 keeps the ring inside: on
        // a height of 56 it covers 0 to 2 and 54 to 56.
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

void ListTile::enterEvent(QEnterEvent *event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ListTile::leaveEvent(QEvent *event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}
