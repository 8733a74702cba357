#pragma once

#include "ui/style_roles.h"

#include <QString>

class QLabel;

// A label of plain text (never read as rich text) that wraps at its width, in the look of
// `role`: the paragraphs, captions and notes of forms and pages.
QLabel *wrappedLabel(const QString &text, TextRole role);

// Keeps one line of room for `label` (an error line under a field) while it is hidden or empty,
// so the form does not move when a sentence appears in it.
void reserveErrorRoom(QLabel *label);
