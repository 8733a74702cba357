/*
 * Drives the file dialogs and checks the path or result each call gives back, along with what is
 * left in a temporary folder. A test sets its answer with whenModalOpens before the call, because
 * the call does not return until the callback accepts or rejects the dialog; before accepting, the
 * callback selects a known path for the result to be compared with. The last two tests follow the
 * chosen folder from one dialog to the next, first through one FileDialogs object, then through
 * two whose stores are opened on the same folder. writeFileAtomically and fileTypeFilter are also
 * called directly, with no dialog.
 */
#include "ui/file_dialogs.h"

#include "data/device/device_store.h"
#include "domain/app_exception.h"
#include "widget_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>


// Holds a temporary folder, removed with its contents when the test ends, and a window to parent
// the dialogs.
class FileDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureThemed();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on without
        // a usable folder.
        ASSERT_TRUE(folder.isValid());
        screen.show();
    }

    // Only joins the name to the folder's path and checks nothing on disk, so it also serves for
    // files not yet written and for one in a subfolder that does not exist.
    QString path(const QString &name) const { return QDir(folder.path()).filePath(name); }

    QTemporaryDir folder;
    QWidget screen;
};

TEST_F(FileDialogsTest, EveryCancelledDialogGivesFalseOrNone)
{
    const FileDialogs dialogs = FileDialogs::system();
    whenModalOpens([](QDialog *dialog) { dialog->reject(); });
    EXPECT_FALSE(dialogs.saveFile(&screen, "data", {QStringLiteral("csv")},
        QStringLiteral("don_hang.csv"), QStringLiteral("Tệp CSV")));
    whenModalOpens([](QDialog *dialog) { dialog->reject(); });
    EXPECT_EQ(dialogs.pickSavePath(&screen, {QStringLiteral("csv")}, QStringLiteral("don_hang.csv"),
                  QStringLiteral("Tệp CSV")),
        std::nullopt);
    whenModalOpens([](QDialog *dialog) { dialog->reject(); });
    EXPECT_EQ(dialogs.pickFile(&screen, {QStringLiteral("xlsx")}, QStringLiteral("Sổ Excel")),
        std::nullopt);
    whenModalOpens([](QDialog *dialog) {
        // The folder picker carries its own wording on the accept button, which has to be read
        // while the dialog is still open.
        EXPECT_EQ(qobject_cast<QFileDialog *>(dialog)->labelText(QFileDialog::Accept),
            QStringLiteral("Chọn thư mục này"));
        dialog->reject();
    });
    EXPECT_EQ(dialogs.pickDirectory(&screen), std::nullopt);
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST_F(FileDialogsTest, SavingWritesTheWholeFileAndOpeningGivesItsPathUnread)
{
    const FileDialogs dialogs = FileDialogs::system();
    const QString target = path(QStringLiteral("bao_cao.pdf"));
    whenModalOpens([&](QDialog *dialog) {
        auto *fileDialog = qobject_cast<QFileDialog *>(dialog);
        // The filter is put together from the label and the extension: "Tài liệu PDF" and "pdf"
        // give "Tài liệu PDF (*.pdf)".
        EXPECT_EQ(fileDialog->nameFilters(), QStringList {QStringLiteral("Tài liệu PDF (*.pdf)")});
        fileDialog->selectFile(target);
        dialog->accept();
    });
    // The answer is where the file was placed, whatever was suggested.
    EXPECT_EQ(dialogs.saveFile(&screen, "%PDF-1.4 report", {QStringLiteral("pdf")},
                  QStringLiteral("goi_y.pdf"), QStringLiteral("Tài liệu PDF")),
        target);

    whenModalOpens([&](QDialog *dialog) {
        qobject_cast<QFileDialog *>(dialog)->selectFile(target);
        dialog->accept();
    });
    EXPECT_EQ(dialogs.pickFile(&screen, {QStringLiteral("pdf")}, QStringLiteral("Tài liệu PDF")),
        target);

    // Asking where to save gives the path and writes nothing.
    const QString other = path(QStringLiteral("sao_luu.korvane"));
    whenModalOpens([&](QDialog *dialog) {
        auto *fileDialog = qobject_cast<QFileDialog *>(dialog);
        EXPECT_EQ(fileDialog->acceptMode(), QFileDialog::AcceptSave);
        fileDialog->selectFile(other);
        dialog->accept();
    });
    EXPECT_EQ(dialogs.pickSavePath(&screen, {QStringLiteral("korvane")},
                  QStringLiteral("sao_luu.korvane"), QStringLiteral("Bản sao lưu Korvane")),
        other);
    EXPECT_FALSE(QFile::exists(other));
}

TEST_F(FileDialogsTest, PickingAFileOfGigabytesReadsNothing)
{
    // A disk image picked by mistake: the picker hands over its path without reading it (the
    // file takes no room, but read whole it would take gigabytes of memory).
    const QString image = path(QStringLiteral("disk.img"));
    {
        // The file is closed at the end of this block, before the dialog opens.
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The cast comes first so that the product is worked out in 64 bits: 8 × 1024 × 1024 ×
        // 1024 is 8,589,934,592, more than a 32-bit int can hold.
        ASSERT_TRUE(file.resize(qint64(8) * 1024 * 1024 * 1024));
    }
    whenModalOpens([&](QDialog *dialog) {
        qobject_cast<QFileDialog *>(dialog)->selectFile(image);
        dialog->accept();
    });
    EXPECT_EQ(FileDialogs::system().pickFile(&screen, {QStringLiteral("img")}, QStringLiteral("Ảnh đĩa")),
        image);
}

TEST_F(FileDialogsTest, AFailedWriteThrowsAndLeavesTheOldFileWhole)
{
    const QString target = path(QStringLiteral("sao_luu.bin"));
    writeFileAtomically(target, "old content");
    // Shorter than the content it replaces, 3 bytes against 11, so reading back exactly "new"
    // shows that no tail of the old content remains.
    writeFileAtomically(target, "new");
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("new"));
    file.close();

    // The subfolder "missing" was never created, so the file has nowhere to go and the write has
    // to throw.
    EXPECT_THROW(
        writeFileAtomically(path(QStringLiteral("missing/x.bin")), "data"), AppException);
    // After two writes that succeed and one that fails, the target must be the one file listed,
    // with no working file beside it.
    EXPECT_EQ(
        QDir(folder.path()).entryList(QDir::Files), QStringList {QStringLiteral("sao_luu.bin")});
}

