#include "ui/prompt_text.h"

#include "ui/app_dialog.h"
#include "ui/jobs.h"
#include "ui/modal_windows.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The dialog of both forms; without `save` "Lưu" only closes it.
std::optional<QString> askText(QWidget *parent, const QString &label, const QString &title,
    const QString &initial, std::optional<Jobs> jobs, std::function<void(const QString &)> save,
    std::function<QString(std::exception_ptr)> describe)
{
    ScopedDialog<AppDialog> dialog(parent, title);
    dialog->setObjectName(QStringLiteral("promptTextDialog"));
    auto *caption = new QLabel(label);
    setTextRole(caption, TextRole::caption);
    auto *field = new QLineEdit(initial);
    caption->setBuddy(field);
    auto *error = new QLabel;
    error->setObjectName(QStringLiteral("promptError"));
    error->setWordWrap(true);
    error->setTextFormat(Qt::PlainText);
    setTextRole(error, TextRole::error);
    error->hide();
    dialog->body()->setSpacing(4);
    dialog->body()->addWidget(caption);
    dialog->body()->addWidget(field);
    dialog->body()->addWidget(error);
    dialog->setInitialFocus(field);
    QObject::connect(field, &QLineEdit::textEdited, error, &QLabel::hide);

    AppDialog *shown = dialog.get();
    const auto submit = [shown, field, error, jobs, save, describe] {
        if (!jobs || !save) {
            shown->accept();
            return;
        }
        error->hide();
        shown->submitThrough(*jobs, [save, text = field->text()] { save(text); },
            [error](const QString &sentence) {
                error->setText(sentence);
                error->show();
            },
            describe);
    };
    QObject::connect(dialog->addButton(QStringLiteral("Hủy"), ButtonVariant::text),
        &QPushButton::clicked, shown, &QDialog::reject);
    QObject::connect(dialog->addButton(QStringLiteral("Lưu"), ButtonVariant::filled),
        &QPushButton::clicked, shown, submit);
    QObject::connect(field, &QLineEdit::returnPressed, shown, submit);

    if (!dialog.exec())
        return std::nullopt;
    return field->text();
}

} // namespace

std::optional<QString> promptText(
    QWidget *parent, const QString &label, const QString &title, const QString &initial)
{
    return askText(parent, label, title, initial, std::nullopt, nullptr, nullptr);
}

std::optional<QString> promptText(QWidget *parent, const QString &label, const QString &title,
    const QString &initial, const Jobs &jobs, std::function<void(const QString &text)> save,
    std::function<QString(std::exception_ptr)> describe)
{
    return askText(parent, label, title, initial, jobs, std::move(save), std::move(describe));
}
