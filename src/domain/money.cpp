#include "domain/money.h"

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

bool isThousands(QChar c)
{
    return c == u'k' || c == u'K';
}

} // namespace

AmountDigits amountDigits(QStringView text)
{
    // The digit runs between separators, and whether a "k" ended the number.
    QStringList runs;
    bool separatorOpen = false;
    bool thousands = false;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            if (thousands)
                return {{}, true};
            if (runs.isEmpty() || separatorOpen)
                runs.append(QString());
            runs.last() += c;
            separatorOpen = false;
        } else if (isSeparator(c)) {
            if (separatorOpen || thousands)
                return {{}, true};
            if (!runs.isEmpty())
                separatorOpen = true;
            else
                return {{}, true};
        } else if (isThousands(c) && !runs.isEmpty()) {
            if (thousands || separatorOpen)
                return {{}, true};
            thousands = true;
        }
    }
    if (separatorOpen)
        return {{}, true};
    if (runs.isEmpty())
        return {};

    QString fraction;
    if (thousands && runs.size() > 1 && runs.last().size() <= 2)
        fraction = runs.takeLast();
    if (runs.size() > 1 && runs.first().size() > 3)
        return {{}, true};
    for (qsizetype i = 1; i < runs.size(); ++i)
        if (runs.at(i).size() != 3)
            return {{}, true};
    QString digits = runs.join(QString());
    if (thousands)
        digits += (fraction + QStringLiteral("000")).left(3);
    return {digits, false};
}

QString unclearAmountMessage()
{
    return QStringLiteral("Số tiền này đọc được nhiều cách, hãy viết đủ các chữ số (8.500) "
                          "hoặc dùng k với tối đa hai chữ số lẻ (8,5k).");
}

QString unclearQuantityMessage()
{
    return QStringLiteral("Số lượng này đọc được nhiều cách, hãy viết đủ các chữ số (1.500) "
                          "hoặc dùng k với tối đa hai chữ số lẻ (1,5k).");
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

QString groupThousands(QStringView digits)
{
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += u'.';
        out += digits.at(i);
    }
    return out;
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
