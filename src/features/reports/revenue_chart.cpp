/*
 * Draws one bar per day of revenue and lets the pointer or the keyboard pick a bar for the
 * tooltip. fillDays turns sparse data into a list without gaps; setDays stores such a list and
 * starts the animation, whose ticks move progress_ and ask for a repaint. paintEvent then blends
 * from_ into days_ by progress_. The geometry is worked out again from days_ and the widget's size
 * on each call, so a resize leaves nothing stale. highlighted_ is -1 or a valid index into days_,
 * which setDays and setHighlighted maintain and paintTooltip relies on.
 */
#include "features/reports/revenue_chart.h"

#include "domain/date_texts.h"
#include "domain/money.h"
#include "ui/theme.h"

#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The value labels are right-aligned in the first 48, and the other 8 separate them from the plot.
constexpr qreal kLeftRoom = 48 + 8;
constexpr qreal kBottomRoom = 28;
constexpr qreal kTopRoom = 8;
constexpr qreal kRightRoom = 8;
constexpr qreal kCorner = 4;

QFont sizedFont(const QFont &base, qreal pixels)
{
    QFont font(base);
    font.setPixelSize(int(pixels));
    return font;
}

} // namespace

// The days are matched by their date text, so DailyRevenue::date must be written just as ymd
// writes it; a day in another form would count as missing and come out as zero. If `daily` holds a
// date twice, the later entry replaces the earlier one.
QList<DailyRevenue> fillDays(const QList<DailyRevenue> &daily, const DateSelection &selection)
{
    QHash<QString, DailyRevenue> byDate;
    for (const DailyRevenue &day : daily)
        byDate.insert(day.date, day);
    // Both ends belong to the range, hence the + 1: a selection whose first and last day are the
    // same gives one entry.
    const qint64 count = selection.firstDay().daysTo(selection.lastDay()) + 1;
    QList<DailyRevenue> days;
    days.reserve(count);
    for (qint64 k = 0; k < count; ++k) {
        const QString date = ymd(selection.firstDay().addDays(k));
        days.append(byDate.value(date, DailyRevenue {date, 0, 0}));
    }
    return days;
}

// For 150000 the loop stops at base 100000, and step 2 is the first that reaches the value, giving
// 200000. For 600 even 5 x 100 falls short, so the result is 1000.
qint64 niceCeil(qint64 v)
{
    if (v < 1)
        return 100'000;
    qint64 base = 1;
    // Dividing v instead of multiplying base keeps this comparison from overflowing for large
    // values.
    while (base <= v / 10)
        base *= 10;
    for (const qint64 step : {1, 2, 4, 5})
        if (base * step >= v)
            return base * step;
    return base * 10;
}

RevenueChart::RevenueChart(QList<DailyRevenue> days, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"revenueChart"_s);
    // Without tracking, Qt sends move events only while a button is held, and hovering would show
    // no tooltip.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    animation_.setDuration(kAnimationMs);
    animation_.setEasingCurve(QEasingCurve::Linear);
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        progress_ = value.toDouble();
        update();
    });
    // This comes last because it starts the animation, which needs its duration, its values and
    // the connection to progress_ in place.
    setDays(std::move(days));
}

// Replaces the data and restarts the animation from the heights on screen at this moment, so a
// change in the middle of an animation does not make the bars jump. Bars are paired by position,
// not by date.
void RevenueChart::setDays(QList<DailyRevenue> days)
{
    // The bars grow from what was shown (or from the axis) to the new values.
    QList<double> shown;
    for (qsizetype i = 0; i < days.size(); ++i) {
        const double before = i < days_.size() ? double(days_.at(i).revenueVnd) : 0.0;
        const double previousFrom = i < from_.size() ? from_.at(i) : 0.0;
        // The same blend as in paintEvent, taken before from_, days_ and progress_ change. A bar
        // halfway from 0 to 100000 starts its next movement at 50000.
        shown.append(previousFrom + (before - previousFrom) * progress_);
    }
    from_ = shown;
    days_ = std::move(days);
    // The old index may lie past the end of the new list, so the highlight is dropped with the old
    // data.
    highlighted_ = -1;
    setAccessibleName(u"Doanh thu theo ngày"_s);
    setAccessibleDescription(u"Biểu đồ cột doanh thu theo ngày, %1 ngày"_s.arg(days_.size()));
    // Calling start on a running animation does nothing, so it must be stopped first to begin
    // again from 0.
    animation_.stop();
    progress_ = 0;
    animation_.start();
    update();
}

int RevenueChart::barWidth(qsizetype days)
{
    return days <= 7 ? 28 : days <= 31 ? 14 : 6;
}

