#pragma once

#include <QValidator>

#include <optional>

// The input rule of amount fields: shows the amount amountDigits reads (32k is 32.000, 8,5k is
// 8.500) and, when allowed, one leading minus sign; drops leading zeros, groups the digits by
// "." in threes as they are typed and refuses an edit that would leave more than 12 digits.
// A dot or comma followed by at most two digits at the end stays as typed, so a decimal part
// can be written before its "k". The caret stays after the same digit.
class ThousandsInputFormatter : public QValidator
{
    Q_OBJECT

public:
    static constexpr int kMaxDigits = 12;

    struct Value
    {
        QString text;
        int caret = 0;
        friend bool operator==(const Value &, const Value &) = default;
    };

    explicit ThousandsInputFormatter(bool allowNegative = false, QObject *parent = nullptr);

    bool allowNegative() const { return allowNegative_; }
    void setAllowNegative(bool allow) { allowNegative_ = allow; }

    // What the field shows after an edit left it at `edited`; none when the edit is refused and
    // the field keeps its previous text and caret.
    std::optional<Value> format(const Value &edited) const;

    // `digits` as the amount and quantity fields show them: without leading zeros (a lone zero
    // stays), grouped by "." in threes, with the caret after the `before`-th digit. None when
    // more than kMaxDigits are left.
    static std::optional<Value> groupDigits(QString digits, int before);

    // The rule in the form the text field applies to every edit, typed or pasted.
    State validate(QString &input, int &pos) const override;

private:
    bool allowNegative_;
};
