#pragma once

#include "ui/number_input_rule.h"

// The input rule of amount fields: a plain run of digits is grouped by "." in threes as it is
// typed, with leading zeros dropped and the caret after the same digit; any other text ("25k",
// "8,5k", "25k5", "25.000/35.000", "-10.000") stays exactly as typed, for Money::tryParse to
// read or refuse as a whole. Where allowed, one leading minus stands before the number. An
// edit that would leave an amount of more than 12 digits is refused.
class ThousandsInputFormatter : public NumberInputRule
{
    Q_OBJECT

public:
    explicit ThousandsInputFormatter(bool allowNegative = false, QObject *parent = nullptr);

protected:
    std::optional<Value> formatNumber(const Shown &before, const Value &edited) const override;
};
