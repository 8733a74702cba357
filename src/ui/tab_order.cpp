/*
 * Finds and arranges Tab stops using the focus chain Qt keeps for each window.
 */
#include "ui/tab_order.h"

#include <QWidget>

bool takesTabFocus(const QWidget *widget)
{
    return widget && widget->isVisible() && widget->isEnabled()
        && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

QWidget *nextTabStopIn(QWidget *area, QWidget *from)
{
    if (!area || !from)
        return nullptr;
    // The chain is a ring, so coming back to `from` ends the search; `from` itself is never
    // returned.
    for (QWidget *widget = from->nextInFocusChain(); widget && widget != from;
         widget = widget->nextInFocusChain()) {
        if (area->isAncestorOf(widget) && takesTabFocus(widget))
            return widget;
    }
    return nullptr;
}

void setTabChain(const QList<QWidget *> &widgets)
{
    QWidget *before = nullptr;
    for (QWidget *widget : widgets) {
        if (!widget)
            continue;
        // Null entries leave `before` alone: A, null, B links A to B.
        if (before)
            QWidget::setTabOrder(before, widget);
        before = widget;
    }
}
