/*
 * Switches a stack between a loading page, an error label and one replaceable content widget,
 * setting state and current page together. The first two pages live as long as the body.
 */
#include "ui/async_body.h"

#include "ui/busy_indicator.h"

#include <QLabel>
#include <QVBoxLayout>

AsyncBody::AsyncBody(QWidget *parent)
    : QStackedWidget(parent)
    , loadingPage_(new QWidget(this))
    , errorLabel_(new QLabel(this))
{
    auto *loadingLayout = new QVBoxLayout(loadingPage_);
    loadingLayout->addWidget(new BusyIndicator(loadingPage_), 0, Qt::AlignCenter);
    errorLabel_->setAlignment(Qt::AlignCenter);
    errorLabel_->setWordWrap(true);
    // Keeps markup characters in an error message from being rendered as rich text.
    errorLabel_->setTextFormat(Qt::PlainText);
    errorLabel_->setMargin(24);
    addWidget(loadingPage_);
    addWidget(errorLabel_);
    showLoading();
}

void AsyncBody::showLoading()
{
    state_ = State::loading;
    setCurrentWidget(loadingPage_);
}

void AsyncBody::showError(const QString &errorText)
{
    state_ = State::error;
    errorLabel_->setText(QStringLiteral("Lỗi: ") + errorText);
    setCurrentWidget(errorLabel_);
}

void AsyncBody::showContent(QWidget *content)
{
    if (content != content_) {
        if (content_) {
            // This only takes the page out of the stack; deleteLater then waits for the event
            // loop, so content whose own signal led here is not destroyed mid-call.
            removeWidget(content_);
            content_->deleteLater();
        }
        content_ = content;
        addWidget(content_);
    }
    state_ = State::content;
    setCurrentWidget(content_);
}

QString AsyncBody::errorText() const
{
    // The label keeps its last text after loading or content replaces it, so the state decides.
    return state_ == State::error ? errorLabel_->text() : QString();
}
