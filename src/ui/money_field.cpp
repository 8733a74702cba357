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
    return amountDigits(text()).unclear ? unclearAmountMessage() : QString();
}
