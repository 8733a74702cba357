#include "domain/money.h"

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

bool isSeparator(QChar c)
{
    return c == u'.' || c == u',';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A space inside or after a written number: the plain one, the no-break one and the narrow one.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\u00A0' || c == u'\u202F' || c == u'\t';
}

qsizetype skipBlanks(QStringView text, qsizetype at)
{
    while (at < text.size() && isBlank(text.at(at)))
        ++at;
    return at;
}

// Whether nothing of a word follows `at`: the end, a blank, a slash, a bracket or a dot.
bool wordEndsAt(QStringView text, qsizetype at)
{
    return at >= text.size() || !text.at(at).isLetterOrNumber();
}

// The length of the currency sign written at `at` ("₫", "đ", "d", "VND", "vnđ", "đồng"), 0
// when there is none. A word that only begins like one ("dĩa", "dong" of "dongle") is none.
qsizetype currencyAt(QStringView text, qsizetype at)
{
    static const QStringView signs[] = {u"đồng", u"dong", u"vnđ", u"vnd", u"₫", u"đ", u"d"};
    const QStringView rest = text.mid(at);
    for (QStringView sign : signs) {
        if (rest.startsWith(sign, Qt::CaseInsensitive) && wordEndsAt(text, at + sign.size()))
            return sign.size();
    }
    return 0;
}

// Whether a "k" at `at` stands for a thousand: it ends the number, so after it (and blanks)
// comes the end, a currency sign, or the unit after a slash or in brackets. "kg" is a unit.
bool thousandsAt(QStringView text, qsizetype at)
{
    if (at >= text.size() || (text.at(at) != u'k' && text.at(at) != u'K'))
        return false;
    if (!wordEndsAt(text, at + 1))
        return currencyAt(text, at + 1) > 0;
    const qsizetype next = skipBlanks(text, at + 1);
    return next >= text.size() || text.at(next) == u'/' || text.at(next) == u'('
        || currencyAt(text, next) > 0;
}

// The unit written after an amount: after a slash ("/kg", "/ 1 kg", "/bình 12kg") or in
// brackets ("(1kg)"). None (unclear) for anything else after the number: a word, another
// number, a sign, a second amount.
std::optional<QString> unitAfter(QStringView tail)
{
    const QString text = tail.trimmed().toString();
    if (text.isEmpty())
        return QString();
    QString unit;
    if (text.startsWith(u'/')) {
        unit = text.mid(1).trimmed();
    } else if (text.startsWith(u'(') && text.endsWith(u')') && text.count(u'(') == 1
        && text.count(u')') == 1) {
        unit = text.mid(1, text.size() - 2).trimmed();
    }
    if (unit.isEmpty())
        return std::nullopt;
    return unit;
}

AmountDigits unclearReading()
{
    return {{}, true, {}};
}

} // namespace

AmountDigits amountDigits(QStringView text)
{
    // Before the number: words and signs ("Giá", "-", "₫") are dropped; a dot or comma there
    // (".5") is unclear. A text without any digit has no reading at all.
    qsizetype at = 0;
    while (at < text.size() && !isDigit(text.at(at))) {
        if (isSeparator(text.at(at))) {
            const bool digitLater = std::any_of(text.begin() + at, text.end(), isDigit);
            return digitLater ? unclearReading() : AmountDigits {};
        }
        ++at;
    }
    if (at == text.size())
        return {};

    // The number: digit runs between separators; blanks between digits join them ("1 250 000").
    QStringList runs;
    bool separatorOpen = false;
    runs.append(QString());
    qsizetype end = at;
    while (at < text.size()) {
        const QChar c = text.at(at);
        if (isDigit(c)) {
            if (separatorOpen)
                runs.append(QString());
            runs.last() += c;
            separatorOpen = false;
            end = ++at;
        } else if (isSeparator(c)) {
            if (separatorOpen)
                return unclearReading();
            separatorOpen = true;
            ++at;
        } else if (isBlank(c)) {
            const qsizetype next = skipBlanks(text, at);
            if (next >= text.size() || !isDigit(text.at(next)) || separatorOpen)
                break;
            at = next;
        } else {
            break;
        }
    }
    if (separatorOpen)
        return unclearReading();

    // After it: a "k" for a thousand, a currency sign, then the unit the amount is for.
    at = skipBlanks(text, end);
    const bool thousands = thousandsAt(text, at);
    if (thousands)
        at = skipBlanks(text, at + 1);
    if (const qsizetype sign = currencyAt(text, at))
        at = skipBlanks(text, at + sign);
    const std::optional<QString> unit = unitAfter(text.mid(at));
    if (!unit)
        return unclearReading();

    QString fraction;
    if (thousands && runs.size() > 1 && runs.last().size() <= 2)
        fraction = runs.takeLast();
    std::optional<QString> digits = joinThousandGroups(runs);
    if (!digits)
        return unclearReading();
    if (thousands)
        *digits += (fraction + QStringLiteral("000")).left(3);
    return {*digits, false, *unit};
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
