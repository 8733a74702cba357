#pragma once

#include "data/repositories/shift_summary.h"
#include "ui/app_dialog.h"
#include "ui/jobs.h"

#include <optional>
#include <QString>

#include <functional>

class LimitedTextField;
class MoneyField;
class QLabel;
class QPushButton;

// What the closing dialog hands to the shift store: the counted cash, the part handed over and
// the note as typed (the store cleans and checks it all again).
struct ShiftClosing
{
    qint64 countedCashVnd = 0;
    qint64 handoverVnd = 0;
    QString note;
};

// "Chốt ca": the expected drawer cash of the shift as it was shown, the counted cash with its
// match or difference beside it, the handover and a note. "Chốt ca" (or Enter) needs a counted
// amount, 0 for an empty drawer; "Hủy" or Escape closes with nothing. With `save` it then runs
// `save` on the database worker and closes once the shift is closed; a refusal of the store shows
// in the error line and everything typed stays. Without `save` it writes nothing.
class ShiftCloseDialog : public AppDialog
{
    Q_OBJECT

public:
    using Save = std::function<void(const ShiftClosing &closing)>;

    ShiftCloseDialog(QWidget *parent, const ShiftSummary &summary, Save save = {},
        std::optional<Jobs> jobs = std::nullopt);

    // The answer, once the dialog was accepted.
    ShiftClosing closing() const { return closing_; }

    MoneyField *countedField() const { return counted_; }
    MoneyField *handoverField() const { return handover_; }
    LimitedTextField *noteField() const { return note_; }
    QLabel *expectedLabel() const { return expectedLabel_; }
    // "Khớp." or "Chênh lệch: …" while the counted field holds an amount; hidden otherwise.
    QLabel *differenceLabel() const { return difference_; }
    // Hidden while there is no error.
    QLabel *errorLabel() const { return error_; }
    QPushButton *confirmButton() const { return confirm_; }
    QPushButton *cancelButton() const { return cancel_; }

    void submit();

private:
    void countedEdited();

    qint64 expected_;
    ShiftClosing closing_;
    QLabel *expectedLabel_;
    MoneyField *counted_;
    QLabel *difference_;
    MoneyField *handover_;
    LimitedTextField *note_;
    QLabel *error_;
    QPushButton *cancel_;
    QPushButton *confirm_;
    Save save_;
    std::optional<Jobs> jobs_;
};
