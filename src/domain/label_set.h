#pragma once

#include "domain/label_key.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <utility>

// The owner's own words, in the order they were given. A later entry for a key already
// present replaces that entry's word and keeps its place.
using LabelOverrides = QList<std::pair<LabelKey, QString>>;

// The shop's vocabulary in force: a template's words with the owner's overrides laid over
// them. Immutable; every value is built through fromTemplate, so each rule of cleaning
// overrides holds for every set, including those read back from JSON.
class LabelSet
{
public:
    // The café set.
    LabelSet();

    // The set of template `templateId` (an unknown id gives the café template) with
    // `overrides` cleaned: each word is trimmed and its inner white-space runs become one
    // space; it is kept only when it is then 1 to 40 UTF-16 units long and differs from the
    // template's word. Dropped words are dropped silently.
    static LabelSet fromTemplate(QStringView templateId, const LabelOverrides &overrides = {});

    // The café template without overrides, built once: the fallback everywhere.
    static const LabelSet &cafe();

    // Reads the stored form. Never fails: no text, blank text, text that is not a JSON object
    // give the café set; an unknown or non-string "template" gives the café template; a
    // "labels" member that is no object, members that name no key and non-string values
    // are ignored.
    static LabelSet fromJson(const std::optional<QString> &json);

    // Compact JSON, members in a fixed order: {"template":"<id>","labels":{<overrides>}},
    // the overrides in their own order and non-ASCII letters written as they are.
    QString toJson() const;

    // Always one of the five template ids.
    const QString &templateId() const { return templateId_; }
    // Whether these are a café's words, whose examples ("Cà phê hạt", "Pha hỏng") fit no other
    // industry.
    bool isCafe() const { return templateId_ == QStringView(u"cafe"); }
    const LabelOverrides &overrides() const { return overrides_; }

    // The word in force for `key`; never empty.
    const QString &of(LabelKey key) const { return effective_[static_cast<int>(key)]; }
    // The same word with its first UTF-16 unit lower-cased, to stand inside a sentence.
    QString lc(LabelKey key) const;

    const QString &menu() const { return of(LabelKey::menu); }
    const QString &product() const { return of(LabelKey::product); }
    const QString &category() const { return of(LabelKey::category); }
    const QString &table() const { return of(LabelKey::table); }
    const QString &addItem() const { return of(LabelKey::addItem); }
    const QString &kitchenTicket() const { return of(LabelKey::kitchenTicket); }
    const QString &kitchen() const { return of(LabelKey::kitchen); }
    const QString &kitchenWho() const { return of(LabelKey::kitchenWho); }
    const QString &kitchenTitle() const { return of(LabelKey::kitchenTitle); }
    const QString &kitchenSupplement() const { return of(LabelKey::kitchenSupplement); }
    const QString &kitchenDocName() const { return of(LabelKey::kitchenDocName); }
    const QString &option() const { return of(LabelKey::option); }
    const QString &optionHint() const { return of(LabelKey::optionHint); }
    const QString &ingredient() const { return of(LabelKey::ingredient); }
    const QString &recipe() const { return of(LabelKey::recipe); }
    const QString &tableExample() const { return of(LabelKey::tableExample); }
    QString tableLc() const { return lc(LabelKey::table); }
    QString categoryLc() const { return lc(LabelKey::category); }
    QString optionLc() const { return lc(LabelKey::option); }
    QString ingredientLc() const { return lc(LabelKey::ingredient); }
    QString recipeLc() const { return lc(LabelKey::recipe); }

    // Equal when the template ids and every effective word are equal; how a word came to be
    // in force (template or override) does not matter.
    friend bool operator==(const LabelSet &a, const LabelSet &b);
    // Combines the template id with the effective words in key order.
    friend size_t qHash(const LabelSet &labels, size_t seed);

    static constexpr int maxWordLength = 40;

private:
    using Words = std::array<QString, labelKeyCount>;

    LabelSet(QString templateId, Words effective, LabelOverrides overrides);

    QString templateId_;
    Words effective_;
    LabelOverrides overrides_;
};

size_t qHash(const LabelSet &labels, size_t seed = 0);
