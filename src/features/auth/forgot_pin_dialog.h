#pragma once

#include "data/db/tables/table_classes.h"
#include "features/auth/staff_access.h"
#include "ui/app_dialog.h"

#include <QList>

#include <optional>

class OwnerPinForm;
class QComboBox;
class QLabel;

// "Đặt lại PIN của Chủ": an owner who forgot the PIN types the recovery code and a new PIN.
// Accepted once the code was right; the store has then already replaced the used code with
// the next one, which nextCode() gives and the caller must show. A wrong or used code leaves
// the dialog open with "Mã khôi phục không đúng, hoặc đã được dùng rồi.".
class ForgotPinDialog : public AppDialog
{
    Q_OBJECT

public:
    // `owners` are the active owners, at least one, in display-name order.
    ForgotPinDialog(QWidget *parent, const QList<StaffUser> &owners, StaffAccess staff);

    // The next recovery code, once the dialog was accepted.
    const QString &nextCode() const { return nextCode_; }
    bool isRunning() const { return running_; }
    QString errorText() const;

    // While the reset runs the dialog stays: closing it then would lose the next code.
    void reject() override;

private:
    void submit();
    void setRunning(bool running);
    void setError(const QString &text);
    qint64 chosenOwnerId() const;

    QList<StaffUser> owners_;
    StaffAccess staff_;
    QComboBox *ownerChoice_ = nullptr;
    OwnerPinForm *form_;
    QLabel *error_;
    QPushButton *cancel_;
    QPushButton *submit_;
    bool running_ = false;
    QString nextCode_;
};
