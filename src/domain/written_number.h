#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// How a person wrote a number in a field or a cell, taken apart before anyone decides what it
// stands for: "Giá: 1.250.000 ₫", "25k/kg", "1,5 kg", "1 250 000", "55.000⏎(KM tặng ly)".
// Vietnamese writes a dot between thousands and a comma before a decimal part, keyboards set up
// for English the other way round, and a scale shows one and a half kilograms as "1,500"; so
// the same writing can mean different numbers as an amount (whole đồng) and as a quantity.
// This reader only finds the parts; amountDigits (money.h) and readQuantity
// (quantity_reading.h) decide what they mean, each in one place.

// What stands between two runs of digits of one number.
enum class DigitJoint
{
    dot,
    comma,
    blank,
};

struct WrittenNumber
{
    // What stands before the first digit and its minus sign, trimmed ("Giá:", "Size"); empty
    // when nothing.
    QString before;
    // A minus sign ("-" or "−") before the first digit: starting the text, blanks allowed after
    // it ("-10.000", "- 20.000"), or glued to the digits after words ("Giảm -5k"). A dash with
    // blanks between words and the number ("Size M - 35.000") only separates them. A number with
    // a minus is less than nothing, whatever it counts.
    bool minus = false;
    // The runs of ASCII digits of the number; empty when the text holds no digit.
    QStringList runs;
    // joints[i] stands between runs[i] and runs[i + 1].
    QList<DigitJoint> joints;
    // A dot or comma without a digit on both sides (".5", "8,", "1.,5"): no number at all.
    bool broken = false;
    // A "k" or "K" for a thousand, where it ends the number ("25k", "8,5k đ", "25k/kg"); the
    // "k" of "kg" is no thousand.
    bool thousands = false;
    // A currency sign after the number (and its "k"): "₫", "đ", "VND", "vnđ", "đồng".
    bool currency = false;
    // What follows the number, its "k" and currency sign, trimmed; `onNewLine` when it starts
    // on a line of its own.
    QString after;
    bool onNewLine = false;
    // What follows the last digit, trimmed: the unit a quantity was typed in ("kg", "k").
    QString afterDigits;

    bool hasDigits() const { return !runs.isEmpty(); }
    // The index of the last dot or comma joint, -1 when there is none.
    qsizetype lastMark() const;
};

// Takes `text` apart. Blanks (space, no-break and narrow spaces, tab) between digits are
// joints; a line break ends the number.
WrittenNumber readWrittenNumber(QStringView text);

// The digits of runs [0, count) of `number`, joined where they group thousands: one run of any
// length, or a first run of at most three digits and then runs of exactly three, joined all by
// blanks or all by dots and commas ("1 250 000", "1.250.000", "25,000"). None otherwise: a
// blank before two digits ("2 35.000") or mixed with dots ("2 350.000") joins two numbers, not
// groups.
std::optional<QString> groupedDigits(const WrittenNumber &number, qsizetype count);

// Whether `c` is an ASCII digit, the only digits numbers are read in.
bool isAsciiDigit(QChar c);
