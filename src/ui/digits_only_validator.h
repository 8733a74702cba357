#pragma once

#include <QValidator>

// Keeps only the ASCII digits of what is typed or pasted, and refuses an edit that would leave
// more than `maxDigits` of them.
class DigitsOnlyValidator : public QValidator
{
    Q_OBJECT

public:
    explicit DigitsOnlyValidator(int maxDigits, QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;

private:
    int maxDigits_;
};
