/*
 * Rewrites each edit of a number field into the text it should show and keeps the caret beside the
 * same digit. validate() hands the edit to format() together with the last accepted text; format()
 * sets a permitted minus aside and leaves the rest to the subclass's formatNumber(). The static
 * helpers are the steps for that: plainRun() decides whether the text is digits only, and
 * groupDigits() writes the dots.
 */
#include "ui/number_input_rule.h"

#include "domain/digit_groups.h"
#include "domain/written_number.h"

#include <algorithm>

namespace {

// What an edit from `before` to `after` typed: what stands in `after` between the start and
// the end the two texts share.
QStringView typedBy(QStringView before, QStringView after)
{
    const qsizetype shortest = std::min(before.size(), after.size());
    qsizetype start = 0;
    while (start < shortest && before.at(start) == after.at(start))
        ++start;
    // The shared end stops where the shared start ended, so the two never overlap: "11" to "111"
    // has start 2 and end 0, which leaves one "1" as typed.
    qsizetype end = 0;
    while (end < shortest - start
        && before.at(before.size() - 1 - end) == after.at(after.size() - 1 - end))
        ++end;
    return after.mid(start, after.size() - start - end);
}

// Where the minus of a negative number stands: first after any blanks; -1 when there is none.
qsizetype minusAt(QStringView text)
{
    qsizetype at = 0;
    while (at < text.size() && text.at(at).isSpace())
        ++at;
    return at < text.size() && text.at(at) == u'-' ? at : -1;
}

} // namespace

std::optional<NumberInputRule::Value> NumberInputRule::format(
    const Shown &before, const Value &edited) const
{
    const QString &text = edited.text;
    const int caret = std::clamp(edited.caret, 0, int(text.size()));
    const qsizetype minus = allowNegative_ ? minusAt(text) : -1;
    if (minus < 0)
        return formatNumber(before, {text, caret, edited.ownDots});
    // Both texts lose their minus, so the subclass compares like with like. Without one, minusAt()
    // gives -1 and mid(0) keeps the whole text.
    const Shown number {before.text.mid(minusAt(before.text) + 1), before.ownDots};
    const std::optional<Value> rest
        = formatNumber(number, {text.mid(minus + 1), std::max(0, caret - int(minus) - 1)});
    if (!rest)
        return std::nullopt;
    // "-1234" with the caret at 5 is formatted as "1234" with the caret at 4; "1.234" and 5 come
    // back, which makes "-1.234" and 6. Blanks before the minus are dropped.
    return Value {u'-' + rest->text, rest->caret + 1, rest->ownDots};
}

QValidator::State NumberInputRule::validate(QString &input, int &pos) const
{
    const std::optional<Value> value = format(shown_, {input, pos});
    if (!value)
        return Invalid;
    input = value->text;
    pos = value->caret;
    // Remembered only for an accepted edit: after a refusal the field still shows the old text,
    // and the next edit is compared with that.
    shown_ = {value->text, value->ownDots};
    return Acceptable;
}

QString NumberInputRule::programText(const QString &text)
{
    const bool negative = text.startsWith(u'-');
    const QString number = negative ? text.mid(1) : text;
    if (number.isEmpty()
        || !std::all_of(number.begin(), number.end(),
            [](QChar c) { return isAsciiDigit(c) || c == u'.'; }))
        return text;
    const std::optional<QString> digits = joinThousandGroups(number.split(u'.'));
    if (!digits)
        return text;
    return negative ? u'-' + *digits : *digits;
}

std::optional<QString> NumberInputRule::plainRun(
    const Shown &before, QStringView edited, qsizetype length)
{
    QString digits;
    bool dots = false;
    for (const QChar c : length < 0 ? edited : edited.left(length)) {
        if (isAsciiDigit(c))
            digits += c;
        else if (c == u'.')
            dots = true;
        else
            return std::nullopt;
    }
    // The whole edit is searched for a typed dot, even when `length` cuts the run short.
    if (dots && (!before.ownDots || typedBy(before.text, edited).contains(u'.')))
        return std::nullopt;
    return digits;
}

std::optional<NumberInputRule::Value> NumberInputRule::groupDigits(QString digits, int before)
{
    qsizetype zeros = 0;
    while (zeros < digits.size() - 1 && digits.at(zeros) == u'0')
        ++zeros;
    digits.remove(0, zeros);
    if (digits.size() > kMaxDigits)
        return std::nullopt;
    // The caret counts digits, so removed zeros come off it: "0012345" with 5 digits before the
    // caret leaves 3, and the loop stops at 4 in "12.345", having stepped over the dot.
    before = std::clamp(before - int(zeros), 0, int(digits.size()));
    Value result {groupThousands(digits), 0, true};
    for (int seen = 0; seen < before; ++result.caret) {
        if (result.text.at(result.caret) != u'.')
            ++seen;
    }
    return result;
}

int NumberInputRule::digitsIn(QStringView text)
{
    return int(std::count_if(text.begin(), text.end(), isAsciiDigit));
}
