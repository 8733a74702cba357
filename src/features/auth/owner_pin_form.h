#pragma once

#include "features/auth/staff_access.h"
#include "ui/run_guarded.h"

#include <QWidget>

#include <memory>

class NewPinFields;
class QLabel;
class QLineEdit;

// The form that owner setup and the owner's PIN reset share: one required line (the owner's
// name, or the recovery code) above the owner's new PIN typed twice. Each field has its error
// line under it, whose room is kept while it is empty, so nothing moves when an error appears;
// editing a field takes its error away.
class OwnerPinForm : public QWidget
{
    Q_OBJECT

public:
    // `lineCaption` names the required line; `missingLine` is the sentence shown under it when it
    // is left blank; `pinCaption` names the first PIN field ("PIN", "PIN mới").
    OwnerPinForm(const QString &lineCaption, const QString &missingLine, const QString &pinCaption,
        QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return lineEdit_; }
    NewPinFields *pinFields() const { return pinFields_; }
    // The error shown under the required line; empty while there is none.
    QString lineError() const;

    // Runs the rules of every field and shows their sentences; true when all pass.
    bool validate();

    // Once the form validates and the staff store can be reached, runs `job(store, line, pin)`
    // with the line and the PIN as typed on the database worker and hands its result to `onDone`
    // (or its failure to `onFailure`) on the UI thread, as `Jobs::db` does. False when nothing
    // was started (a field refused, or the store could not be reached and the notice says why).
    template<class Job, class Done, class Failed>
    bool submit(QWidget *context, const StaffAccess &staff, Job job, Done onDone, Failed onFailure)
    {
        if (!validate())
            return false;
        const std::shared_ptr<StaffRepository> store = reachStaffStore(context, staff);
        if (!store)
            return false;
        staff.jobs.db(
            context, [store, job, line = lineText(), pin = pinText()] { return job(*store, line, pin); },
            std::move(onDone), std::move(onFailure));
        return true;
    }

signals:
    // Enter was pressed in one of the fields: the screen around the form submits.
    void submitRequested();

private:
    QString lineText() const;
    QString pinText() const;

    QString missingLine_;
    QLineEdit *lineEdit_;
    QLabel *lineError_;
    NewPinFields *pinFields_;
};
