/*
 * Carries a file from a screen's request to a recorded file as a chain of asynchronous steps: read
 * on the database worker, build in the background, pick a path, place in the background, record on
 * the database worker. Each step starts the next from its success callback, and the failure
 * callbacks all lead to fail(). One shared Save travels through the callbacks and also sits in
 * running_ from start() until end(), the one place that removes it. The session is compared with
 * the starter only before the dialog, not afterwards.
 */
#include "services/file_saves.h"

#include "data/db/tables/table_classes.h"
#include "data/repositories/session_controller.h"
#include "domain/log_categories.h"
#include "ui/file_dialogs.h"
#include "ui/outcome_notice.h"

#include <QFileInfo>

#include <utility>

struct FileSaves::Save
{
    SaveRequest request;
    OutcomeNotice notice;
    // Turns null when the screen is deleted, which is how tell() knows to stop reporting progress.
    QPointer<QWidget> screen;
    std::optional<qint64> starterId;
    QString name;
    SaveStep step = SaveStep::reading;

    void tell(SaveStep now)
    {
        step = now;
        if (screen && request.progress)
            request.progress(now, name);
    }
};

FileSaves::FileSaves(Jobs jobs, SessionController &session, QObject *parent)
    : QObject(parent)
    , jobs_(std::move(jobs))
    , session_(session)
{
}

FileSaves::~FileSaves()
{
    // A save cut off before its name is known is logged under its type label instead.
    for (const auto &save : std::as_const(running_))
        qCWarning(lcFiles).noquote() << "A file being saved was cut off as the program closed:"
                                     << (save->name.isEmpty() ? save->request.typeLabel : save->name);
}

QStringList FileSaves::running() const
{
    // Unknown names stay in as empty strings, so the list is empty only when nothing runs.
    QStringList names;
    for (const auto &save : running_)
        names.append(save->name);
    return names;
}

void FileSaves::start(QWidget *from, SaveRequest request)
{
    // With nobody signed in the read refuses, and that is told as any failure is.
    const std::optional<StaffUser> starter = session_.user();
    // The starter's id is fixed here, because someone else may be signed in by the time the file
    // is built.
    auto save = std::make_shared<Save>(Save {std::move(request), OutcomeNotice(from), from,
        starter ? std::optional(starter->id) : std::nullopt, QString(), SaveStep::reading});
    // Listed before the first step is told, so running() already counts this save when the
    // progress callback runs.
    running_.append(save);
    save->tell(SaveStep::reading);
    jobs_.dbFor(
        this, save->request.read,
        [this, save](FileBuild read) {
            save->name = read.name;
            save->tell(SaveStep::building);
            jobs_.backgroundFor(
                this, std::move(read.build), [this, save](FileToSave file) { built(save, std::move(file)); },
                [this, save](std::exception_ptr error) { fail(save, error); });
        },
        [this, save](std::exception_ptr error) { fail(save, error); });
}

void FileSaves::built(const std::shared_ptr<Save> &save, FileToSave file)
{
    save->name = file.suggestedName;
    save->tell(SaveStep::choosing);
    const std::optional<StaffUser> now = session_.user();
    if (now && now->id == save->starterId)
        choose(save, file);
    else
        offerWhenStarterIsIn(save, std::move(file));
}

void FileSaves::offerWhenStarterIsIn(const std::shared_ptr<Save> &save, FileToSave file)
{
    // The connection exists only once connect() has returned, so the slot reaches it through this
    // shared holder to disconnect itself.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(&session_, &SessionController::changed, this,
        [this, save, once, file = std::move(file)] {
            const std::optional<StaffUser> now = session_.user();
            if (!now || now->id != save->starterId)
                return;
            // Disconnected before the dialog opens: a session change signalled while it is open
            // would otherwise offer the same file a second time.
            QObject::disconnect(*once);
            choose(save, file);
        });
}

void FileSaves::choose(const std::shared_ptr<Save> &save, const FileToSave &file)
{
    std::optional<QString> path;
    try {
        path = fileDialogs().pickSavePath(
            save->notice.window(), save->request.extensions, file.suggestedName, save->request.typeLabel);
    } catch (...) {
        fail(save, std::current_exception());
        return;
    }
    // No path means the person cancelled: the save ends without a notice.
    if (!path) {
        end(save, SaveStep::ended);
        return;
    }
    write(save, file, *path);
}

void FileSaves::write(const std::shared_ptr<Save> &save, const FileToSave &file, const QString &path)
{
    save->name = QFileInfo(path).fileName();
    save->tell(SaveStep::writing);
    // `place` and `record` are copied into the callbacks because `file` is a reference to an
    // object of the caller, which may be gone when they run.
    jobs_.backgroundFor(
        this, [place = file.place, path, closing = jobs_.closing()] { return place(path, closing); },
        [this, save, record = file.record, path](const PlacedFile &placed) {
            // The file is where the person put it, under the name they gave: it is recorded now,
            // whatever screen is open and whoever is signed in.
            jobs_.dbFor(
                this, [record, path] { record(path); },
                [this, save, warning = placed.warning] {
                    // A warning from placing does not undo the save: the file is recorded either
                    // way, and the warning is told in place of the success news.
                    end(save, SaveStep::recorded);
                    if (warning.isEmpty())
                        save->notice.news(save->request.savedText + save->name);
                    else
                        save->notice.failure(warning);
                },
                [this, save](std::exception_ptr error) { fail(save, error); });
        },
        [this, save](std::exception_ptr error) { fail(save, error); });
}

void FileSaves::fail(const std::shared_ptr<Save> &save, std::exception_ptr error)
{
    // This takes the save off the list, but the caller's shared pointer keeps its request and
    // notice alive for the lines below.
    end(save, SaveStep::ended);
    save->notice.failure(save->request.failureText ? save->request.failureText(error)
                                                   : noticeTextFor(error));
}

void FileSaves::end(const std::shared_ptr<Save> &save, SaveStep last)
{
    // The last step is told while the save is still listed. With two saves running, the first to
    // end emits nothing and the second emits allEnded.
    save->tell(last);
    running_.removeOne(save);
    if (running_.isEmpty())
        emit allEnded();
}
