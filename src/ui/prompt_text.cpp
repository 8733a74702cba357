#include "ui/prompt_text.h"

#include "ui/app_dialog.h"
#include "ui/modal_windows.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

std::optional<QString> promptText(
    QWidget *parent, const QString &label, const QString &title, const QString &initial)
{
    ScopedDialog<AppDialog> dialog(parent, title);
    dialog->setObjectName(QStringLiteral("promptTextDialog"));
    auto *caption = new QLabel(label);
    setTextRole(caption, TextRole::caption);
    auto *field = new QLineEdit(initial);
    caption->setBuddy(field);
    dialog->body()->setSpacing(4);
    dialog->body()->addWidget(caption);
    dialog->body()->addWidget(field);
    dialog->setInitialFocus(field);

    QObject::connect(dialog->addButton(QStringLiteral("Hủy"), ButtonVariant::text),
        &QPushButton::clicked, dialog.get(), &QDialog::reject);
    QObject::connect(dialog->addButton(QStringLiteral("Lưu"), ButtonVariant::filled),
        &QPushButton::clicked, dialog.get(), &QDialog::accept);
    QObject::connect(field, &QLineEdit::returnPressed, dialog.get(), &QDialog::accept);

    if (!dialog.exec())
        return std::nullopt;
    return field->text();
}
