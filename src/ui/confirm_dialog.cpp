#include "ui/confirm_dialog.h"

#include "ui/app_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

bool confirmDialog(QWidget *parent, const QString &text, const QString &yes)
{
    AppDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("confirmDialog"));
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    dialog.body()->addWidget(label);
    QObject::connect(dialog.addButton(QStringLiteral("Hủy"), ButtonVariant::text),
        &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(dialog.addButton(yes, ButtonVariant::filled), &QPushButton::clicked, &dialog,
        &QDialog::accept);
    return dialog.exec() == QDialog::Accepted;
}
