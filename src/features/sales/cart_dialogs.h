#pragma once

#include "domain/label_set.h"

#include "data/db/tables/table_classes.h"
#include "domain/actor.h"
#include "features/auth/staff_access.h"
#include "ui/app_dialog.h"
#include "ui/jobs.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class LimitedTextField;
class MoneyField;
class QLabel;
class QLineEdit;
class QListWidget;

// The answer of the option picker: the chosen option, or none for the product at its own price
// ("Mặc định"). A dismissed picker gives no OptionChoice at all.
struct OptionChoice
{
    std::optional<ProductOption> option;
};

// Asks which option of `product` to add: "Mặc định" first, then each option in the order given,
// its name followed by " (+…)" or " (-…)" when its price differs.
class OptionPickerDialog : public AppDialog
{
    Q_OBJECT

public:
    OptionPickerDialog(const Product &product, QList<ProductOption> options, QWidget *parent);

    // Shows the dialog and waits; none when it was dismissed.
    std::optional<OptionChoice> ask();

    // The entry of `option`: its name and its price difference, if any.
    static QString entryText(const ProductOption &option);
    QListWidget *list() const { return list_; }

private:
    QList<ProductOption> options_;
    QListWidget *list_;
};

// "Ghi chú: " + product: one field of at most 100 characters with quick-note chips that append
// to it. "Lưu" or Enter returns the text as typed (empty removes the note); "Hủy" gives none.
// With `save`, "Lưu" first runs it with the text on the database worker and closes once it
// succeeded; a refusal of the store shows under the field, which keeps the text.
class NoteDialog : public AppDialog
{
    Q_OBJECT

public:
    using Save = std::function<void(const QString &note)>;

    // The quick notes and the field's example follow the shop's trade in `labels`.
    NoteDialog(const QString &productName, const QString &currentNote, const LabelSet &labels,
        QWidget *parent, Save save = {}, std::optional<Jobs> jobs = std::nullopt);

    std::optional<QString> ask();

    // The chip's effect on the field: the chip alone on an empty (trimmed) text, else the trimmed
    // text, ", " and the chip; the text unchanged when that would pass 100 characters or when
    // the chip's note is already one of its comma-separated parts.
    static QString withQuickNote(const QString &text, const QString &chip);
    // The quick notes of a trade: the drink and take-away notes of a café or a restaurant,
    // none for a trade whose goods they do not fit.
    static QStringList quickNotes(const LabelSet &labels);

    LimitedTextField *field() const { return field_; }

private:
    void submit();

    LimitedTextField *field_;
    Save save_;
    std::optional<Jobs> jobs_;
};

// What the discount dialog returns.
struct DiscountInput
{
    qint64 fixed = 0;
    qint64 percent = 0;
    QString reason;
};

// "Giảm giá": a percent, an amount and a reason. "Áp dụng" returns them (empty fields read 0)
// unless the percent is not a whole number of digits alone ("7.5", "12,5", " 7", "7%"), which
// shows "Giảm % phải là số nguyên từ 0 đến 100, chỉ gồm chữ số.", or is above 100, which shows
// "Giảm % phải từ 0 đến 100"; either keeps the dialog open with what was typed. With `save`, "Áp dụng" first runs it with them as
// runWithApproval runs an action (a manager's approval asked over the dialog when the store
// wants one) and closes once it succeeded; a refusal of the store shows in the dialog, which
// keeps what was typed, and an approval not given leaves it open as it was.
class DiscountDialog : public AppDialog
{
    Q_OBJECT

public:
    using Save = std::function<void(const DiscountInput &input, const std::optional<Actor> &approver)>;

    DiscountDialog(qint64 percent, qint64 fixed, const QString &reason, QWidget *parent,
        Save save = {}, std::optional<StaffAccess> staff = std::nullopt);

    std::optional<DiscountInput> ask();

    QLineEdit *percentField() const { return percent_; }
    MoneyField *amountField() const { return amount_; }
    LimitedTextField *reasonField() const { return reason_; }
    QLabel *errorLabel() const { return error_; }
    // What "Áp dụng" does.
    void submit();
    // The percent `text` stands for: empty is 0; none unless it is digits alone.
    static std::optional<qint64> wholePercent(const QString &text);

private:
    QLineEdit *percent_;
    MoneyField *amount_;
    LimitedTextField *reason_;
    QLabel *error_;
    std::optional<DiscountInput> result_;
    Save save_;
    std::optional<StaffAccess> staff_;
};
