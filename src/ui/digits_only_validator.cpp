#include "ui/digits_only_validator.h"

DigitsOnlyValidator::DigitsOnlyValidator(int maxDigits, QObject *parent)
    : QValidator(parent)
    , maxDigits_(maxDigits)
{ }

QValidator::State DigitsOnlyValidator::validate(QString &input, int &pos) const
{
    QString digits;
    int caret = 0;
    for (int i = 0; i < input.size(); ++i) {
        if (input.at(i) >= u'0' && input.at(i) <= u'9') {
            digits.append(input.at(i));
            if (i < pos)
                ++caret;
        }
    }
    if (digits.size() > maxDigits_)
        return Invalid;
    input = digits;
    pos = caret;
    return Acceptable;
}
