#include "ui/thousands_input_formatter.h"

#include "domain/money.h"

#include <algorithm>

ThousandsInputFormatter::ThousandsInputFormatter(bool allowNegative, QObject *parent)
    : QValidator(parent)
    , allowNegative_(allowNegative)
{ }

std::optional<ThousandsInputFormatter::Value> ThousandsInputFormatter::format(
    const Value &edited) const
{
    const QString &text = edited.text;
    qsizetype firstShown = 0;
    while (firstShown < text.size() && text.at(firstShown).isSpace())
        ++firstShown;
    const bool negative = allowNegative_ && firstShown < text.size() && text.at(firstShown) == u'-';
    const int caret = std::clamp(edited.caret, 0, int(text.size()));

    // A character's digits depend only on what stands before it, so the digits before the
    // caret are those of the text before it.
    QString digits = amountDigits(text);
    int digitsBeforeCaret = int(amountDigits(QStringView(text).left(caret)).size());

    // Leading zeros go, but a lone zero stays.
    qsizetype zeros = 0;
    while (zeros < digits.size() - 1 && digits.at(zeros) == u'0')
        ++zeros;
    digits.remove(0, zeros);
    digitsBeforeCaret = std::clamp(digitsBeforeCaret - int(zeros), 0, int(digits.size()));

    if (digits.size() > kMaxDigits)
        return std::nullopt;

    const QString prefix = negative ? QStringLiteral("-") : QString();
    Value result {prefix + groupThousands(digits), int(prefix.size())};
    for (int seen = 0; seen < digitsBeforeCaret; ++result.caret) {
        if (result.text.at(result.caret) != u'.')
            ++seen;
    }
    return result;
}

QValidator::State ThousandsInputFormatter::validate(QString &input, int &pos) const
{
    const std::optional<Value> value = format({input, pos});
    if (!value)
        return Invalid;
    input = value->text;
    pos = value->caret;
    return Acceptable;
}
