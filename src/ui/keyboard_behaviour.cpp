#include "ui/keyboard_behaviour.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QVariant>

namespace {

// The button that Enter presses in place of the one that holds the focus (pressOnEnter).
constexpr char kEnterTarget[] = "korvaneEnterTarget";

class EnterPressesFocusedButton : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || key->modifiers() & ~Qt::KeypadModifier)
            return false;
        auto *button = qobject_cast<QAbstractButton *>(watched);
        // Key presses reach a button only while it holds the keyboard focus.
        if (!button || !button->isEnabled())
            return false;
        if (const QVariant target = button->property(kEnterTarget); target.isValid()) {
            if (auto *action = qobject_cast<QAbstractButton *>(target.value<QObject *>());
                action && action->isEnabled())
                action->animateClick();
            return true;
        }
        // A dialog's own buttons already answer Enter themselves.
        if (const auto *push = qobject_cast<QPushButton *>(button); push && push->autoDefault())
            return false;
        button->animateClick();
        return true;
    }
};

} // namespace

void installKeyboardBehaviour(QApplication &app)
{
    static EnterPressesFocusedButton *filter = nullptr;
    if (filter)
        return;
    filter = new EnterPressesFocusedButton(&app);
    app.installEventFilter(filter);
}

void pressOnEnter(QAbstractButton *focused, QAbstractButton *action)
{
    focused->setProperty(kEnterTarget, QVariant::fromValue<QObject *>(action));
}
