#pragma once

#include <QValidator>

// Keeps only the digits of what is typed or pasted (any script's decimal digits become ASCII
// ones), and refuses an edit that would leave more than `maxDigits` of them. The field's own
// length limit must stay above what a pasted PIN with spaces or dashes spans
// (kPastedTextLength), or it would cut the paste before the separators are dropped.
inline constexpr int kPastedTextLength = 64;
class DigitsOnlyValidator : public QValidator
{
    Q_OBJECT

public:
    explicit DigitsOnlyValidator(int maxDigits, QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;

private:
    int maxDigits_;
};
