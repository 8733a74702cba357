/*
 * Gives the text shown for secret and long values, and hashes a stored value by the type it holds.
 */
#include "data/db/tables/field_forms.h"

namespace {
constexpr qsizetype longTextLimit = 200;
constexpr qsizetype shownPrefix = 60;
} // namespace

QString hiddenValueText()
{
    return QStringLiteral("<hidden>");
}

QString shortenedText(const QString &text)
{
    if (text.size() <= longTextLimit)
        return text;
    // Never cut a surrogate pair in two.
    const qsizetype cut
        = text.at(shownPrefix - 1).isHighSurrogate() ? shownPrefix - 1 : shownPrefix;
    // The size is that of the whole text: 500 units show the first 60, or 59 if unit 60 opens a
    // pair.
    return text.left(cut) + QStringLiteral("… (%1 UTF-16 code units)").arg(text.size());
}

size_t sqlValueHash(const SqlValue &value, size_t seed)
{
    return std::visit(
        [seed](const auto &v) -> size_t {
            using V = std::decay_t<decltype(v)>;
            // NULL hashes as the same constant that fieldHash() uses for an empty optional.
            if constexpr (std::is_same_v<V, std::monostate>)
                return qHash(0x6e756c6cu, seed);
            else
                return qHash(v, seed);
        },
        value);
}
