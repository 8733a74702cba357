/*
 * Shows one of two stacked pages while the data opens: a busy indicator, or the failure with its
 * detail and a retry button. The constructor builds both pages once, and showState() then picks
 * between them from what AppServices reports. Retrying only asks AppServices to reload; the page
 * changes when dataStateChanged comes back.
 */
#include "app/splash_page.h"

#include "ui/app_icons.h"
#include "services/app_services.h"
#include "ui/theme.h"
#include "ui/busy_indicator.h"
#include "ui/style_roles.h"

#include <QLabel>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

SplashPage::SplashPage(AppServices &services, QWidget *parent)
    : QWidget(parent)
    , services_(services)
    , pages_(new QStackedLayout(this))
    , waiting_(new QWidget)
    , failure_(new QWidget)
    , error_(new QLabel)
{
    auto *waitingLayout = new QVBoxLayout(waiting_);
    waitingLayout->addWidget(new BusyIndicator, 0, Qt::AlignCenter);

    // The failure may carry a long detail (a path, SQLite's own words): it is laid out whole
    // and scrolls when the window is short, never drawn over the headline.
    auto *failureContent = new QWidget;
    auto *failureLayout = new QVBoxLayout(failureContent);
    failureLayout->setContentsMargins(24, 24, 24, 24);
    failureLayout->setSpacing(12);
    // This stretch and the equal one at the end centre the block vertically when there is height
    // to spare, and shrink to nothing when there is not.
    failureLayout->addStretch(1);
    auto *icon = new QLabel;
    icon->setPixmap(appIconPixmap(AppIcon::error, 48, QColor(scheme::error)));
    failureLayout->addWidget(icon, 0, Qt::AlignHCenter);
    auto *headline = new QLabel(QStringLiteral("Không mở được dữ liệu của ứng dụng."));
    headline->setObjectName(QStringLiteral("splashHeadline"));
    setTextRole(headline, TextRole::titleMedium);
    headline->setAlignment(Qt::AlignCenter);
    headline->setWordWrap(true);
    failureLayout->addWidget(headline);
    error_->setObjectName(QStringLiteral("splashError"));
    setTextRole(error_, TextRole::bodySmall);
    // Keeps any markup-like characters in the error text visible as written instead of having them
    // interpreted.
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setAlignment(Qt::AlignCenter);
    error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    error_->setMaximumWidth(480);
    // Centred by stretches rather than an alignment flag, so the layout asks the label for
    // its height at the width it really gets.
    auto *errorRow = new QHBoxLayout;
    errorRow->addStretch(1);
    // The factor 100 gives the label nearly the whole row until its maximum width stops it. In a
    // row 1000 wide it stays at 480 and the two stretches share the rest, about 260 each.
    errorRow->addWidget(error_, 100);
    errorRow->addStretch(1);
    failureLayout->addLayout(errorRow);
    auto *retry = new QPushButton(QStringLiteral("Thử lại"));
    setButtonVariant(retry, ButtonVariant::filled);
    connect(retry, &QPushButton::clicked, &services_, &AppServices::reload);
    failureLayout->addSpacing(4);
    failureLayout->addWidget(retry, 0, Qt::AlignHCenter);
    failureLayout->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the viewport's width, so the labels wrap to it; without this the
    // scroll area would keep the content at its own size.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(failureContent);
    auto *failureLayoutOuter = new QVBoxLayout(failure_);
    failureLayoutOuter->setContentsMargins(0, 0, 0, 0);
    failureLayoutOuter->addWidget(scroll);

    pages_->addWidget(waiting_);
    pages_->addWidget(failure_);
    connect(&services_, &AppServices::dataStateChanged, this, &SplashPage::showState);
    // The signal reports later changes only, so the state already reached has to be read once
    // here.
    showState();
}

void SplashPage::showState()
{
    // Whatever is not a failure counts as waiting, and the old error text is cleared so that
    // errorText() does not return it after a retry.
    const bool failed = services_.startupFailed();
    error_->setText(failed ? services_.startupError() : QString());
    pages_->setCurrentWidget(failed ? failure_ : waiting_);
}

bool SplashPage::showsFailure() const
{
    return pages_->currentWidget() == failure_;
}

QString SplashPage::errorText() const
{
    return error_->text();
}
