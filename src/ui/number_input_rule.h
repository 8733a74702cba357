#pragma once

#include <QValidator>

#include <optional>

// The input rule of a number field: what the field shows after each edit, typed or pasted.
// Only a plain run of digits is rewritten: its digits are grouped by "." in threes as they are
// typed ("12345" shows "12.345"), and those dots are the field's own, not the person's, so the
// next digit typed regroups them. Everything else (a comma, a "k", a unit, a slash, a blank, a
// minus, a dot the person typed) stays as typed: a rule never shows a number the reader would
// not give for the whole text, and a text typed key by key reads as the same text pasted.
class NumberInputRule : public QValidator
{
    Q_OBJECT

public:
    static constexpr int kMaxDigits = 12;

    // What the field showed before an edit: its text, and whether every dot in it is one the
    // rule wrote itself.
    struct Shown
    {
        QString text;
        bool ownDots = true;
    };

    // What the field shows after an edit, the caret in it, and whether its dots are the rule's.
    struct Value
    {
        QString text;
        int caret = 0;
        bool ownDots = true;
    };

    using QValidator::QValidator;

    // Whether one leading minus is kept before the number as the rule's own (default no). Where
    // it is not, a minus stays as typed like any other text, for the reader to refuse.
    bool allowNegative() const { return allowNegative_; }
    void setAllowNegative(bool allow) { allowNegative_ = allow; }

    // What the field shows after an edit from `before` left it at `edited`; none when the edit
    // is refused and the field keeps its previous text and caret.
    std::optional<Value> format(const Shown &before, const Value &edited) const;

    // The rule in the form the text field applies to every edit, typed or pasted: formats the
    // edit against what the field showed last, and remembers what it shows now.
    State validate(QString &input, int &pos) const final;

    // A text the program writes ("25.000", "-1.234"), with the dots that group its thousands
    // taken out: they are the program's, so the rule groups its digits as its own.
    static QString programText(const QString &text);

    // The digits of `edited` when it is a plain run of digits as the person typed them: digits
    // only, or digits and dots where every dot is the rule's own (`before` held only the rule's
    // dots and the edit typed no dot). None for anything else.
    // Only the first `length` characters are looked at (all when -1).
    static std::optional<QString> plainRun(
        const Shown &before, QStringView edited, qsizetype length = -1);

    // `digits` as the amount and quantity fields show them: without leading zeros (a lone zero
    // stays), grouped by "." in threes, with the caret after the `before`-th digit. None when
    // more than kMaxDigits are left.
    static std::optional<Value> groupDigits(QString digits, int before);

    // How many ASCII digits `text` holds.
    static int digitsIn(QStringView text);

protected:
    // The same for the text after the minus, if any: what each kind of field does.
    virtual std::optional<Value> formatNumber(const Shown &before, const Value &edited) const = 0;

private:
    bool allowNegative_ = false;
    mutable Shown shown_;
};
