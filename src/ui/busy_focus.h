#pragma once

class QWidget;

// Enables or disables a control that a running job holds (a button pressed to save) without the
// focus jumping. Qt hands the focus of a control it disables to the next one in the window, and
// a page that scrolls brings that one into view: the page would move under the person and a
// blind Enter would land elsewhere, often on the back arrow. Disabled, the control lets go of
// the focus to the window itself; enabled again, it takes the focus back unless the person
// has put it somewhere meanwhile.
void setEnabledKeepingFocus(QWidget *control, bool enabled);
