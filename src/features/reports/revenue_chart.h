#pragma once

#include "data/reports/report_repository.h"
#include "domain/date_selection.h"

#include <QList>
#include <QVariantAnimation>
#include <QWidget>

// One entry per day of `selection`, in date order: the day's entry of `daily` (the days with
// paid orders), or a zero entry for a day without. Entries outside the range are left out.
QList<DailyRevenue> fillDays(const QList<DailyRevenue> &daily, const DateSelection &selection);

// The top of the value axis for the largest value `v`: the first of 1, 2, 4, 5 and 10 times the
// largest power of ten not above v that reaches v; 100000 when v is below 1.
qint64 niceCeil(qint64 v);

// The daily revenue of a range as a bar chart, 260 points high: one bar per day in the series
// colour with rounded upper corners, grid lines every quarter of the axis labelled in short
// money, a "d/M" label under every step-th bar, and a tooltip with the day, its revenue and
// its order count under the pointer (or the bar chosen with the arrow keys). Changes of the
// bars animate over 150 ms.
class RevenueChart : public QWidget
{
    Q_OBJECT

public:
    explicit RevenueChart(QList<DailyRevenue> days, QWidget *parent = nullptr);

    void setDays(QList<DailyRevenue> days);
    const QList<DailyRevenue> &days() const { return days_; }

    // Width of each bar in points: 28 up to 7 days, 14 up to 31, else 6.
    static int barWidth(qsizetype days);
    // Every how many bars a bottom label is drawn: ⌈n/8⌉, from 1 to 1000.
    static int labelStep(qsizetype days);
    qint64 axisTop() const;
    // The bar whose tooltip shows, or -1.
    int highlighted() const { return highlighted_; }
    void setHighlighted(int index);
    // The two lines of a day's tooltip.
    static QString tooltipText(const DailyRevenue &day);
    // The rectangle of bar `index` as last laid out at full height.
    QRectF barRect(int index) const;
    QColor seriesColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int kHeight = 260;
    static constexpr int kAnimationMs = 150;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QRectF plotArea() const;
    int barAt(const QPointF &point) const;
    void paintTooltip(QPainter &p);

    QList<DailyRevenue> days_;
    QList<double> from_; // heights (in đồng) the animation starts from
    QVariantAnimation animation_;
    double progress_ = 1;
    int highlighted_ = -1;
};
