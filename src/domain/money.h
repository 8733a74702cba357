#pragma once

#include "domain/digit_groups.h" // groupThousands, which amounts are written with

#include <QString>
#include <QStringView>

#include <compare>
#include <optional>

// An amount in whole Vietnamese đồng; there are no fractions of a đồng anywhere.
class Money
{
public:
    constexpr Money() = default;
    constexpr explicit Money(qint64 amount)
        : amount_(amount)
    { }

    constexpr qint64 amount() const { return amount_; }

    // `p` percent of this amount: (amount × p + 50) / 100 with the remainder dropped toward
    // zero, so 10% of 5 is 1, of 4 is 0, and of -150 is -14.
    Money percent(qint64 p) const;

    // Digits grouped by ".", a no-break space and "₫"; "-" before the digits when negative.
    QString format() const;

    // The amount typed in `text`, read as amountDigits reads it ("25.000 ₫" and "25k" are both
    // 25000). None when the text has no one reading, no digit, more than 12 digits or a minus
    // before it ("-500" is no amount, never 500), so the result is never negative and at most
    // 999.999.999.999.
    static std::optional<Money> tryParse(QStringView text);

    // "Money(25000)", for test output and debugging.
    QString toString() const;

    friend constexpr Money operator+(Money a, Money b) { return Money(a.amount_ + b.amount_); }
    friend constexpr Money operator-(Money a, Money b) { return Money(a.amount_ - b.amount_); }
    friend constexpr Money operator*(Money a, qint64 times) { return Money(a.amount_ * times); }
    friend constexpr bool operator==(Money, Money) = default;
    friend constexpr std::strong_ordering operator<=>(Money, Money) = default;

    static constexpr int maxDigits = 12;

private:
    qint64 amount_ = 0;
};

size_t qHash(Money money, size_t seed = 0);

// Exact sums and products of amounts: none when the result does not fit 64 bits, so no
// amount ever wraps round into a wrong one.
std::optional<qint64> addExact(qint64 a, qint64 b);
std::optional<qint64> mulExact(qint64 a, qint64 b);

// The same for ledgers, where a result that does not fit means damaged data: they throw
// std::overflow_error rather than wrap.
qint64 checkedAdd(qint64 a, qint64 b);
qint64 checkedMul(qint64 a, qint64 b);
qint64 checkedNegate(qint64 a);

// Why a written amount has no one reading: it holds two numbers that could each be the
// amount (digits glued across a blank, a second amount after a slash, in brackets or on a line
// of its own), or it is written in a way no amount is read from ("8,5" without its "k",
// "12.5", "1tr2", "25k5").
enum class AmountDoubt
{
    none,
    twoReadings,
    unknownWriting,
};

// How a person's writing of an amount was read: the digits it stands for, or the doubt that
// leaves it none; whether a minus stands before it; the unit the amount is for when one was
// written after it ("kg" of "28.000đ/kg"), and a note written beside it ("chưa VAT" of
// "22.000 (chưa VAT)").
struct AmountDigits
{
    QString digits; // empty when in doubt or when no digit was written
    AmountDoubt doubt = AmountDoubt::none;
    bool negative = false; // "-10.000", "- 20.000", "−30.000": `digits` are its size
    QString unit; // empty when no unit follows the amount
    QString note; // empty when no note follows the amount

    bool unclear() const { return doubt != AmountDoubt::none; }
};

// The one reading of every amount field and of the menu workbook's price texts, on top of
// readWrittenNumber. Words and signs before the number are dropped, but a minus right before
// it is read as one (`negative`); a text without a digit has no reading (neither digits nor a
// doubt). An amount is whole đồng: every dot and comma groups thousands ("1.250.000",
// "25,000"), and so does a blank, but only before exactly three digits and never mixed with
// dots ("1 250 000" is 1250000; "Size 2 35.000", "2 350.000" and "Set 3 120k" are a number
// before a price: two readings). A "k" or "K" for a thousand may end the number (before an
// optional currency sign): there a dot or comma followed by one or two digits is a decimal
// point, so "8,5k" is 8500, "2,25k" is 2250, "1.500k" is 1500000 and "25kđ" is 25000. Then an
// optional currency sign ("₫", "đ", "VND", "đồng"), then the unit the price is for after a
// slash ("28.000đ/kg", "8.000 đ / 1 kg", "25k/kg", "15.000/100g"), or a bracket or a line of
// its own: one holding a unit word, alone or after a count ("45.000đ (1kg)"), gives the unit;
// one holding words ("22.000 (chưa VAT)", "55.000⏎(KM tặng ly)") gives a note. A second
// amount after a slash ("29.000/35.000", "30k/35k", "M 29.000 / L 35.000"), in a bracket ("KM
// 9.000 (giá gốc 10.000)") or on the same line is two readings. A unit is never part of the
// amount and the "k" of "kg" is no thousand. Anything else with a dot or comma ("8,5",
// "25.000,00", "1.5.0") and a word or digits glued after the number ("1tr2", "25k5") is a
// writing not understood, never another amount.
AmountDigits amountDigits(QStringView text);

// The sentences shown under an amount field whose text has no one reading, one for each
// doubt, and for a minus where no amount below nothing is taken.
QString unclearAmountMessage();
QString unknownAmountMessage();
QString negativeAmountMessage();
// The sentence for `read`'s doubt; empty when there is none.
QString amountDoubtMessage(const AmountDigits &read);

// The same text as Money(dong).format().
QString money(qint64 dong);

// Grouped digits without symbol or space: 1000 gives "1.000", -1234567 gives "-1.234.567".
QString moneyText(qint64 dong);

// A short axis text: from one million "1tr", "1,5tr"; from one thousand "25k", "12,3k";
// below one thousand (negative values included) the plain digits. A quotient that is not
// whole shows one decimal after a decimal comma, a tie rounding up.
QString shortMoney(qint64 dong);