int RevenueChart::labelStep(qsizetype days)
{
    // For 30 days this is 37 / 8 = 4, which labels bars 0, 4 and so on up to 28, eight in all. The
    // lower bound matters for an empty list, since paintEvent takes a remainder by this number.
    return int(std::clamp<qsizetype>((days + 7) / 8, 1, 1000));
}

// The result is never 0, even with no days or no revenue, because niceCeil answers 100000 then;
// barRect and paintEvent divide by it.
qint64 RevenueChart::axisTop() const
{
    qint64 largest = 0;
    for (const DailyRevenue &day : days_)
        largest = std::max(largest, day.revenueVnd);
    return niceCeil(largest);
}

QString RevenueChart::tooltipText(const DailyRevenue &day)
{
    return dmy(QDate::fromString(day.date, u"yyyy-MM-dd"_s)) + u'\n' + money(day.revenueVnd)
        + u" · "_s + QString::number(day.orderCount) + u" đơn"_s;
}

QColor RevenueChart::seriesColor() const
{
    // Lightness runs from 0 to 255, so a window colour in the lower half counts as a dark theme.
    // The palette is read at each call, and a theme change shows at the next repaint.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    return QColor::fromRgba(dark ? 0xFF3987E5 : 0xFF2A78D6);
}

QSize RevenueChart::sizeHint() const
{
    return {600, kHeight};
}

QSize RevenueChart::minimumSizeHint() const
{
    return {200, kHeight};
}

QRectF RevenueChart::plotArea() const
{
    // A widget narrower than its margins would give a negative size; the minimum of 1 keeps the
    // divisions by the slot width in barAt valid.
    return QRectF(kLeftRoom, kTopRoom, std::max(1.0, width() - kLeftRoom - kRightRoom),
        std::max(1.0, height() - kTopRoom - kBottomRoom));
}

// Gives the final rectangle, regardless of how far the animation is. With a largest day of 150000
// the axis ends at 200000, so a day of 100000 takes half the plot height. An index outside the
// list gives an empty rectangle, and negative revenue a bar of no height.
QRectF RevenueChart::barRect(int index) const
{
    const QRectF area = plotArea();
    const qsizetype n = days_.size();
    if (n == 0 || index < 0 || index >= n)
        return {};
    const qreal slot = area.width() / qreal(n);
    const qreal w = barWidth(n);
    const qreal centre = area.left() + slot * (index + 0.5);
    const qreal h = area.height() * double(days_.at(index).revenueVnd) / double(axisTop());
    return QRectF(centre - w / 2, area.bottom() - std::max<qreal>(0, h), w, std::max<qreal>(0, h));
}

// The whole slot of a day counts, from the top of the plot down through the date labels, so short
// and empty days can be pointed at too. In a chart 600 wide with 7 days the plot is 536 wide and a
// slot about 76.6; x = 200 lies 144 into the plot and gives index 1.
int RevenueChart::barAt(const QPointF &point) const
{
    const QRectF area = plotArea();
    if (days_.isEmpty() || point.x() < area.left() || point.x() >= area.right()
        || point.y() < area.top() || point.y() > area.bottom() + kBottomRoom)
        return -1;
    const int index = int((point.x() - area.left()) / (area.width() / qreal(days_.size())));
    // Rounding close to the right edge could yield an index equal to the number of days.
    return std::clamp(index, 0, int(days_.size()) - 1);
}

void RevenueChart::setHighlighted(int index)
{
    index = index < 0 || index >= days_.size() ? -1 : index;
    if (index == highlighted_)
        return;
    highlighted_ = index;
    setToolTip(QString()); // the tooltip is painted in the chart itself
    update();
}

void RevenueChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF area = plotArea();
    const qint64 top = axisTop();
    const QColor gridColour = QColor::fromRgba(scheme::outlineVariant);
    const QColor labelColour = QColor::fromRgba(scheme::onSurfaceVariant);
    const QFont labelFont = sizedFont(font(), 12);
    p.setFont(labelFont);

    for (int k = 0; k <= 4; ++k) {
        const qreal y = area.bottom() - area.height() * k / 4.0;
        p.setPen(QPen(gridColour, 1));
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        p.setPen(labelColour);
        // The top need not divide by four: with a top of 5 the first grid line stands for 1.25 and
        // is labelled from 1.
        const qint64 value = qint64(std::llround(double(top) * k / 4.0));
        p.drawText(QRectF(0, y - 10, kLeftRoom - 8, 20), Qt::AlignRight | Qt::AlignVCenter,
            shortMoney(value));
    }

    const qsizetype n = days_.size();
    const int step = labelStep(n);
    const qreal slot = n > 0 ? area.width() / qreal(n) : 0;
    for (int i = 0; i < n; ++i) {
        const double target = double(days_.at(i).revenueVnd);
        const double start = i < from_.size() ? from_.at(i) : 0.0;
        const double value = start + (target - start) * progress_;
        const QRectF full = barRect(i);
        const qreal h = area.height() * value / double(top);
        if (h > 0.25) {
            const QRectF bar(full.left(), area.bottom() - h, full.width(), h);
            QPainterPath path;
            // The radius shrinks with the bar so that the two corners never overlap: a bar 6 wide
            // gets 3, and one just 2 high gets 2.
            const qreal r = std::min({kCorner, bar.width() / 2, bar.height()});
            path.moveTo(bar.bottomLeft());
            path.lineTo(bar.left(), bar.top() + r);
            path.quadTo(bar.topLeft(), QPointF(bar.left() + r, bar.top()));
            path.lineTo(bar.right() - r, bar.top());
            path.quadTo(bar.topRight(), QPointF(bar.right(), bar.top() + r));
            path.lineTo(bar.bottomRight());
            path.closeSubpath();
            QColor colour = seriesColor();
            if (i == highlighted_)
                colour = colour.darker(120);
            p.fillPath(path, colour);
        }
        if (i % step == 0) {
            const QDate date = QDate::fromString(days_.at(i).date, u"yyyy-MM-dd"_s);
            p.setPen(labelColour);
            const qreal centre = area.left() + slot * (i + 0.5);
            p.drawText(QRectF(centre - 30, area.bottom() + 8, 60, kBottomRoom - 8),
                Qt::AlignHCenter | Qt::AlignTop,
                u"%1/%2"_s.arg(date.day()).arg(date.month()));
        }
    }
    // Painted after all the bars, so that none of them covers the tooltip.
    if (highlighted_ >= 0)
        paintTooltip(p);
}

void RevenueChart::paintTooltip(QPainter &p)
{
    const QString text = tooltipText(days_.at(highlighted_));
    const QFont font = sizedFont(this->font(), 13);
    p.setFont(font);
    const QFontMetricsF metrics(font);
    const QStringList lines = text.split(u'\n');
    qreal textWidth = 0;
    for (const QString &line : lines)
        textWidth = std::max(textWidth, metrics.horizontalAdvance(line));
    // Keeps the box at least 120 wide, 32 of which are the side padding.
    textWidth = std::max<qreal>(textWidth, 120 - 32);
    const QSizeF box(textWidth + 32, metrics.height() * lines.size() + 16);
    const QRectF bar = barRect(highlighted_);
    const QRectF area = plotArea();
    qreal x = bar.center().x() - box.width() / 2;
    // std::clamp needs an upper bound that is not below the lower one; the inner maximum ensures
    // this when the box is wider than the chart, which then leaves it at 16.
    x = std::clamp<qreal>(x, 16, std::max<qreal>(16, width() - 16 - box.width()));
    // The box sits 8 above the bar, but not above the plot, so for a tall bar it overlaps the
    // bar's upper end.
    qreal y = std::max<qreal>(area.top(), bar.top() - box.height() - 8);
    const QRectF rect(QPointF(x, y), box);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(scheme::inverseSurface));
    p.drawRoundedRect(rect, 4, 4);
    p.setPen(QColor::fromRgba(scheme::inverseOnSurface));
    p.drawText(rect.adjusted(16, 8, -16, -8), Qt::AlignCenter, text);
}

void RevenueChart::mouseMoveEvent(QMouseEvent *event)
{
    setHighlighted(barAt(event->position()));
}

void RevenueChart::mousePressEvent(QMouseEvent *event)
{
    setHighlighted(barAt(event->position()));
    setFocus(Qt::MouseFocusReason);
}

void RevenueChart::leaveEvent(QEvent *)
{
    // This also clears a bar chosen with the keys.
    setHighlighted(-1);
}

// With no bar chosen, Left and Right both begin at the first bar; at either end the choice stays
// put instead of wrapping round. Other keys, and all keys while there are no days, go to QWidget.
void RevenueChart::keyPressEvent(QKeyEvent *event)
{
    if (days_.isEmpty())
        return QWidget::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Left:
        setHighlighted(highlighted_ <= 0 ? 0 : highlighted_ - 1);
        return;
    case Qt::Key_Right:
        setHighlighted(highlighted_ < 0 ? 0 : std::min<int>(highlighted_ + 1, int(days_.size()) - 1));
        return;
    case Qt::Key_Home:
        setHighlighted(0);
        return;
    case Qt::Key_End:
        setHighlighted(int(days_.size()) - 1);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}
