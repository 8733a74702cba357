#include "domain/label_set.h"

#include "domain/label_template.h"

#include <QHashFunctions>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>

namespace {

// A later entry for a key already present replaces the word and keeps the first place.
LabelOverrides lastWordPerKey(const LabelOverrides &overrides)
{
    LabelOverrides merged;
    for (const auto &[key, word] : overrides) {
        auto same = std::find_if(merged.begin(), merged.end(),
            [key = key](const auto &entry) { return entry.first == key; });
        if (same != merged.end())
            same->second = word;
        else
            merged.append({key, word});
    }
    return merged;
}

// A JSON string literal; everything but the quote, the backslash, control characters and
// unpaired surrogates is written as it is.
QString jsonString(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (u == u'"') {
            out += u"\\\"";
        } else if (u == u'\\') {
            out += u"\\\\";
        } else if (u == u'\n') {
            out += u"\\n";
        } else if (u == u'\r') {
            out += u"\\r";
        } else if (u == u'\t') {
            out += u"\\t";
        } else if (u == u'\b') {
            out += u"\\b";
        } else if (u == u'\f') {
            out += u"\\f";
        } else if (u < 0x20 || u == 0xFEFF) {
            // U+FEFF is escaped too: read back from UTF-8 at the start of a string, the JSON
            // reader would take it for a byte-order mark and drop it.
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (c.isSurrogate()) {
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    out += u'"';
    return out;
}

} // namespace

LabelSet::LabelSet()
    : LabelSet(cafe())
{ }

LabelSet::LabelSet(QString templateId, Words effective, LabelOverrides overrides)
    : templateId_(std::move(templateId))
    , effective_(std::move(effective))
    , overrides_(std::move(overrides))
{ }

LabelSet LabelSet::fromTemplate(QStringView templateId, const LabelOverrides &overrides)
{
    const LabelTemplate &base = LabelTemplate::byId(templateId);
    Words effective;
    for (LabelKey key : allLabelKeys)
        effective[static_cast<int>(key)] = base.word(key);

    LabelOverrides cleaned;
    for (const auto &[key, given] : lastWordPerKey(overrides)) {
        const QString word = given.simplified();
        if (word.isEmpty() || word.size() > maxWordLength || word == base.word(key))
            continue;
        cleaned.append({key, word});
        effective[static_cast<int>(key)] = word;
    }
    return LabelSet(base.id(), std::move(effective), std::move(cleaned));
}

const LabelSet &LabelSet::cafe()
{
    static const LabelSet cafeSet = fromTemplate(u"cafe");
    return cafeSet;
}

LabelSet LabelSet::fromJson(const std::optional<QString> &json)
{
    if (!json || json->trimmed().isEmpty())
        return cafe();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return cafe();

    const QJsonObject root = document.object();
    const QJsonValue templateValue = root.value(QStringLiteral("template"));
    const QString templateId = templateValue.isString() ? templateValue.toString() : QString();

    LabelOverrides overrides;
    const QJsonValue labelsValue = root.value(QStringLiteral("labels"));
    if (labelsValue.isObject()) {
        const QJsonObject labels = labelsValue.toObject();
        for (LabelKey key : allLabelKeys) {
            const QJsonValue word = labels.value(labelKeyName(key));
            if (word.isString())
                overrides.append({key, word.toString()});
        }
    }
    return fromTemplate(templateId, overrides);
}

QString LabelSet::toJson() const
{
    // Written by hand: the member order is part of the stored form, and QJsonObject sorts.
    QString out = QStringLiteral("{\"template\":") + jsonString(templateId_)
        + QStringLiteral(",\"labels\":{");
    bool first = true;
    for (const auto &[key, word] : overrides_) {
        if (!first)
            out += u',';
        first = false;
        out += jsonString(labelKeyName(key)) + u':' + jsonString(word);
    }
    out += u"}}";
    return out;
}

QString LabelSet::lc(LabelKey key) const
{
    const QString &word = of(key);
    if (word.isEmpty())
        return word;
    return word.at(0).toLower() + word.mid(1);
}

bool operator==(const LabelSet &a, const LabelSet &b)
{
    return a.templateId_ == b.templateId_ && a.effective_ == b.effective_;
}

size_t qHash(const LabelSet &labels, size_t seed)
{
    return qHashRange(
        labels.effective_.begin(), labels.effective_.end(), qHash(labels.templateId_, seed));
}
