/*
 * Narrows the number field to whole amounts. One formatter goes to the base class as its input
 * rule and stays reachable through rule_, so the minus setting that governs typing also decides
 * whether problem() refuses a negative amount.
 */
#include "ui/money_field.h"

#include "domain/money.h"
#include "ui/thousands_input_formatter.h"

#include <QLineEdit>

MoneyField::MoneyField(const QString &caption, const QString &suffix, QWidget *parent)
    : MoneyField(caption, suffix, new ThousandsInputFormatter(false), parent)
{ }

MoneyField::MoneyField(
    const QString &caption, const QString &suffix, ThousandsInputFormatter *rule, QWidget *parent)
    : NumberField(caption, suffix, rule, parent)
    , rule_(rule)
{
    lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
}

void MoneyField::setAllowNegative(bool allow)
{
    rule_->setAllowNegative(allow);
    lineEdit()->setInputMethodHints(allow ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
}

QString MoneyField::problem() const
{
    // An unclear text is answered first, since its digits and sign are only worth judging once it
    // has one reading.
    const AmountDigits read = amountDigits(text());
    if (read.unclear())
        return amountDoubtMessage(read);
    // Words without a digit ("abc", "-") are no amount at all, not an empty field.
    if (read.digits.isEmpty() && !text().trimmed().isEmpty())
        return unknownAmountMessage();
    return read.negative && !rule_->allowNegative() ? negativeAmountMessage() : QString();
}
