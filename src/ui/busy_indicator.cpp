/*
 * Paints a 270-degree arc whose start angle a timer advances; the timer starts on show and stops
 * on hide, so a hidden indicator asks for no repaints.
 */
#include "ui/busy_indicator.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

BusyIndicator::BusyIndicator(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    timer_.setInterval(16);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Six degrees every 16 ms makes a full turn in 60 ticks, about one second.
        angle_ = (angle_ + 6) % 360;
        update();
    });
}

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    constexpr int stroke = 4;
    QPen pen(palette().color(QPalette::Highlight), stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // The pen straddles the circle's line, so half its width must fit on each side: a 40-pixel
    // widget gets a 36-pixel circle at offset 2.
    const int side = std::min(width(), height()) - stroke;
    const QRectF circle((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    // Qt counts arcs in sixteenths of a degree, counter-clockwise; the arc turns clockwise.
    painter.drawArc(circle, -angle_ * 16, 270 * 16);
}

void BusyIndicator::showEvent(QShowEvent *event)
{
    timer_.start();
    QWidget::showEvent(event);
}

void BusyIndicator::hideEvent(QHideEvent *event)
{
    timer_.stop();
    QWidget::hideEvent(event);
}
