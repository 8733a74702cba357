/*
 * Shows the legal sections in a modal dialog with one added button; control returns to the caller
 * once the dialog ends.
 */
#include "features/settings/disclaimer_dialog.h"

#include "features/disclaimer/disclaimer_page.h"
#include "ui/app_dialog.h"
#include "ui/modal_windows.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The sections' column is 560 units wide; the dialog adds its own padding around it.
constexpr int kContentWidth = 560;
constexpr int kDialogPadding = 24;

} // namespace

void showDisclaimerDialog(QWidget *parent)
{
    // The sections keep their 560 units because the padding of both sides is added: 560 + 2 * 24 =
    // 608 wide.
    ScopedDialog<AppDialog> dialog(
        parent, QStringLiteral("Miễn trừ trách nhiệm"), kContentWidth + 2 * kDialogPadding);
    dialog->setObjectName(QStringLiteral("disclaimerDialog"));
    dialog->body()->addWidget(legalSectionsView(12, true));
    QObject::connect(dialog->addButton(QStringLiteral("Đóng"), ButtonVariant::filled),
        &QPushButton::clicked, dialog.get(), &QDialog::accept);
    dialog.exec();
}
