#include "features/backup/backup_card.h"

#include "ui/style_roles.h"
#include "ui/theme.h"
#include "ui/wrapped_label.h"

#include <QChildEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The controls of `layout` that Tab reaches, in the order the layout shows them.
void collectControls(const QLayout *layout, QList<QWidget *> &controls)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (const QLayout *inner = item->layout())
            collectControls(inner, controls);
        else if (QWidget *widget = item->widget(); widget && (widget->focusPolicy() & Qt::TabFocus))
            controls << widget;
    }
}

} // namespace

BackupCard::BackupCard(const QString &title, QWidget *parent)
    : QFrame(parent)
{
    setSurfaceRole(this, SurfaceRole::card);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    column->addWidget(wrappedLabel(title, TextRole::titleMedium));
    text_ = wrappedLabel(QString(), TextRole::bodyMedium);
    text_->hide();
    column->addWidget(text_);
    content_ = new QVBoxLayout;
    content_->setContentsMargins(0, 0, 0, 0);
    content_->setSpacing(6);
    column->addLayout(content_);
    actions_ = new QHBoxLayout;
    actions_->setContentsMargins(0, 4, 0, 0);
    actions_->setSpacing(8);
    column->addLayout(actions_);
    footer_ = wrappedLabel(QString(), TextRole::bodySmall);
    footer_->hide();
    column->addWidget(footer_);
}

void BackupCard::setText(const QString &text)
{
    text_->setText(text);
    text_->setVisible(!text.isEmpty());
}

QString BackupCard::text() const
{
    return text_->text();
}

void BackupCard::setFooter(const QString &footer)
{
    footer_->setText(footer);
    footer_->setVisible(!footer.isEmpty());
}

QString BackupCard::footer() const
{
    return footer_->isHidden() ? QString() : footer_->text();
}

bool BackupCard::event(QEvent *event)
{
    // A widget joins the window's focus chain after it is told to the card: placed a turn later.
    if (event->type() == QEvent::ChildAdded
        && static_cast<QChildEvent *>(event)->child()->isWidgetType() && !placementQueued_) {
        placementQueued_ = true;
        QTimer::singleShot(0, this, &BackupCard::placeControlsInTabOrder);
    }
    return QFrame::event(event);
}

void BackupCard::placeControlsInTabOrder()
{
    placementQueued_ = false;
    QList<QWidget *> controls;
    collectControls(layout(), controls);
    if (controls.isEmpty())
        return;
    // Qt puts a control made later after the last one of the window; the card itself stays
    // where it was built, so its controls go right after the last control that precedes it.
    QWidget *before = previousInFocusChain();
    while (before && before != window()
        && (isAncestorOf(before) || !(before->focusPolicy() & Qt::TabFocus)))
        before = before->previousInFocusChain();
    if (before && before != window())
        controls.prepend(before);
    for (qsizetype i = 1; i < controls.size(); ++i)
        QWidget::setTabOrder(controls.at(i - 1), controls.at(i));
}
