#pragma once

#include "data/files/atomic_file_writer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class DeviceStore;
class QWidget;

// The three file dialogs that screens use to reach the file system, gathered in one place so
// that every screen asks the same way. A cancelled dialog is never an error: it gives false
// or none. Each dialog opens in the folder where the person last chose a file or a folder.
struct FileDialogs
{
    // Asks where to save a file of one type (`typeLabel` and its `extensions`, without dots)
    // with `suggestedName` filled in, then writes `bytes` as the whole file, replacing one of
    // that name. The file is written beside its final place first and then moved there, so a
    // failure never leaves a truncated file. The path the file was placed at (the person's
    // choice, not the suggestion), or none when cancelled; a write failure throws.
    std::function<std::optional<QString>(QWidget *parent, const QByteArray &bytes,
        const QStringList &extensions, const QString &suggestedName, const QString &typeLabel)>
        saveFile;
    // Asks where to save a file of one type, as saveFile does, and gives the chosen path without
    // writing anything: for files too large to hold in memory, which the caller copies there
    // off the UI thread. None when cancelled.
    std::function<std::optional<QString>(QWidget *parent, const QStringList &extensions,
        const QString &suggestedName, const QString &typeLabel)>
        pickSavePath;
    // Asks for a file of one type and gives its path; none when cancelled. Nothing is read:
    // the caller checks the size against its own limit first, then reads off the UI thread.
    std::function<std::optional<QString>(
        QWidget *parent, const QStringList &extensions, const QString &typeLabel)>
        pickFile;
    // Asks for a folder, confirmed with "Chọn thư mục này"; none when cancelled.
    std::function<std::optional<QString>(QWidget *parent)> pickDirectory;

    // The dialogs of the toolkit. The folder they open in is kept in `machine`, this machine's
    // own settings, so that it outlasts the run; in memory for this run when there is none.
    static FileDialogs system(std::shared_ptr<DeviceStore> machine = nullptr);
};

// The dialogs the screens use; the system's unless replaced.
const FileDialogs &fileDialogs();
void setFileDialogs(FileDialogs dialogs);

// The file-type filter of one group: "Sổ Excel (*.xlsx *.xls)".
QString fileTypeFilter(const QString &typeLabel, const QStringList &extensions);