TEST(FileTypeFilter, ListsEveryExtensionOfTheGroup)
{
    // Each extension becomes a pattern of its own, in the order given, separated by spaces inside
    // one pair of brackets.
    EXPECT_EQ(fileTypeFilter(QStringLiteral("Ảnh"), {QStringLiteral("png"), QStringLiteral("jpg")}),
        QStringLiteral("Ảnh (*.png *.jpg)"));
}

// The second report of the month is saved where the first went, without walking back there.
TEST_F(FileDialogsTest, EachDialogOpensWhereThePersonLastChose)
{
    const FileDialogs dialogs = FileDialogs::system();
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const QString first = path(QStringLiteral("thang_11.xlsx"));
    whenModalOpens([&](QDialog *dialog) {
        qobject_cast<QFileDialog *>(dialog)->selectFile(first);
        dialog->accept();
    });
    // Asserted, not just expected, because the checks below take the folder of this save as their
    // starting point.
    ASSERT_EQ(dialogs.saveFile(&screen, "xlsx", {QStringLiteral("xlsx")},
                  QStringLiteral("goi_y.xlsx"), QStringLiteral("Sổ Excel")),
        first);

    QString openedIn;
    // Notes the folder a dialog opens in, then rejects it. The pick that follows the first
    // rejected dialog still expects the saved report's folder, so a cancel must leave the
    // remembered folder alone. canonicalPath resolves symbolic links, which gives both sides of
    // the comparison the same form if the temporary folder is reached through one.
    const auto note = [&](QDialog *dialog) {
        openedIn = QDir(qobject_cast<QFileDialog *>(dialog)->directory()).canonicalPath();
        dialog->reject();
    };
    whenModalOpens(note);
    dialogs.pickSavePath(&screen, {QStringLiteral("xlsx")}, QStringLiteral("thang_12.xlsx"),
        QStringLiteral("Sổ Excel"));
    EXPECT_EQ(openedIn, QDir(folder.path()).canonicalPath());
    whenModalOpens(note);
    dialogs.pickFile(&screen, {QStringLiteral("xlsx")}, QStringLiteral("Sổ Excel"));
    EXPECT_EQ(openedIn, QDir(folder.path()).canonicalPath());

    // A folder chosen is where the next dialog opens.
    whenModalOpens([&](QDialog *dialog) {
        // What is selected here is itself a folder, so the next dialog must open in it and not in
        // its parent.
        qobject_cast<QFileDialog *>(dialog)->selectFile(other.path());
        dialog->accept();
    });
    ASSERT_TRUE(dialogs.pickDirectory(&screen).has_value());
    whenModalOpens(note);
    dialogs.pickFile(&screen, {QStringLiteral("xlsx")}, QStringLiteral("Sổ Excel"));
    EXPECT_EQ(openedIn, QDir(other.path()).canonicalPath());
}

// The folder is this machine's setting: after the program starts again (its settings read
// anew from the file, the dialogs built anew), the first dialog opens where the last one chose.
TEST_F(FileDialogsTest, TheLastFolderOutlastsARestart)
{
    // Holds the settings and is kept apart from the folder the report goes to, so the final check
    // cannot mistake one for the other.
    QTemporaryDir machineFolder;
    ASSERT_TRUE(machineFolder.isValid());
    const QString report = path(QStringLiteral("thang_11.xlsx"));
    {
        // The first dialogs object lives only in this block and is gone before the second is
        // built. Both get a store opened on the same machine folder, which has to carry the
        // report's folder across.
        const FileDialogs before = FileDialogs::system(DeviceStore::open(machineFolder.path()));
        whenModalOpens([&](QDialog *dialog) {
            qobject_cast<QFileDialog *>(dialog)->selectFile(report);
            dialog->accept();
        });
        ASSERT_EQ(before.saveFile(&screen, "xlsx", {QStringLiteral("xlsx")},
                      QStringLiteral("goi_y.xlsx"), QStringLiteral("Sổ Excel")),
            report);
    }

    const FileDialogs after = FileDialogs::system(DeviceStore::open(machineFolder.path()));
    QString openedIn;
    whenModalOpens([&](QDialog *dialog) {
        openedIn = QDir(qobject_cast<QFileDialog *>(dialog)->directory()).canonicalPath();
        dialog->reject();
    });
    after.pickFile(&screen, {QStringLiteral("xlsx")}, QStringLiteral("Sổ Excel"));
    EXPECT_EQ(openedIn, QDir(folder.path()).canonicalPath());
}
