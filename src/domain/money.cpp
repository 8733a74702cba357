#include "domain/money.h"

#include "domain/written_number.h"

#include <algorithm>
#include <stdexcept>

#include <QHashFunctions>
#include <QStringList>

namespace {

// n / unit with one decimal, a tie rounding up; n and unit are positive.
QString shortQuotient(qint64 n, qint64 unit, const QString &suffix)
{
    if (n % unit == 0)
        return QString::number(n / unit) + suffix;
    const qint64 step = unit / 10;
    const qint64 remainder = n % step;
    const qint64 tenths = n / step + (remainder >= step - remainder ? 1 : 0);
    return QString::number(tenths / 10) + QLatin1Char(',') + QString::number(tenths % 10) + suffix;
}

} // namespace

Money Money::percent(qint64 p) const
{
    // C++ integer division truncates toward zero.
    return Money((amount_ * p + 50) / 100);
}

QString Money::format() const
{
    // A no-break space keeps the sign on the line of its digits.
    return moneyText(amount_) + QStringLiteral("\u00A0₫");
}

std::optional<Money> Money::tryParse(QStringView text)
{
    const QString digits = amountDigits(text).digits;
    if (digits.isEmpty() || digits.size() > maxDigits)
        return std::nullopt;
    return Money(digits.toLongLong());
}

QString Money::toString() const
{
    return QStringLiteral("Money(%1)").arg(amount_);
}

size_t qHash(Money money, size_t seed)
{
    return qHash(money.amount(), seed);
}

namespace {

AmountDigits unclearReading()
{
    return {{}, true, {}, {}};
}

// Whether a bracket or a line of its own holds a unit: a word alone or after a count ("kg",
// "1kg", "24 lon"). Words in capitals are abbreviations ("VAT", "KM"), and several words are a
// remark ("chưa VAT", "KM tặng ly"): a note, not a unit.
bool looksLikeUnit(const QString &text)
{
    qsizetype at = 0;
    while (at < text.size() && (isAsciiDigit(text.at(at)) || text.at(at).isSpace()))
        ++at;
    const QString word = text.mid(at);
    if (word.isEmpty()
        || !std::all_of(word.begin(), word.end(), [](QChar c) { return c.isLetter(); }))
        return false;
    return word.size() == 1 || word != word.toUpper();
}

// What follows an amount: nothing, the unit it is for after a slash ("/kg", "/ 1 kg",
// "/thùng 24 lon"), or a bracket or line of its own ("(1kg)", "⏎(KM tặng ly)") holding a unit or
// a note. Unclear for anything else: a word on the same line ("25.000 ly"), another amount
// ("(giá gốc 10.000)", "⏎32.000"), an empty bracket.
AmountDigits tailOf(const WrittenNumber &number)
{
    const QString &tail = number.after;
    if (tail.isEmpty())
        return {};
    if (tail.startsWith(u'/')) {
        const QString unit = tail.mid(1).trimmed();
        return unit.isEmpty() ? unclearReading() : AmountDigits {{}, false, unit, {}};
    }
    const bool bracketed = tail.startsWith(u'(') && tail.endsWith(u')') && tail.count(u'(') == 1
        && tail.count(u')') == 1;
    if (!bracketed && !number.onNewLine)
        return unclearReading();
    const QString inside = bracketed ? tail.mid(1, tail.size() - 2).trimmed() : tail;
    if (inside.isEmpty())
        return unclearReading();
    const AmountDigits second = amountDigits(inside);
    if (!second.digits.isEmpty())
        return unclearReading(); // two amounts: which is the price is not ours to guess
    if (looksLikeUnit(inside))
        return {{}, false, inside, {}};
    return {{}, false, {}, inside};
}

// The digits of the number itself. With a "k", a dot or comma before one or two digits at its
// end is a decimal point ("8,5k", "2,25k") and a blank joins nothing ("3 120k" is two numbers);
// otherwise every dot, comma and blank groups thousands, as groupedDigits allows.
std::optional<QString> digitsOf(const WrittenNumber &number)
{
    if (!number.thousands)
        return groupedDigits(number, number.runs.size());
    if (number.joints.contains(DigitJoint::blank))
        return std::nullopt;
    qsizetype whole = number.runs.size();
    QString fraction;
    if (whole > 1 && number.runs.last().size() <= 2)
        fraction = number.runs.at(--whole);
    std::optional<QString> digits = groupedDigits(number, whole);
    if (digits)
        *digits += (fraction + QStringLiteral("000")).left(3);
    return digits;
}

} // namespace

AmountDigits amountDigits(QStringView text)
{
    const WrittenNumber number = readWrittenNumber(text);
    if (!number.hasDigits())
        return {};
    if (number.broken)
        return unclearReading();
    AmountDigits read = tailOf(number);
    if (read.unclear)
        return read;
    const std::optional<QString> digits = digitsOf(number);
    if (!digits)
        return unclearReading();
    read.digits = *digits;
    return read;
}

QString unclearAmountMessage()
{
    return QStringLiteral("Số tiền này đọc được nhiều cách, hãy viết đủ các chữ số (8.500) "
                          "hoặc dùng k với tối đa hai chữ số lẻ (8,5k).");
}

QString money(qint64 dong)
{
    return Money(dong).format();
}

QString moneyText(qint64 dong)
{
    // Taken from the decimal text rather than by negating, which overflows at the minimum.
    QString digits = QString::number(dong);
    if (dong < 0)
        return QLatin1Char('-') + groupThousands(QStringView(digits).mid(1));
    return groupThousands(digits);
}

QString shortMoney(qint64 dong)
{
    constexpr qint64 million = 1'000'000;
    constexpr qint64 thousand = 1'000;
    if (dong >= million)
        return shortQuotient(dong, million, QStringLiteral("tr"));
    if (dong < thousand)
        return QString::number(dong);
    return shortQuotient(dong, thousand, QStringLiteral("k"));
}

std::optional<qint64> addExact(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return std::nullopt;
    return sum;
}

std::optional<qint64> mulExact(qint64 a, qint64 b)
{
    qint64 product = 0;
    if (__builtin_mul_overflow(a, b, &product))
        return std::nullopt;
    return product;
}

namespace {

qint64 orOverflow(std::optional<qint64> result)
{
    if (!result)
        throw std::overflow_error("An amount does not fit 64 bits.");
    return *result;
}

} // namespace

qint64 checkedAdd(qint64 a, qint64 b)
{
    return orOverflow(addExact(a, b));
}

qint64 checkedMul(qint64 a, qint64 b)
{
    return orOverflow(mulExact(a, b));
}

qint64 checkedNegate(qint64 a)
{
    return orOverflow(mulExact(a, -1));
}
