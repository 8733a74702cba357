/*
 * Paints a checkable button as a text with a sliding knob in a track. Geometry comes from the
 * constants below, and the colours and knob follow the checked, enabled and focus state at each
 * paint.
 */
#include "features/printer_settings/toggle_switch.h"

#include "ui/theme.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace {
constexpr int kTrackWidth = 52;
constexpr int kTrackHeight = 32;
constexpr int kGap = 16;
constexpr int kMinHeight = 44; // a touch target
} // namespace

ToggleSwitch::ToggleSwitch(const QString &text, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(text);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(text);
}

QSize ToggleSwitch::sizeHint() const
{
    const QFontMetrics metrics(font());
    // A text 100 pixels wide asks for 100 + 16 + 52 = 168.
    return {metrics.horizontalAdvance(text()) + kGap + kTrackWidth,
        qMax(kMinHeight, metrics.height())};
}

bool ToggleSwitch::hitButton(const QPoint &pos) const
{
    // The text and the gap react to a click as well as the track.
    return rect().contains(pos);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Flush right and centred vertically: at height 44 the track starts at (44 - 32) / 2 = 6.
    const QRect track(width() - kTrackWidth, (height() - kTrackHeight) / 2, kTrackWidth,
        kTrackHeight);
    const QRect textRect(0, 0, track.left() - kGap, height());
    p.setPen(isEnabled() ? QColor(scheme::onSurface) : QColor(scheme::outline));
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, text());

    const bool on = isChecked();
    const qreal radius = kTrackHeight / 2.0;
    p.setPen(on ? Qt::NoPen : QPen(QColor(scheme::outline), 2));
    p.setBrush(on ? QColor(scheme::primary) : QColor(scheme::surfaceContainerHighest));
    // The outline is 2 wide and centred on its path, so an inset of 1 keeps it inside the track.
    p.drawRoundedRect(QRectF(track).adjusted(1, 1, -1, -1), radius - 1, radius - 1);

    const qreal knob = on ? 24 : 16;
    // QRect::right() is one less than the true edge, hence the + 1. With a width of 52 the centre
    // lies at 16 when off and at 51 - 16 + 1 = 36 when on.
    const qreal centreX = on ? track.right() - radius + 1 : track.left() + radius;
    p.setPen(Qt::NoPen);
    p.setBrush(on ? QColor(scheme::onPrimary) : QColor(scheme::outline));
    p.drawEllipse(QPointF(centreX, track.center().y() + 0.5), knob / 2, knob / 2);

    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(scheme::primary), 2, Qt::DotLine));
        p.drawRoundedRect(QRectF(track).adjusted(-3, -3, 3, 3), radius + 3, radius + 3);
    }
}
