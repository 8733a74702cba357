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
    const AmountDigits read = amountDigits(text);
    const QString &digits = read.digits;
    if (read.negative || digits.isEmpty() || digits.size() > maxDigits)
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

AmountDigits doubtful(AmountDoubt doubt)
{
    AmountDigits read;
    read.doubt = doubt;
    return read;
}

AmountDigits unitReading(const QString &written)
{
    AmountDigits read;
    read.unit = written;
    return read;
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

// Whether what follows a slash is another amount rather than the unit the price is for: a
// number with nothing after it, or with a "k" or a currency sign ("35.000", "35k",
// "35.000đ", "L 35.000"). A count with its unit ("100g", "bình 12kg") is a unit.
bool isSecondAmount(const QString &text)
{
    const WrittenNumber number = readWrittenNumber(text);
    return number.hasDigits()
        && (number.thousands || number.currency || number.afterDigits.isEmpty());
}

// Whether words glued or beside an amount on its line hold another number ("25.000 -
// 30.000"): two amounts, rather than a word not understood ("1tr2", "25k5", "25.000 ly").
bool holdsAnotherNumber(const QString &tail)
{
    return !tail.at(0).isLetter() && std::any_of(tail.begin(), tail.end(), isAsciiDigit);
}

// What follows an amount: nothing, the unit it is for after a slash ("/kg", "/ 1 kg",
// "/thùng 24 lon"), or a bracket or line of its own ("(1kg)", "⏎(KM tặng ly)") holding a unit or
// a note. Another amount ("/35.000", "(giá gốc 10.000)", "⏎32.000") is two readings; a word on
// the same line ("25.000 ly"), an empty bracket or nothing after the slash is not understood.
AmountDigits tailOf(const WrittenNumber &number)
{
    const QString &tail = number.after;
    if (tail.isEmpty())
        return {};
    if (tail.startsWith(u'/')) {
        const QString written = tail.mid(1).trimmed();
        if (written.isEmpty())
            return doubtful(AmountDoubt::unknownWriting);
        return isSecondAmount(written) ? doubtful(AmountDoubt::twoReadings) : unitReading(written);
    }
    const bool bracketed = tail.startsWith(u'(') && tail.endsWith(u')') && tail.count(u'(') == 1
        && tail.count(u')') == 1;
    if (!bracketed && !number.onNewLine)
        return doubtful(
            holdsAnotherNumber(tail) ? AmountDoubt::twoReadings : AmountDoubt::unknownWriting);
    const QString inside = bracketed ? tail.mid(1, tail.size() - 2).trimmed() : tail;
    if (inside.isEmpty())
        return doubtful(AmountDoubt::unknownWriting);
    if (!amountDigits(inside).digits.isEmpty())
        return doubtful(AmountDoubt::twoReadings); // which is the price is not ours to guess
    if (looksLikeUnit(inside))
        return unitReading(inside);
    AmountDigits read;
    read.note = inside;
    return read;
}

// The digits of the number itself. With a "k", a dot or comma before one or two digits at its
// end is a decimal point ("8,5k", "2,25k") and a blank joins nothing ("3 120k" is two numbers);
// otherwise every dot, comma and blank groups thousands, as groupedDigits allows. A blank that
// joins no groups stands between two numbers: two readings; any other mark out of place is a
// writing not understood.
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
        return doubtful(AmountDoubt::unknownWriting);
    AmountDigits read = tailOf(number);
    if (read.unclear())
        return read;
    const std::optional<QString> digits = digitsOf(number);
    if (!digits)
        return doubtful(number.joints.contains(DigitJoint::blank) ? AmountDoubt::twoReadings
                                                                  : AmountDoubt::unknownWriting);
    read.digits = *digits;
    read.negative = number.minus;
    return read;
}

QString unclearAmountMessage()
{
    return QStringLiteral("Số tiền này đọc được nhiều cách, hãy viết đủ các chữ số (8.500) "
                          "hoặc dùng k với tối đa hai chữ số lẻ (8,5k).");
}

QString unknownAmountMessage()
{
    return QStringLiteral("Không hiểu cách viết số tiền này, hãy viết đủ các chữ số (8.500) "
                          "hoặc dùng k với tối đa hai chữ số lẻ (8,5k).");
}

QString negativeAmountMessage()
{
    return QStringLiteral("Số tiền không được âm.");
}

QString amountDoubtMessage(const AmountDigits &read)
{
    switch (read.doubt) {
    case AmountDoubt::none:
        return {};
    case AmountDoubt::twoReadings:
        return unclearAmountMessage();
    case AmountDoubt::unknownWriting:
        return unknownAmountMessage();
    }
    return {};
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
