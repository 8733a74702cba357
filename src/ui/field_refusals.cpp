#include "ui/field_refusals.h"

#include "ui/style_roles.h"

#include <QAbstractSpinBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextEdit>

#include <utility>

namespace {

QList<FieldRefusals *> &forms()
{
    static QList<FieldRefusals *> list;
    return list;
}

bool isTextField(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QTextEdit *>(widget);
}

// Whether `key`, pressed in `widget`, changes the text of a field: a letter, a digit, a space, a
// deletion, a paste, a cut, an undo (not a move of the caret, a copy, Enter or Tab).
bool changesText(const QWidget *widget, const QKeyEvent *key)
{
    if (!isTextField(widget))
        return false;
    if (const auto *line = qobject_cast<const QLineEdit *>(widget); line && line->isReadOnly())
        return false;
    if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete)
        return true;
    for (QKeySequence::StandardKey edit : {QKeySequence::Paste, QKeySequence::Cut,
             QKeySequence::Undo, QKeySequence::Redo, QKeySequence::DeleteEndOfWord,
             QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfLine}) {
        if (key->matches(edit))
            return true;
    }
    const QString text = key->text();
    return !text.isEmpty() && text.at(0).isPrint()
        && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

} // namespace

FieldRefusals::FieldRefusals(QWidget *form)
    : QObject(form)
    , form_(form)
{
    forms().append(this);
    // The form may be shown already (a screen names its form once built).
    shown_ = form->isVisible();
    connect(this, &QObject::destroyed, [self = this] { forms().removeOne(self); });
}

FieldRefusals *FieldRefusals::follow(QWidget *form)
{
    if (FieldRefusals *rule = of(form))
        return rule;
    return new FieldRefusals(form);
}

FieldRefusals *FieldRefusals::of(const QWidget *form)
{
    for (FieldRefusals *rule : std::as_const(forms())) {
        if (rule->form_ == form)
            return rule;
    }
    return nullptr;
}

bool FieldRefusals::isRefusal(const QWidget *widget)
{
    return qobject_cast<const QLabel *>(widget)
        && widget->property(kTextRoleProperty).toString() == textRoleName(TextRole::error);
}

void FieldRefusals::noteEvent(QWidget *widget, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Hide && type != QEvent::KeyPress)
        return;
    // A copy: a dropped refusal's owner may end a form.
    for (FieldRefusals *rule : QList<FieldRefusals *>(forms())) {
        if (forms().contains(rule) && (rule->form_ == widget || rule->form_->isAncestorOf(widget)))
            rule->note(widget, event);
    }
}

void FieldRefusals::note(QWidget *widget, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        if (widget == form_) {
            // Its parts have shown by now: a refusal shown from here on answers what was typed.
            // One still shown from before the form was last hidden still does.
            shown_ = true;
            refusals_.removeIf([](const QPointer<QWidget> &refusal) {
                return !refusal || refusal->isHidden();
            });
        } else if (shown_ && isRefusal(widget) && !refusals_.contains(widget)) {
            refusals_.append(widget);
        }
        break;
    case QEvent::Hide:
        if (widget == form_)
            shown_ = false;
        break;
    case QEvent::KeyPress:
        // A key a field leaves goes on to its parents, none of them a field.
        if (changesText(widget, static_cast<QKeyEvent *>(event)))
            drop();
        break;
    default:
        break;
    }
}

void FieldRefusals::drop()
{
    const QList<QPointer<QWidget>> shown = std::exchange(refusals_, {});
    bool any = false;
    for (const QPointer<QWidget> &refusal : shown) {
        if (refusal && !refusal->isHidden()) {
            refusal->hide();
            any = true;
        }
    }
    for (QLineEdit *field : form_->findChildren<QLineEdit *>()) {
        if (field->property("invalid").toBool()) {
            field->setProperty("invalid", false);
            field->style()->unpolish(field);
            field->style()->polish(field);
            any = true;
        }
    }
    if (any)
        emit dropped();
}
