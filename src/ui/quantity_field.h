#pragma once

#include "domain/quantity_reading.h"
#include "ui/number_field.h"
#include "ui/number_input_rule.h"


// The input rule of quantity fields: a plain run of digits is grouped by "." as it is typed
// (1500 shows 1.500) with the caret after the same digit, but in a unit a scale weighs or
// measures in (kg, l: typed after the number, or the field's), where a dot before three digits
// has two readings, it shows without dots (1500). A number with a comma, a blank or a dot the
// person typed ("1,500", "7,5", "1 500", "7.5", "1.500"), a minus where none is allowed and a
// unit written after the number ("kg", "g") stay as typed, for readQuantity to read or refuse:
// regrouping them would choose one of their readings for the person. Refuses an edit that
// would leave a plain run of more than 12 digits.
class QuantityInputFormatter : public NumberInputRule
{
    Q_OBJECT

public:
    using NumberInputRule::NumberInputRule;
    // The unit the field counts in, for a number typed without one.
    void setUnit(const QString &unit) { unit_ = unit; }

protected:
    std::optional<Value> formatNumber(const Shown &before, const Value &edited) const override;

private:
    QString unit_;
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

    // Tells the rule the unit a number without one counts in, and re-shows the text for it.
    void countIn(const QString &unit);

    QuantityInputFormatter *rule_;
    QString unit_;
};
