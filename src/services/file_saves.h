#pragma once

#include "data/files/atomic_file_writer.h"
#include "domain/cancellation.h"
#include "ui/jobs.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class SessionController;

// A file built and ready to be placed: what it is called and how it gets where the person
// chose (background lane), then how that is recorded (database worker).
struct FileToSave
{
    QString suggestedName;
    std::function<PlacedFile(const QString &path, const Cancellation &closing)> place;
    std::function<void(const QString &placedPath)> record;
};

// What a save's first step gives: the file's name when it is known already (else empty), and
// the step that builds it, which holds no database connection.
struct FileBuild
{
    QString name;
    std::function<FileToSave()> build;
};

// How far a save is, for the screen that started it.
enum class SaveStep
{
    reading, // the right is checked and the data read
    building, // the file is built
    choosing, // the save dialog is open, or waits for its person to be signed in again
    writing, // the file is on its way to where the person chose
    recorded, // the file is there and recorded
    ended, // cancelled or failed; the notice of a failure is told
};

// One save a screen asks for.
struct SaveRequest
{
    // On the database worker: checks the right of the person signed in now and reads what the
    // file needs. The proof of that check travels in what it returns, so the record names that
    // person whoever is signed in when the file is placed.
    std::function<FileBuild()> read;
    QStringList extensions; // of the save dialog, without dots
    QString typeLabel;
    QString savedText; // the news once it is recorded, before the file's name
    // The sentence a person reads for a failure.
    std::function<QString(std::exception_ptr)> failureText;
    // Called on the UI thread at every step, only while the starting screen exists.
    std::function<void(SaveStep step, const QString &fileName)> progress;
};

// Every file a person saves from a screen (a backup, an export) goes through here, from the
// read to the record, and belongs to the program rather than to that screen: leaving the
// screen while the file is built still offers the save dialog, over the window the person is
// on, and a file placed is recorded and told there. The dialog opens only while the person who
// started the save is signed in; after a lock or another person's sign-in it opens once they
// are signed in again, so nobody else picks where their file goes.
//
// The window asks before it closes while a save runs (see running()) and may wait for
// allEnded.
class FileSaves : public QObject
{
    Q_OBJECT

public:
    FileSaves(Jobs jobs, SessionController &session, QObject *parent = nullptr);
    // A save cut off by the program's end is logged; it is never dropped in silence.
    ~FileSaves() override;

    // Starts `request` for the person signed in now; `from` is the screen that asks.
    void start(QWidget *from, SaveRequest request);

    // The names of the saves running now (a name is empty while it is not known yet).
    QStringList running() const;

signals:
    // The last running save ended.
    void allEnded();

private:
    struct Save;

    void built(const std::shared_ptr<Save> &save, FileToSave file);
    void offerWhenStarterIsIn(const std::shared_ptr<Save> &save, FileToSave file);
    void choose(const std::shared_ptr<Save> &save, const FileToSave &file);
    void write(const std::shared_ptr<Save> &save, const FileToSave &file, const QString &path);
    void fail(const std::shared_ptr<Save> &save, std::exception_ptr error);
    void end(const std::shared_ptr<Save> &save, SaveStep last);

    Jobs jobs_;
    SessionController &session_;
    QList<std::shared_ptr<Save>> running_;
};
