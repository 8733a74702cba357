#pragma once

#include <QList>

class QWidget;

// Whether Tab can put the focus on `widget` now: shown, enabled and taking the focus by Tab.
bool takesTabFocus(const QWidget *widget);

// The first control inside `area` that Tab reaches after `from`, going round the window's
// focus chain once; none when the area has no control Tab can reach.
QWidget *nextTabStopIn(QWidget *area, QWidget *from);

// Tab goes through `widgets` in the order given, each right after the one before it; the rest
// of the window's focus chain keeps its order.
void setTabChain(const QList<QWidget *> &widgets);
