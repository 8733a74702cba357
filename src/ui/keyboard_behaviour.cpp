#include "ui/keyboard_behaviour.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace {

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
