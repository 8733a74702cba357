#include "ui/confirm_dialog.h"

#include "ui/app_dialog.h"
#include "ui/modal_windows.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

bool ask(ScopedDialog<AppDialog> &dialog, const QString &text, const QString &yes)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    dialog->body()->addWidget(label);
    QObject::connect(dialog->addButton(QStringLiteral("Hủy"), ButtonVariant::text),
        &QPushButton::clicked, dialog.get(), &QDialog::reject);
    QObject::connect(dialog->addButton(yes, ButtonVariant::filled), &QPushButton::clicked,
        dialog.get(), &QDialog::accept);
    return dialog.exec();
}

} // namespace

bool confirmDialog(QWidget *parent, const QString &text, const QString &yes)
{
    ScopedDialog<AppDialog> dialog(parent);
    dialog->setObjectName(QStringLiteral("confirmDialog"));
    return ask(dialog, text, yes);
}

bool confirmDiscardDialog(QWidget *parent, const QString &text, const QString &discard)
{
    ScopedDialog<AppDialog> dialog(parent);
    dialog->setObjectName(QStringLiteral("confirmDialog"));
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    dialog->body()->addWidget(label);
    QPushButton *keep = dialog->addButton(QStringLiteral("Hủy"), ButtonVariant::tonal);
    QObject::connect(keep, &QPushButton::clicked, dialog.get(), &QDialog::reject);
    QObject::connect(dialog->addButton(discard, ButtonVariant::danger), &QPushButton::clicked,
        dialog.get(), &QDialog::accept);
    dialog->setMainAction(keep);
    dialog->setInitialFocus(keep);
    return dialog.exec();
}

bool titledConfirmDialog(
    QWidget *parent, const QString &title, const QString &text, const QString &yes, int width)
{
    ScopedDialog<AppDialog> dialog(parent, title, width);
    dialog->setObjectName(QStringLiteral("confirmDialog"));
    return ask(dialog, text, yes);
}
