/*
 * Runs the toolkit's file dialogs behind a replaceable table of functions. Each helper sets up a
 * dialog, points it at the last used folder, runs it, and records the new folder only when
 * something was chosen. The functions made by one call of the factory share one folder memory, so
 * a save also decides where the next open starts. Screens reach the table through a single
 * program-wide instance.
 */
#include "ui/file_dialogs.h"

#include "data/device/device_store.h"
#include "ui/modal_windows.h"

#include <QFileDialog>
#include <QFileInfo>


namespace {

// The folder the person last chose a file or a folder in, where the next dialog opens: saving
// the month's reports one after another should not mean walking to that folder each time.
// Kept with this machine's own settings when there are any, so the next start opens there too.
class LastFolder
{
public:
    explicit LastFolder(std::shared_ptr<DeviceStore> machine)
        : machine_(std::move(machine))
    { }

    QString get() const
    {
        // A setting never stored reads as an empty string, which openInLastFolder takes as no
        // folder.
        return machine_ ? machine_->get(DeviceKeys::lastFileFolder).value_or(QString()) : memory_;
    }

    void set(const QString &folder)
    {
        // Writes to the settings only when the folder changed. The second branch tests for the
        // missing store again because an unchanged folder also lands there, and it must not go to
        // memory.
        if (machine_ && get() != folder)
            machine_->set(DeviceKeys::lastFileFolder, folder);
        else if (!machine_)
            memory_ = folder;
    }

private:
    std::shared_ptr<DeviceStore> machine_;
    // Used only when there is no store.
    QString memory_;
};
using Folder = std::shared_ptr<LastFolder>;

void openInLastFolder(QFileDialog &dialog, const LastFolder &last)
{
    const QString folder = last.get();
    // A remembered folder may have been deleted or its drive unplugged since; the dialog then
    // keeps its own starting folder.
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        dialog.setDirectory(folder);
}

// The dialog's answer, its folder remembered for the next dialog.
std::optional<QString> chosenIn(QFileDialog &dialog, bool isFolder, LastFolder &last)
{
    if (dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = dialog.selectedFiles().first();
    // For a file the folder around it is kept: "/reports/may.xlsx" remembers "/reports". A chosen
    // folder is kept itself, since absolutePath() would give its parent.
    last.set(isFolder ? chosen : QFileInfo(chosen).absolutePath());
    return chosen;
}

std::optional<QString> pickSavePathWithDialog(QWidget *parent, const QStringList &extensions,
    const QString &suggestedName, const QString &typeLabel, LastFolder &last)
{
    ScopedDialog<QFileDialog> dialog(parent);
    dialog->setObjectName(QStringLiteral("saveFileDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(fileTypeFilter(typeLabel, extensions));
    // A name typed without an ending gets the first extension, so with "xlsx" first, "may" comes
    // back as "may.xlsx"; the order of `extensions` therefore matters.
    if (!extensions.isEmpty())
        dialog->setDefaultSuffix(extensions.first());
    openInLastFolder(*dialog.get(), last);
    // Comes after the folder is set, because a bare file name is taken relative to the dialog's
    // current folder.
    dialog->selectFile(suggestedName);
    if (!dialog.exec())
        return std::nullopt;
    return chosenIn(*dialog.get(), false, last);
}

std::optional<QString> saveWithDialog(QWidget *parent, const QByteArray &bytes,
    const QStringList &extensions, const QString &suggestedName, const QString &typeLabel,
    LastFolder &last)
{
    const std::optional<QString> path
        = pickSavePathWithDialog(parent, extensions, suggestedName, typeLabel, last);
    // The folder is already remembered at this point, so after a failed write the next dialog
    // still opens there. The exception passes to the caller, and the path is returned only once
    // the file is written.
    if (path)
        writeFileAtomically(*path, bytes);
    return path;
}

std::optional<QString> pickWithDialog(
    QWidget *parent, const QStringList &extensions, const QString &typeLabel, LastFolder &last)
{
    ScopedDialog<QFileDialog> dialog(parent);
    dialog->setObjectName(QStringLiteral("openFileDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(fileTypeFilter(typeLabel, extensions));
    openInLastFolder(*dialog.get(), last);
    if (!dialog.exec())
        return std::nullopt;
    return chosenIn(*dialog.get(), false, last);
}

std::optional<QString> pickDirectoryWithDialog(QWidget *parent, LastFolder &last)
{
    ScopedDialog<QFileDialog> dialog(parent);
    dialog->setObjectName(QStringLiteral("directoryDialog"));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Chọn thư mục này"));
    openInLastFolder(*dialog.get(), last);
    if (!dialog.exec())
        return std::nullopt;
    return chosenIn(*dialog.get(), true, last);
}

FileDialogs &current()
{
    // Built on first use and without a store, so until setFileDialogs puts in another table the
    // folder is remembered for this run only.
    static FileDialogs dialogs = FileDialogs::system();
    return dialogs;
}

} // namespace

FileDialogs FileDialogs::system(std::shared_ptr<DeviceStore> machine)
{
    // Each lambda holds its own shared pointer to this one object, which lives as long as any of
    // them or their copies.
    const Folder last = std::make_shared<LastFolder>(std::move(machine));
    return {[last](QWidget *parent, const QByteArray &bytes, const QStringList &extensions,
                const QString &suggestedName, const QString &typeLabel) {
                return saveWithDialog(parent, bytes, extensions, suggestedName, typeLabel, *last);
            },
        [last](QWidget *parent, const QStringList &extensions, const QString &suggestedName,
            const QString &typeLabel) {
            return pickSavePathWithDialog(parent, extensions, suggestedName, typeLabel, *last);
        },
        [last](QWidget *parent, const QStringList &extensions, const QString &typeLabel) {
            return pickWithDialog(parent, extensions, typeLabel, *last);
        },
        [last](QWidget *parent) { return pickDirectoryWithDialog(parent, *last); }};
}

const FileDialogs &fileDialogs()
{
    return current();
}

void setFileDialogs(FileDialogs dialogs)
{
    // Assigns in place, so a reference obtained earlier from fileDialogs() sees the new functions
    // too. A folder held only in the old table's memory is not carried over.
    current() = std::move(dialogs);
}

QString fileTypeFilter(const QString &typeLabel, const QStringList &extensions)
{
    // Qt separates the patterns inside the brackets by spaces, hence the join.
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns << QStringLiteral("*.") + extension;
    return typeLabel + QStringLiteral(" (") + patterns.join(u' ') + QStringLiteral(")");
}
