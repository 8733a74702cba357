/*
 * Formats a quantity while it is typed and reads it on demand. The formatter splits the text into
 * a leading number and the rest, regroups only the number and puts the rest back unchanged. The
 * field and its rule each keep the unit, so a change of unit has to reach both, which is why the
 * setters go through countIn(). Nothing read is stored: reading(), quantity() and problem() each
 * parse the current text.
 */
#include "ui/quantity_field.h"

#include "domain/written_number.h"

#include <QLineEdit>

#include <algorithm>

namespace {

bool isNumberChar(QChar c)
{
    return isAsciiDigit(c) || c == u'.' || c == u',' || c.isSpace();
}

} // namespace

std::optional<QuantityInputFormatter::Value> QuantityInputFormatter::formatNumber(
    const Shown &before, const Value &edited) const
{
    const QString &text = edited.text;
    qsizetype numberEnd = 0;
    while (numberEnd < text.size() && isNumberChar(text.at(numberEnd)))
        ++numberEnd;
    // Blanks before the unit go with the unit, so "1500 g" splits into "1500" and " g" and keeps
    // its space.
    while (numberEnd > 0 && text.at(numberEnd - 1).isSpace())
        --numberEnd;
    if (numberEnd == 0)
        return Value {text, edited.caret, !text.contains(u'.')};
    const std::optional<QString> digits = plainRun(before, text, numberEnd);
    if (!digits)
        return Value {text, edited.caret, false};

    const int caret = edited.caret;
    const int digitsBeforeCaret
        = digitsIn(QStringView(text).left(std::min<qsizetype>(caret, numberEnd)));
    std::optional<Value> number = groupDigits(*digits, digitsBeforeCaret);
    if (!number)
        return std::nullopt;
    const QString typedUnit = text.mid(numberEnd).trimmed();
    if (isScaleUnit(typedUnit.isEmpty() ? unit_ : typedUnit)) {
        // The dots before the caret are counted while they are still in the text: in "1.500" with
        // the caret at 5, one dot moves it to 4.
        number->caret -= int(number->text.left(number->caret).count(u'.'));
        number->text.remove(u'.');
    }
    // Has to run before the unit is appended, as it needs the number's own length: "1500kg" with
    // the caret at 6 gives 4 + (6 - 4) = 6.
    if (caret > numberEnd)
        number->caret = int(number->text.size() + (caret - numberEnd));
    number->text += text.mid(numberEnd);
    return number;
}

QuantityField::QuantityField(const QString &caption, const QString &unit, QWidget *parent)
    : QuantityField(caption, unit, new QuantityInputFormatter, parent)
{ }

QuantityField::QuantityField(
    const QString &caption, const QString &unit, QuantityInputFormatter *rule, QWidget *parent)
    : NumberField(caption, unit, rule, parent)
    , rule_(rule)
    , unit_(unit)
{
    rule_->setUnit(unit);
    // Letters are typed too: the unit after the number.
    lineEdit()->setInputMethodHints(Qt::ImhNone);
}

void QuantityField::setUnit(const QString &unit)
{
    unit_ = unit;
    setSuffix(unit);
    countIn(unit);
}

void QuantityField::setCountingPacks()
{
    unit_.clear();
    setSuffix(QStringLiteral("x"));
    countIn(QString());
}

void QuantityField::countIn(const QString &unit)
{
    // The digits the rule grouped itself show as this unit wants them: 1.500 g, 1500 kg.
    rule_->setUnit(unit);
    QString shown = text();
    int caret = int(shown.size());
    if (rule_->validate(shown, caret) == QValidator::Acceptable && shown != text())
        lineEdit()->setText(shown);
}

void QuantityField::setAllowNegative(bool allow)
{
    rule_->setAllowNegative(allow);
}

QuantityReading QuantityField::reading() const
{
    return readQuantity(text().trimmed(), unit_, rule_->allowNegative());
}

qint64 QuantityField::quantity() const
{
    // A typed 0 gives the same result as an unreadable text; reading() tells them apart.
    return reading().qty.value_or(0);
}

QString QuantityField::problem() const
{
    return reading().refusal;
}
