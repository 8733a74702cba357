#include "ui/wrapped_label.h"

#include <QLabel>

QLabel *wrappedLabel(const QString &text, TextRole role)
{
    auto *label = new QLabel(text);
    setTextRole(label, role);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}
