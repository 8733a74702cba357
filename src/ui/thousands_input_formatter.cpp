/*
 * Decides what an amount field shows after an edit: a plain run of digits is grouped, other text
 * is kept, and too many digits refuse the edit.
 */
#include "ui/thousands_input_formatter.h"

#include "domain/money.h"

ThousandsInputFormatter::ThousandsInputFormatter(bool allowNegative, QObject *parent)
    : NumberInputRule(parent)
{
    setAllowNegative(allowNegative);
}

std::optional<ThousandsInputFormatter::Value> ThousandsInputFormatter::formatNumber(
    const Shown &before, const Value &edited) const
{
    const QString &text = edited.text;
    // The caret is passed on as the number of digits before it, because separators shift its
    // position.
    if (const std::optional<QString> digits = plainRun(before, text))
        return groupDigits(*digits, digitsIn(QStringView(text).left(edited.caret)));
    if (amountDigits(text).digits.size() > kMaxDigits)
        return std::nullopt;
    return Value {text, edited.caret, false};
}
