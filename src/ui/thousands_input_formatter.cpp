#include "ui/thousands_input_formatter.h"

#include "domain/money.h"

#include <algorithm>

ThousandsInputFormatter::ThousandsInputFormatter(bool allowNegative, QObject *parent)
    : QValidator(parent)
    , allowNegative_(allowNegative)
{ }

namespace {

// Every ASCII digit of `text`, and three zeros for a "k" after a digit: how the field regroups
// a text in the middle of an edit, whatever the separators in it were.
QString looseDigits(QStringView text)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits += c;
        else if ((c == u'k' || c == u'K') && !digits.isEmpty())
            digits += QStringView(u"000");
    }
    return digits;
}

// The digits before the caret: a character's digits depend only on what stands before it.
int digitsBefore(QStringView text, int caret)
{
    const AmountDigits read = amountDigits(text.left(caret));
    return int((read.unclear ? looseDigits(text.left(caret)) : read.digits).size());
}

// Where the last dot or comma stands when it is followed by at most two digits and nothing
// else: a decimal part still being typed ("8,", "8,5" before its "k"), kept as it is.
std::optional<qsizetype> decimalBeingTyped(QStringView text)
{
    const qsizetype at = std::max(text.lastIndexOf(u'.'), text.lastIndexOf(u','));
    if (at < 0 || looseDigits(text.left(at)).isEmpty())
        return std::nullopt;
    const QStringView after = text.mid(at + 1);
    if (after.size() > 2
        || !std::all_of(after.begin(), after.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    return at;
}

} // namespace

std::optional<ThousandsInputFormatter::Value> ThousandsInputFormatter::format(
    const Value &edited) const
{
    const QString &text = edited.text;
    qsizetype firstShown = 0;
    while (firstShown < text.size() && text.at(firstShown).isSpace())
        ++firstShown;
    const bool negative = allowNegative_ && firstShown < text.size() && text.at(firstShown) == u'-';
    const int caret = std::clamp(edited.caret, 0, int(text.size()));

    // A clear amount shows as its grouped digits ("8,5k" becomes 8.500); an unclear one keeps a
    // decimal part being typed and regroups the rest.
    QString digits;
    QString tail;
    int digitsBeforeCaret = 0;
    int caretInTail = -1;
    const AmountDigits read = amountDigits(text);
    const std::optional<qsizetype> decimal = read.unclear ? decimalBeingTyped(text) : std::nullopt;
    if (!read.unclear) {
        digits = read.digits;
        digitsBeforeCaret = digitsBefore(text, caret);
    } else if (decimal) {
        digits = looseDigits(QStringView(text).left(*decimal));
        tail = text.mid(*decimal);
        digitsBeforeCaret = digitsBefore(
            QStringView(text).left(*decimal), int(std::min<qsizetype>(caret, *decimal)));
        if (caret > *decimal)
            caretInTail = int(caret - *decimal);
    } else {
        digits = looseDigits(text);
        digitsBeforeCaret = int(looseDigits(QStringView(text).left(caret)).size());
    }

    const std::optional<Value> grouped = groupDigits(digits, digitsBeforeCaret);
    if (!grouped)
        return std::nullopt;
    const QString prefix = negative ? QStringLiteral("-") : QString();
    const int caretAt = caretInTail >= 0 ? int(grouped->text.size()) + caretInTail : grouped->caret;
    return Value {prefix + grouped->text + tail, int(prefix.size()) + caretAt};
}

std::optional<ThousandsInputFormatter::Value> ThousandsInputFormatter::groupDigits(
    QString digits, int before)
{
    qsizetype zeros = 0;
    while (zeros < digits.size() - 1 && digits.at(zeros) == u'0')
        ++zeros;
    digits.remove(0, zeros);
    if (digits.size() > kMaxDigits)
        return std::nullopt;
    before = std::clamp(before - int(zeros), 0, int(digits.size()));
    Value result {groupThousands(digits), 0};
    for (int seen = 0; seen < before; ++result.caret) {
        if (result.text.at(result.caret) != u'.')
            ++seen;
    }
    return result;
}

QValidator::State ThousandsInputFormatter::validate(QString &input, int &pos) const
{
    const std::optional<Value> value = format({input, pos});
    if (!value)
        return Invalid;
    input = value->text;
    pos = value->caret;
    return Acceptable;
}
