#include "domain/written_number.h"

#include "domain/digit_groups.h"

#include <algorithm>

namespace {

bool isMark(QChar c)
{
    return c == u'.' || c == u',';
}

// A space inside or after a written number: the plain one, the no-break one, the narrow one
// and a tab. A line break is not one: it starts what follows the number.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\u00A0' || c == u'\u202F' || c == u'\t';
}

bool isMinus(QChar c)
{
    return c == u'-' || c == u'\u2212';
}

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == u'\u2028';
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
// comes the end, a line break, a currency sign, or the unit after a slash or in brackets.
bool thousandsAt(QStringView text, qsizetype at)
{
    if (at >= text.size() || (text.at(at) != u'k' && text.at(at) != u'K'))
        return false;
    if (!wordEndsAt(text, at + 1))
        return currencyAt(text, at + 1) > 0;
    const qsizetype next = skipBlanks(text, at + 1);
    return next >= text.size() || text.at(next) == u'/' || text.at(next) == u'('
        || isLineBreak(text.at(next)) || currencyAt(text, next) > 0;
}

// Reads the runs of digits from `at`, the first digit, to where the number ends.
qsizetype readRuns(QStringView text, qsizetype at, WrittenNumber &number)
{
    number.runs.append(QString());
    while (at < text.size()) {
        const QChar c = text.at(at);
        if (isAsciiDigit(c)) {
            number.runs.last() += c;
            ++at;
        } else if (isMark(c)) {
            if (at + 1 >= text.size() || !isAsciiDigit(text.at(at + 1))) {
                number.broken = true;
                return at;
            }
            number.joints.append(c == u'.' ? DigitJoint::dot : DigitJoint::comma);
            number.runs.append(QString());
            ++at;
        } else if (isBlank(c)) {
            const qsizetype next = skipBlanks(text, at);
            if (next >= text.size() || !isAsciiDigit(text.at(next)))
                return at;
            number.joints.append(DigitJoint::blank);
            number.runs.append(QString());
            at = next;
        } else {
            return at;
        }
    }
    return at;
}

} // namespace

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

qsizetype WrittenNumber::lastMark() const
{
    for (qsizetype i = joints.size() - 1; i >= 0; --i) {
        if (joints.at(i) != DigitJoint::blank)
            return i;
    }
    return -1;
}

WrittenNumber readWrittenNumber(QStringView text)
{
    WrittenNumber number;
    const auto first = std::find_if(text.begin(), text.end(), isAsciiDigit);
    if (first == text.end())
        return number;
    qsizetype at = first - text.begin();
    const QStringView written = text.left(at);
    QStringView before = written.trimmed();
    // A dash between words and the number ("Size M - 35.000") separates them; a minus is one
    // that starts the text or is glued to the digits ("- 20.000", "Giảm -5k").
    number.minus = isMinus(before.isEmpty() ? QChar() : before.back())
        && (before.size() == 1 || isMinus(written.back()));
    if (number.minus)
        before.chop(1);
    number.before = before.trimmed().toString();
    // A dot or comma before the first digit (".5") belongs to the number and leaves it none.
    number.broken = std::any_of(text.begin(), first, isMark);
    const qsizetype end = readRuns(text, at, number);
    number.afterDigits = text.mid(end).trimmed().toString();

    at = skipBlanks(text, end);
    number.thousands = thousandsAt(text, at);
    if (number.thousands)
        at = skipBlanks(text, at + 1);
    if (const qsizetype sign = currencyAt(text, at)) {
        number.currency = true;
        at += sign;
    }
    const QStringView rest = text.mid(at);
    const auto shown = std::find_if(rest.begin(), rest.end(), [](QChar c) { return !c.isSpace(); });
    number.onNewLine = std::any_of(rest.begin(), shown, isLineBreak);
    number.after = rest.trimmed().toString();
    return number;
}

std::optional<QString> groupedDigits(const WrittenNumber &number, qsizetype count)
{
    const QStringList runs = number.runs.mid(0, count);
    const QList<DigitJoint> joints = number.joints.mid(0, std::max<qsizetype>(count - 1, 0));
    const bool blanks = joints.contains(DigitJoint::blank);
    if (blanks && std::any_of(joints.begin(), joints.end(), [](DigitJoint j) {
            return j != DigitJoint::blank;
        }))
        return std::nullopt;
    return joinThousandGroups(runs);
}
