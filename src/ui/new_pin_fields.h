#pragma once

#include "domain/staff_role.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

// The two fields that take a new PIN twice under the PIN rules of a role. The role is asked
// anew at every validation, so a role chosen in the same form applies at once.
class NewPinFields : public QWidget
{
    Q_OBJECT

public:
    // `caption` names the first field ("PIN", "PIN mới", "PIN tạm").
    NewPinFields(
        std::function<StaffRole()> role, const QString &caption, QWidget *parent = nullptr);

    // Runs both fields' rules and shows their sentences under the fields; true when both pass.
    bool validate();

    // The new PIN as typed in the first field.
    QString pin() const;
    QLineEdit *pinEdit() const { return pinEdit_; }
    QLineEdit *repeatEdit() const { return repeatEdit_; }
    QString pinError() const;
    QString repeatError() const;

    // Shows a refusal of the store (for example a PIN it will not take) under the first field,
    // until the field is edited.
    void showPinRefusal(const QString &sentence);

    // Keeps a line of room under each field for its error, so the form around does not move
    // when one appears.
    void reserveErrorRoom();

    // Rewrites the first caption for the current role; call when the role changes.
    void refreshCaption();

signals:
    // Enter was pressed in one of the two fields: the form around them submits.
    void submitRequested();

private:
    std::function<StaffRole()> role_;
    QString caption_;
    QLabel *pinCaption_;
    QLineEdit *pinEdit_;
    QLabel *pinError_;
    QLineEdit *repeatEdit_;
    QLabel *repeatError_;
};
