#include "ui/confirm_dialog.h"

#include "ui/app_dialog.h"
#include "ui/modal_windows.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

bool confirmDialog(QWidget *parent, const QString &text, const QString &yes)
{
    ScopedDialog<AppDialog> dialog(parent);
    dialog->setObjectName(QStringLiteral("confirmDialog"));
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
