#pragma once

#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>

// Types `text` over what `field` holds, as a person does once Tab brought them to it in the
// active window, then presses Enter there: how a form is saved without reaching for its button.
// False when the field's window did not become active to take the keys.
[[nodiscard]] inline bool typeOverAndPressEnter(QLineEdit *field, const QString &text)
{
    QWidget *window = field->window();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return false;
    field->setFocus(Qt::TabFocusReason);
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    return true;
}
