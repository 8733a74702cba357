#include "ui/modal_windows.h"

#include "ui/press_guard.h"

#include <QApplication>
#include <QSet>

namespace {

int depthOf(const QWidget *widget)
{
    int depth = 0;
    while ((widget = widget->parentWidget()))
        ++depth;
    return depth;
}

bool belongsTo(const QWidget *window, const QWidget *owner)
{
    if (!owner)
        return true;
    for (const QWidget *w = window->parentWidget(); w; w = w->parentWidget()) {
        if (w == owner)
            return true;
    }
    return false;
}

// A dialog, picker or menu, as the press guard and the key policy know them, or any other window
// a screen opened over itself.
bool closesWithItsOpener(const QWidget *window)
{
    return PressGuard::opensOverScreens(window) || window->parentWidget();
}

bool isCandidate(const QWidget *window, const QWidget *owner, const QSet<const QWidget *> &tried)
{
    return window && window != owner && !tried.contains(window) && window->isWindow()
        && window->isVisible() && closesWithItsOpener(window) && belongsTo(window, owner);
}

// The innermost open window: the application's top popup or modal window when it is one of
// `owner`'s, else the one with the most parents, since a nested dialog is its opener's child.
QWidget *nextToClose(const QWidget *owner, const QSet<const QWidget *> &tried)
{
    for (QWidget *top : {QApplication::activePopupWidget(), QApplication::activeModalWidget()}) {
        if (isCandidate(top, owner, tried))
            return top;
    }
    QWidget *deepest = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (isCandidate(window, owner, tried) && (!deepest || depthOf(window) > depthOf(deepest)))
            deepest = window;
    }
    return deepest;
}

} // namespace

int closeDialogsAndMenus(const QWidget *owner)
{
    QSet<const QWidget *> tried;
    int withOwnLoop = 0;
    while (QWidget *window = nextToClose(owner, tried)) {
        tried.insert(window);
        const bool mayLoop = window->isModal() || window->windowType() == Qt::Popup;
        const QPointer<QWidget> guard(window);
        if (auto *dialog = qobject_cast<QDialog *>(window))
            dialog->done(QDialog::Rejected);
        else
            window->close();
        if (mayLoop && (!guard || !guard->isVisible()))
            ++withOwnLoop;
    }
    return withOwnLoop;
}
