#pragma once

#include "domain/quantity_reading.h"
#include "ui/number_field.h"

#include <QValidator>

// The input rule of quantity fields: a number typed in digits (and the dots it shows) groups
// them by "." as it is typed (1500 shows 1.500) with the caret after the same digit. A number
// with a comma or a blank in it ("1,500", "7,5", "1 500"), a decimal part ("7.5") and a unit
// written after the number ("kg", "g") stay as typed: regrouping them would choose one of
// their readings for the person. Refuses an edit that would leave more than 12 digits before
// the decimal point.
class QuantityInputFormatter : public QValidator
{
    Q_OBJECT

public:
    using QValidator::QValidator;
    // Whether one leading minus sign is kept before the number (default no).
    void setAllowNegative(bool allow) { allowNegative_ = allow; }
    State validate(QString &input, int &pos) const override;

private:
    bool allowNegative_ = false;
};

// The field for a quantity of an ingredient: a number in the ingredient's unit, or followed
// by the unit it is in ("7,5kg", "500 g"), read by readQuantity. What cannot be read as whole
// units of the ingredient is said under the field, in the reading's own sentence, once the
// person leaves it or presses the form's main action.
class QuantityField : public NumberField
{
    Q_OBJECT

public:
    QuantityField(const QString &caption, const QString &unit, QWidget *parent = nullptr);

    // The unit the quantity counts in, shown after the value.
    void setUnit(const QString &unit);
    // Counting packs: bare numbers, "x" after the value.
    void setCountingPacks();
    // Whether a quantity may be taken away: "-5 g" (default no).
    void setAllowNegative(bool allow);

    QuantityReading reading() const;
    // The whole units typed, 0 when none could be read.
    qint64 quantity() const;

protected:
    QString problem() const override;

private:
    QuantityField(const QString &caption, const QString &unit, QuantityInputFormatter *rule,
        QWidget *parent);

    QuantityInputFormatter *rule_;
    QString unit_;
    bool allowNegative_ = false;
};
