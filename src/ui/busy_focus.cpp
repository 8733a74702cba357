#include "ui/busy_focus.h"

#include <QVariant>
#include <QWidget>

namespace {

constexpr char kHeldFocus[] = "korvaneHeldFocus";

} // namespace

void setEnabledKeepingFocus(QWidget *control, bool enabled)
{
    if (!enabled && control->isEnabled() && control->window()->focusWidget() == control) {
        control->clearFocus();
        control->setProperty(kHeldFocus, true);
    }
    control->setEnabled(enabled);
    if (enabled && control->property(kHeldFocus).toBool()) {
        control->setProperty(kHeldFocus, QVariant());
        if (!control->window()->focusWidget())
            control->setFocus(Qt::OtherFocusReason);
    }
}
