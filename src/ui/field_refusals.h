#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QEvent;
class QWidget;

// The one rule for the refusals a form shows under or beside its fields ("Nhập giá hợp lệ", a
// wrong password's sentence): a refusal answers what was typed, so it goes as soon as the person
// changes the text of a field of the form (a character typed or deleted, a paste, a cut, an
// undo): what it refused is no longer there, and the form's main action checks again what is.
// The red frame of a field marked invalid goes with it. A sentence shown with the form (a
// warning that is part of what it says) is no refusal and stays: only those shown since the form
// showed count.
//
// Every dialog of the program is such a form (AppDialog); a screen names the part of it that
// holds a form (its fields, their refusals and its main action) with follow(). The program's
// input watch (keyboard_behaviour) hands each event to every form holding its widget.
class FieldRefusals : public QObject
{
    Q_OBJECT

public:
    // Makes `form` follow the rule; the rule lives as long as the form. Calling it again for the
    // same form returns the same rule.
    static FieldRefusals *follow(QWidget *form);
    // The rule of `form` itself, when it follows one.
    static FieldRefusals *of(const QWidget *form);
    // Hands `event`, on its way to `widget`, to the rule of every form holding it.
    static void noteEvent(QWidget *widget, QEvent *event);
    // Whether `widget` is a refusal: a sentence of the error role.
    static bool isRefusal(const QWidget *widget);

    // Hides the refusals shown since the form showed and unmarks its fields.
    void drop();

signals:
    // The refusals went: a form that shows a refusal from its own state clears that state.
    void dropped();

private:
    explicit FieldRefusals(QWidget *form);
    void note(QWidget *widget, QEvent *event);

    QWidget *form_;
    // The refusals shown since the form showed.
    QList<QPointer<QWidget>> refusals_;
    bool shown_ = false;
};
