/*
 * Builds the yes-or-no questions from one helper: the public functions differ only in title, width
 * and wording, and the helper fills the dialog, runs it and turns accept or reject into the
 * returned bool.
 */
#include "ui/confirm_dialog.h"

#include "ui/app_dialog.h"
#include "ui/modal_windows.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Takes the dialog by reference because each caller constructs it differently, with or without a
// title and width; it stays owned by the caller.
bool ask(ScopedDialog<AppDialog> &dialog, Yes kind, const QString &text, const QString &yes)
{
    dialog->setObjectName(QStringLiteral("confirmDialog"));
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    // Names or input quoted in the question show as typed: without this, QLabel would render text
    // that looks like markup, such as "<b>".
    label->setTextFormat(Qt::PlainText);
    dialog->body()->addWidget(label);
    const bool keepsByDefault = kind == Yes::actsOnTheWarning;
    QPushButton *keep = dialog->addButton(
        QStringLiteral("Hủy"), keepsByDefault ? ButtonVariant::tonal : ButtonVariant::text);
    QObject::connect(keep, &QPushButton::clicked, dialog.get(), &QDialog::reject);
    QObject::connect(dialog->addButton(yes,
                         keepsByDefault ? ButtonVariant::danger : ButtonVariant::filled),
        &QPushButton::clicked, dialog.get(), &QDialog::accept);
    // Emphasis, main action and first focus move to "Hủy" together, so the button that stands out
    // is also the one Enter presses.
    if (keepsByDefault) {
        dialog->setMainAction(keep);
        dialog->setInitialFocus(keep);
    }
    return dialog.exec();
}

} // namespace

bool confirmDialog(QWidget *parent, Yes kind, const QString &text, const QString &yes)
{
    ScopedDialog<AppDialog> dialog(parent);
    return ask(dialog, kind, text, yes);
}

bool titledConfirmDialog(QWidget *parent, Yes kind, const QString &title, const QString &text,
    const QString &yes, int width)
{
    ScopedDialog<AppDialog> dialog(parent, title, width);
    return ask(dialog, kind, text, yes);
}

bool confirmDiscard(QWidget *parent, const QString &question)
{
    return confirmDialog(parent, Yes::actsOnTheWarning, question, QStringLiteral("Bỏ thay đổi"));
}
