#include "features/backup/backup_card.h"

#include "ui/style_roles.h"
#include "ui/theme.h"
#include "ui/wrapped_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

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
