#include "window_input.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

QPoint inWindow(const QWidget *widget, QPoint local)
{
    return widget->mapTo(widget->window(), local);
}

bool reaches(const QWidget *widget, QPoint local)
{
    const QWidget *top = widget->window();
    const QPoint at = inWindow(widget, local);
    if (!top->rect().contains(at))
        return false;
    const QWidget *hit = top->childAt(at);
    return hit == widget || (hit && widget->isAncestorOf(hit));
}

void clickAt(QWidget *widget, QPoint local)
{
    if (local.isNull())
        local = widget->rect().center();
    ASSERT_TRUE(reaches(widget, local))
        << widget->metaObject()->className() << " " << widget->objectName().toStdString()
        << " cannot be reached at " << local.x() << "," << local.y();
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, {}, inWindow(widget, local));
}

void wheelAt(QWidget *widget, QPoint local, bool down)
{
    QWidget *top = widget->window();
    const QPoint at = inWindow(widget, local);
    QWidget *hit = top->childAt(at);
    if (!hit)
        hit = top;
    const QPointF there = hit->mapFrom(top, at);
    QWheelEvent wheel(there, hit->mapToGlobal(there), QPoint(), QPoint(0, down ? -120 : 120),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(hit, &wheel);
}
