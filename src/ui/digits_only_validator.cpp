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
        // Any decimal digit counts, written back as ASCII: a PIN copied from a full-width
        // text ("５８３０１９") is the same PIN.
        const int value = input.at(i).digitValue();
        if (input.at(i).isDigit() && value >= 0 && value <= 9) {
            digits.append(QChar(u'0' + value));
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
