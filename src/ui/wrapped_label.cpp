#include "ui/wrapped_label.h"

#include <QLabel>
#include <QSizePolicy>

QLabel *wrappedLabel(const QString &text, TextRole role)
{
    auto *label = new QLabel(text);
    setTextRole(label, role);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

void reserveErrorRoom(QLabel *label)
{
    // The role's font comes with the style sheet: measure once it applies, with a line of the
    // tallest Vietnamese letters, as the label itself will lay it out.
    label->ensurePolished();
    const QString kept = label->text();
    label->setText(QStringLiteral("Ấỹ"));
    label->setMinimumHeight(label->sizeHint().height());
    label->setText(kept);
    QSizePolicy policy = label->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    label->setSizePolicy(policy);
}
