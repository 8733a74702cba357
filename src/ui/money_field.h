#pragma once

#include "ui/number_field.h"

class ThousandsInputFormatter;

// The field for a whole amount in đồng: grouped digits under the `ThousandsInputFormatter`
// rule and "₫" (or another suffix) after them. Read the amount back with
// Money::tryParse(text()). A text that could be read as more than one amount ("8,5" without
// its "k") reads as none, and the field says so under itself once the person leaves it.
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
