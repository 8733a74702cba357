/*
 * Picks the window for an action's outcome when the outcome is told, not when the action starts.
 * The two guarded pointers turn null once their widgets are destroyed, which lets window() fall
 * back from the starting screen to its outermost window and then to a visible main window. Both
 * failure() forms end in the same lookup, and the log steps in when the screen is gone.
 */
#include "ui/outcome_notice.h"

#include "domain/log_categories.h"
#include "ui/notice_host.h"
#include "ui/run_guarded.h"

#include <QApplication>
#include <QMainWindow>

QWidget *outermostWindowOf(QWidget *widget)
{
    QWidget *window = widget ? widget->window() : nullptr;
    // A dialog is its own window(), so the climb goes on through its parent's window until one has
    // no parent.
    while (window && window->parentWidget())
        window = window->parentWidget()->window();
    if (window)
        return window;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(top) && top->isVisible())
            return top;
    return nullptr;
}

OutcomeNotice::OutcomeNotice(QWidget *startedFrom)
    : screen_(startedFrom)
    , outermost_(startedFrom ? outermostWindowOf(startedFrom) : nullptr)
{
}

QWidget *OutcomeNotice::window() const
{
    if (screen_)
        return screen_->window();
    if (outermost_ && outermost_->isVisible())
        return outermost_;
    return outermostWindowOf(nullptr);
}

void OutcomeNotice::news(const QString &text) const
{
    if (QWidget *shown = window())
        showNotice(shown, text);
}

void OutcomeNotice::failure(const QString &text) const
{
    QWidget *shown = window();
    if (shown)
        showErrorNotice(shown, text);
    if (!shown)
        qCWarning(lcUi).noquote() << "An action failed with no window to tell it in:" << text;
    else if (!screen_)
        qCWarning(lcUi).noquote() << "An action failed after its screen closed:" << text;
}

void OutcomeNotice::failure(std::exception_ptr error) const
{
    failure(noticeTextFor(error));
}
