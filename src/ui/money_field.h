#pragma once

#include "ui/number_field.h"

class ThousandsInputFormatter;

// The field for a whole amount in đồng: digits under the `ThousandsInputFormatter` rule and
// "₫" (or another suffix) after them. Read the amount back with Money::tryParse(text()). A
// text with no one reading ("8,5" without its "k", "25k5", "29.000/35.000") or a minus where
// none is allowed reads as none, and the field says why under itself, in the reader's
// sentence, once the person leaves it.
class MoneyField : public NumberField
{
    Q_OBJECT

public:
    explicit MoneyField(const QString &caption, const QString &suffix = QStringLiteral("₫"),
        QWidget *parent = nullptr);

    // Whether a leading minus sign is kept (default no).
    void setAllowNegative(bool allow);

protected:
    QString problem() const override;

private:
    MoneyField(const QString &caption, const QString &suffix, ThousandsInputFormatter *rule,
        QWidget *parent);

    ThousandsInputFormatter *rule_;
};
