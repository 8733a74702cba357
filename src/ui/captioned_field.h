#pragma once

#include <QString>

class QWidget;

// A caption above a field, in the caption's look; the caption is the field's buddy and its
// accessible name, so both read it out with the field. The box has no margins of its own.
QWidget *captionedField(const QString &caption, QWidget *field);
