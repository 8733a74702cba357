#pragma once

#include "ui/style_roles.h"

#include <QString>

class QLabel;

// A label of plain text (never read as rich text) that wraps at its width, in the look of
// `role`: the paragraphs, captions and notes of forms and pages.
QLabel *wrappedLabel(const QString &text, TextRole role);
