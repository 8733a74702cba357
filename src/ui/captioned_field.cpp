/*
 * Stacks a new label over the given field in a box without a parent, which the caller must place
 * or delete; the layout reparents both to the box.
 */
#include "ui/captioned_field.h"

#include "ui/style_roles.h"

#include <QLabel>
#include <QVBoxLayout>

QWidget *captionedField(const QString &caption, QWidget *field)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *label = new QLabel(caption);
    setTextRole(label, TextRole::caption);
    label->setBuddy(field);
    field->setAccessibleName(caption);
    layout->addWidget(label);
    layout->addWidget(field);
    return box;
}
