#include "ui/busy_focus.h"

#include <QVariant>
#include <QWidget>

namespace {

constexpr char kHeldFocus[] = "korvaneHeldFocus";

} // namespace

void setEnabledKeepingFocus(QWidget *control, bool enabled)
{
    QWidget *window = control->window();
    if (!enabled && control->isEnabled() && window->focusWidget() == control) {
        // Parked on the window itself: a window left without a focus widget would hand it to
        // its first control as it is activated again (after a question closes).
        window->setFocus(Qt::OtherFocusReason);
        control->setProperty(kHeldFocus, true);
    }
    control->setEnabled(enabled);
    if (enabled && control->property(kHeldFocus).toBool()) {
        control->setProperty(kHeldFocus, QVariant());
        if (!window->focusWidget() || window->focusWidget() == window)
            control->setFocus(Qt::OtherFocusReason);
    }
}
