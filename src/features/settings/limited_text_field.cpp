/*
 * Combines a line edit with a caption, a note line and a length counter. Typed or pasted text
 * passes through joinedLines() to take out line breaks, and each change refreshes the counter. The
 * note shows error_ if there is one and helper_ otherwise; showBottomLine() applies that choice,
 * and an event filter on the note notices when it is hidden from outside and drops the error.
 */
#include "features/settings/limited_text_field.h"

#include "ui/style_roles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStyle>
#include <QVBoxLayout>

LimitedTextField::LimitedTextField(
    const QString &caption, int maxLength, bool showCounter, QWidget *parent)
    : QWidget(parent)
    , edit_(new QLineEdit)
    , caption_(new QLabel(caption))
    , note_(new QLabel)
    , counter_(new QLabel)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *captionLabel = caption_;
    setTextRole(captionLabel, TextRole::caption);
    captionLabel->setTextFormat(Qt::PlainText);
    captionLabel->setBuddy(edit_);
    edit_->setMaxLength(maxLength);
    edit_->setAccessibleName(caption);
    layout->addWidget(captionLabel);
    layout->addWidget(edit_);

    note_->setTextFormat(Qt::PlainText);
    note_->setWordWrap(true);
    setTextRole(counter_, TextRole::bodySmall);
    counter_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    counter_->setVisible(showCounter);
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(16);
    bottom->addWidget(note_, 1);
    bottom->addWidget(counter_, 0, Qt::AlignTop);
    layout->addLayout(bottom);

    connect(edit_, &QLineEdit::textChanged, this, &LimitedTextField::showCounter);
    // A one-line field keeps a pasted line break invisibly, and what is printed from it runs the
    // lines together.
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString joined = joinedLines(text);
        if (joined == text)
            return;
        // The text before the caret is joined the same way to find its new place: at the end of
        // "a", line break, "b", position 3 becomes 4 in "a, b".
        const int caret = joinedLines(text.left(edit_->cursorPosition())).size();
        // setText() emits textChanged but not textEdited, so this handler does not call itself.
        edit_->setText(joined);
        edit_->setCursorPosition(caret);
    });
    // The form's rule for refusals (FieldRefusals) hides the error once the text changes: the
    // field forgets it, and its helper line comes back.
    note_->installEventFilter(this);
    // The bool parameter hides the method of the same name, hence the this->.
    this->showCounter();
    showBottomLine();
}

bool LimitedTextField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == note_ && event->type() == QEvent::HideToParent && error_ && !settingLine_) {
        error_.reset();
        // Queued so that the helper line is shown after the hide in progress has finished.
        QMetaObject::invokeMethod(this, &LimitedTextField::showBottomLine, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

QString LimitedTextField::text() const
{
    return edit_->text();
}

void LimitedTextField::setText(const QString &text)
{
    edit_->setText(text);
}

void LimitedTextField::setHelper(const QString &text)
{
    helper_ = text;
    showBottomLine();
}

void LimitedTextField::setError(const std::optional<QString> &error)
{
    error_ = error;
    edit_->setProperty("invalid", error.has_value());
    // A style sheet reads the property when the widget is polished, so a changed value shows only
    // after polishing again.
    edit_->style()->unpolish(edit_);
    edit_->style()->polish(edit_);
    showBottomLine();
}

QString LimitedTextField::errorText() const
{
    return error_.value_or(QString());
}

QString LimitedTextField::counterText() const
{
    return counter_->isHidden() ? QString() : counter_->text();
}

// "a;", line break, "b" gives "a; b", while "a", blank line, "b" gives "a, b". split() returns at
// least one part, so takeFirst() is valid even for an empty text.
QString LimitedTextField::joinedLines(const QString &text)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[ \\t]*[\\r\\n\\x{2028}\\x{2029}]+[ \\t]*"));
    QStringList lines = text.split(lineBreaks);
    QString joined = lines.takeFirst();
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        if (!joined.isEmpty())
            joined += QStringView(u",;.").contains(joined.back()) ? QStringLiteral(" ") : QStringLiteral(", ");
        joined += line;
    }
    return joined;
}

void LimitedTextField::showCounter()
{
    counter_->setText(QStringLiteral("%1/%2").arg(edit_->text().size()).arg(edit_->maxLength()));
}

void LimitedTextField::showBottomLine()
{
    // An error with an empty text hides the note here; the flag keeps eventFilter() from taking
    // that for a hide from outside and clearing the error.
    settingLine_ = true;
    note_->setText(error_.value_or(helper_));
    setTextRole(note_, error_ ? TextRole::error : TextRole::bodySmall);
    note_->setVisible(!note_->text().isEmpty());
    settingLine_ = false;
}

void LimitedTextField::setCaption(const QString &caption)
{
    caption_->setText(caption);
    edit_->setAccessibleName(caption);
}

QString LimitedTextField::caption() const
{
    return caption_->text();
}
