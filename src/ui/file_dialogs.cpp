#include "ui/file_dialogs.h"

#include "ui/modal_windows.h"

#include <QFileDialog>
#include <QFileInfo>


namespace {

// The folder the person last chose a file or a folder in, where the next dialog opens: saving
// the month's reports one after another should not mean walking to that folder each time.
QString &lastFolder()
{
    static QString folder;
    return folder;
}

void openInLastFolder(QFileDialog &dialog)
{
    if (!lastFolder().isEmpty() && QFileInfo(lastFolder()).isDir())
        dialog.setDirectory(lastFolder());
}

// The dialog's answer, its folder remembered for the next dialog.
std::optional<QString> chosenIn(QFileDialog &dialog, bool isFolder)
{
    if (dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().first();
    lastFolder() = isFolder ? chosen : QFileInfo(chosen).absolutePath();
    return chosen;
}

std::optional<QString> pickSavePathWithDialog(QWidget *parent, const QStringList &extensions,
    const QString &suggestedName, const QString &typeLabel)
{
    ScopedDialog<QFileDialog> dialog(parent);
    dialog->setObjectName(QStringLiteral("saveFileDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(fileTypeFilter(typeLabel, extensions));
    if (!extensions.isEmpty())
        dialog->setDefaultSuffix(extensions.first());
    openInLastFolder(*dialog.get());
    dialog->selectFile(suggestedName);
    if (!dialog.exec())
        return std::nullopt;
    return chosenIn(*dialog.get(), false);
}

std::optional<QString> saveWithDialog(QWidget *parent, const QByteArray &bytes,
    const QStringList &extensions, const QString &suggestedName, const QString &typeLabel)
{
    const std::optional<QString> path
        = pickSavePathWithDialog(parent, extensions, suggestedName, typeLabel);
    if (path)
        writeFileAtomically(*path, bytes);
    return path;
}

std::optional<QString> pickWithDialog(
    QWidget *parent, const QStringList &extensions, const QString &typeLabel)
{
    ScopedDialog<QFileDialog> dialog(parent);
    dialog->setObjectName(QStringLiteral("openFileDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(fileTypeFilter(typeLabel, extensions));
    openInLastFolder(*dialog.get());
    if (!dialog.exec())
        return std::nullopt;
    return chosenIn(*dialog.get(), false);
}

std::optional<QString> pickDirectoryWithDialog(QWidget *parent)
{
    ScopedDialog<QFileDialog> dialog(parent);
    dialog->setObjectName(QStringLiteral("directoryDialog"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Chọn thư mục này"));
    openInLastFolder(*dialog.get());
    if (!dialog.exec())
        return std::nullopt;
    return chosenIn(*dialog.get(), true);
}

FileDialogs &current()
{
    static FileDialogs dialogs = FileDialogs::system();
    return dialogs;
}

} // namespace

FileDialogs FileDialogs::system()
{
    return {saveWithDialog, pickSavePathWithDialog, pickWithDialog, pickDirectoryWithDialog};
}

const FileDialogs &fileDialogs()
{
    return current();
}

void setFileDialogs(FileDialogs dialogs)
{
    current() = std::move(dialogs);
}

QString fileTypeFilter(const QString &typeLabel, const QStringList &extensions)
{
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns << QStringLiteral("*.") + extension;
    return typeLabel + QStringLiteral(" (") + patterns.join(u' ') + QStringLiteral(")");
}
