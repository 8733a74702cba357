/*
 * Combines a caption, a line edit with a suffix laid over its right end, and a note that explains
 * text the field cannot read. The rule validates both typed text and text set by the program,
 * while problem() supplies the sentence for the note. Leaving the edit brings the note up; from
 * then on each text change refreshes it until the problem is gone. The suffix is outside the
 * layout, so placeSuffix() must run whenever its text or the edit's size changes.
 */
#include "ui/number_field.h"

#include "ui/number_input_rule.h"
#include "ui/style_roles.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr int kSuffixGap = 12;

} // namespace

NumberField::NumberField(
    const QString &caption, const QString &suffix, NumberInputRule *rule, QWidget *parent)
    : QWidget(parent)
    , caption_(new QLabel(caption, this))
    , edit_(new QLineEdit(this))
    , suffix_(new QLabel(suffix, edit_))
    , note_(new QLabel(this))
    , rule_(rule)
{
    // The field takes ownership of the rule, so a caller passes a fresh one, never null, and does
    // not delete it.
    rule_->setParent(this);
    setTextRole(caption_, TextRole::caption);
    caption_->setBuddy(edit_);
    caption_->setVisible(!caption.isEmpty());
    setTextRole(suffix_, TextRole::suffix);
    // A click on the suffix goes through to the edit beneath it and places the caret.
    suffix_->setAttribute(Qt::WA_TransparentForMouseEvents);
    suffix_->setVisible(!suffix.isEmpty());

    edit_->setValidator(rule_);
    edit_->installEventFilter(this);
    setFocusProxy(edit_);
    // Tab stops at the field as a whole, so that a tab order can place it (and the text in it)
    // where it stands: a field left where it was made would take the focus there, ahead of the
    // controls above it.
    setFocusPolicy(edit_->focusPolicy());
    connect(edit_, &QLineEdit::textEdited, this, &NumberField::textEdited);
    // A sentence shown answers what was typed: it follows the text, and goes once it reads.
    connect(edit_, &QLineEdit::textChanged, note_, [this] {
        // Only a note already on screen is refreshed, so a half-typed amount is not criticised
        // before the person leaves the field.
        if (!note_->isHidden())
            explainIfUnclear();
    });
    setTextRole(note_, TextRole::error);
    note_->setObjectName(QStringLiteral("unclearAmountNote"));
    note_->setWordWrap(true);
    note_->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(caption_);
    layout->addWidget(edit_);
    layout->addWidget(note_);
}

bool NumberField::isUnclear() const
{
    return !problem().isEmpty();
}

// Returns true when there is a problem and its sentence is now set to show.
bool NumberField::explainIfUnclear()
{
    const QString sentence = problem();
    note_->setText(sentence);
    note_->setVisible(!sentence.isEmpty());
    return !sentence.isEmpty();
}

QString NumberField::text() const
{
    return edit_->text();
}

void NumberField::setText(const QString &text)
{
    QString shown = NumberInputRule::programText(text);
    int caret = int(shown.size());
    // validate() takes the text and caret by reference and may rewrite them, so what is shown can
    // differ from what was passed in. A text the rule rejects outright empties the field.
    if (rule_->validate(shown, caret) == QValidator::Invalid)
        shown.clear();
    edit_->setText(shown);
}

void NumberField::setCaption(const QString &caption)
{
    caption_->setText(caption);
    caption_->setVisible(!caption.isEmpty());
}

QString NumberField::caption() const
{
    return caption_->text();
}

void NumberField::setSuffix(const QString &suffix)
{
    suffix_->setText(suffix);
    suffix_->setVisible(!suffix.isEmpty());
    // placeSuffix() returns early for a hidden suffix, so the room kept for the old one has to be
    // released here.
    if (suffix.isEmpty())
        edit_->setTextMargins(0, 0, 0, 0);
    placeSuffix();
}

QString NumberField::suffix() const
{
    return suffix_->text();
}

bool NumberField::eventFilter(QObject *watched, QEvent *event)
{
    // A resize moves the right edge, and polishing can change the font and with it the suffix's
    // width.
    if (watched == edit_ && (event->type() == QEvent::Resize || event->type() == QEvent::Polish))
        placeSuffix();
    if (watched == edit_ && event->type() == QEvent::FocusOut)
        explainIfUnclear();
    return QWidget::eventFilter(watched, event);
}

void NumberField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Focus is taken on the first show only; showing the field again leaves the focus where it is.
    if (!opened_ && focusOnOpen_)
        edit_->setFocus();
    opened_ = true;
}

void NumberField::placeSuffix()
{
    if (suffix_->isHidden())
        return;
    suffix_->adjustSize();
    const int width = suffix_->sizeHint().width();
    // With a suffix 20 wide in an edit 200 wide, the text keeps a right margin of 32 and the
    // suffix starts at x = 166.
    edit_->setTextMargins(0, 0, width + kSuffixGap, 0);
    suffix_->move(
        edit_->width() - width - kSuffixGap - 2, (edit_->height() - suffix_->height()) / 2);
}
