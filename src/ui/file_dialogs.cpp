#include "ui/file_dialogs.h"

#include "domain/app_exception.h"
#include "ui/modal_windows.h"

#include <QFileDialog>
#include <QSaveFile>


namespace {

AppException fileError(const QString &what, const QString &path, const QString &reason)
{
    return AppException(what + QStringLiteral(" ") + path + QStringLiteral(": ") + reason);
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
    dialog->selectFile(suggestedName);
    if (!dialog.exec() || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    return dialog->selectedFiles().first();
}

bool saveWithDialog(QWidget *parent, const QByteArray &bytes, const QStringList &extensions,
    const QString &suggestedName, const QString &typeLabel)
{
    const std::optional<QString> path
        = pickSavePathWithDialog(parent, extensions, suggestedName, typeLabel);
    if (!path)
        return false;
    writeFileAtomically(*path, bytes);
    return true;
}

std::optional<QString> pickWithDialog(
    QWidget *parent, const QStringList &extensions, const QString &typeLabel)
{
    ScopedDialog<QFileDialog> dialog(parent);
    dialog->setObjectName(QStringLiteral("openFileDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(fileTypeFilter(typeLabel, extensions));
    if (!dialog.exec() || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    return dialog->selectedFiles().first();
}

std::optional<QString> pickDirectoryWithDialog(QWidget *parent)
{
    ScopedDialog<QFileDialog> dialog(parent);
    dialog->setObjectName(QStringLiteral("directoryDialog"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Chọn thư mục này"));
    if (!dialog.exec() || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    return dialog->selectedFiles().first();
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

void writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw fileError(QStringLiteral("Không ghi được tệp"), path, file.errorString());
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw fileError(QStringLiteral("Không ghi được tệp"), path, file.errorString());
}
