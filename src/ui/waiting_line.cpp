/*
 * Shows a busy indicator with a sentence once a wait outlasts a delay: start arms a single-shot
 * timer whose timeout shows the widget, and stop cancels the timer and hides it.
 */
#include "ui/waiting_line.h"

#include "ui/busy_indicator.h"
#include "ui/style_roles.h"

#include <QHBoxLayout>
#include <QLabel>

WaitingLine::WaitingLine(const QString &text, QWidget *parent)
    : QWidget(parent)
    , text_(new QLabel(text, this))
{
    setObjectName(QStringLiteral("waitingLine"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *indicator = new BusyIndicator(this);
    indicator->setFixedSize(24, 24);
    layout->addWidget(indicator);
    text_->setWordWrap(true);
    text_->setTextFormat(Qt::PlainText);
    setTextRole(text_, TextRole::bodyMedium);
    layout->addWidget(text_, 1);
    delay_.setSingleShot(true);
    connect(&delay_, &QTimer::timeout, this, &QWidget::show);
    // Hidden explicitly, so that showing the parent does not bring the line up before its delay.
    hide();
}

void WaitingLine::setText(const QString &text)
{
    text_->setText(text);
}

QString WaitingLine::text() const
{
    return text_->text();
}

void WaitingLine::start(int delayMs)
{
    delay_.start(delayMs);
}

void WaitingLine::stop()
{
    // A timer left running would show the line after the wait has ended.
    delay_.stop();
    hide();
}
