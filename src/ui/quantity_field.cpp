#include "ui/quantity_field.h"

#include "domain/written_number.h"
#include "ui/thousands_input_formatter.h"

#include <QLineEdit>

#include <algorithm>

namespace {

bool isNumberChar(QChar c)
{
    return isAsciiDigit(c) || c == u'.' || c == u',' || c.isSpace();
}

int digitsIn(QStringView text)
{
    return int(std::count_if(text.begin(), text.end(), isAsciiDigit));
}

// Whether the person wrote the number with marks the field never writes itself: a comma or a
// blank between digits, or a dot after a lone "0" ("0.125").
bool hasOwnMarks(QStringView number)
{
    const QStringView inside = number.trimmed();
    return inside.startsWith(u"0.")
        || std::any_of(inside.begin(), inside.end(), [](QChar c) { return c == u',' || c.isSpace(); });
}

} // namespace

QValidator::State QuantityInputFormatter::validate(QString &input, int &pos) const
{
    // A leading minus, where allowed, stands before the number and is kept as typed.
    const QString text = input.trimmed();
    if (allowNegative_ && text.startsWith(u'-')) {
        QString rest = text.mid(1);
        int restPos = std::max(0, pos - int(input.indexOf(u'-')) - 1);
        if (validate(rest, restPos) == Invalid)
            return Invalid;
        input = u'-' + rest;
        pos = restPos + 1;
        return Acceptable;
    }
    // Elsewhere a minus is never part of a quantity.
    pos -= int(input.left(pos).count(u'-'));
    input.remove(u'-');

    qsizetype numberEnd = 0;
    while (numberEnd < input.size() && isNumberChar(input.at(numberEnd)))
        ++numberEnd;
    while (numberEnd > 0 && input.at(numberEnd - 1).isSpace())
        --numberEnd;
    const QString number = input.left(numberEnd);
    if (hasOwnMarks(number))
        return Acceptable;
    const QuantityNumber read = readQuantityNumber(number);
    if (read.whole.isEmpty() && !read.unclear)
        return Acceptable;
    if (!read.unclear && !read.fraction.isEmpty())
        return Acceptable; // a decimal stays as typed

    // A decimal part still being typed ("7.", "7.5" on its way) stays; the digits before it
    // regroup.
    QString head = number;
    QString decimal;
    const qsizetype separator = number.lastIndexOf(u'.');
    if (read.unclear && separator >= 0 && number.size() - separator - 1 <= 2
        && digitsIn(QStringView(number).mid(separator + 1)) == number.size() - separator - 1) {
        head = number.left(separator);
        decimal = number.mid(separator);
    }
    QString digits;
    for (const QChar c : head) {
        if (isAsciiDigit(c))
            digits += c;
    }
    const int caret = std::clamp(pos, 0, int(input.size()));
    const std::optional<ThousandsInputFormatter::Value> grouped = ThousandsInputFormatter::groupDigits(
        digits, digitsIn(QStringView(head).left(caret)));
    if (!grouped)
        return Invalid;
    pos = caret > head.size() ? int(grouped->text.size() + (caret - head.size())) : grouped->caret;
    input = grouped->text + decimal + input.mid(numberEnd);
    return Acceptable;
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
    // Letters are typed too: the unit after the number.
    lineEdit()->setInputMethodHints(Qt::ImhNone);
}

void QuantityField::setUnit(const QString &unit)
{
    unit_ = unit;
    setSuffix(unit);
}

void QuantityField::setCountingPacks()
{
    unit_.clear();
    setSuffix(QStringLiteral("x"));
}

void QuantityField::setAllowNegative(bool allow)
{
    allowNegative_ = allow;
    rule_->setAllowNegative(allow);
}

QuantityReading QuantityField::reading() const
{
    const QString typed = text().trimmed();
    if (!allowNegative_ || !typed.startsWith(u'-'))
        return readQuantity(typed, unit_);
    QuantityReading taken = readQuantity(QStringView(typed).mid(1), unit_);
    if (taken.qty)
        taken.qty = -*taken.qty;
    return taken;
}

qint64 QuantityField::quantity() const
{
    return reading().qty.value_or(0);
}

QString QuantityField::problem() const
{
    return reading().refusal;
}
